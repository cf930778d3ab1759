/*
 * Runs CheckDescription on the main window's description, which must pass, and then on copies with
 * one fault each, which must not. The faults are lambdas in a table, and most pick their control
 * by id through Find.
 */
#include "app/window_description.h"

#include <gtest/gtest.h>

#include <functional>

#include "editor/window_ids.h"

namespace vantrel::app {
namespace {

TEST(WindowDescription, StoredDescriptionPassesItsChecks) {
  EXPECT_EQ(CheckDescription(MainWindowDescription()), std::nullopt);
}

struct BrokenCase {
  const char* name;
  std::function<void(WindowDescription&)> breakIt;
};

// The reference points into `d`, so changes damage that copy. An unknown id throws, which fails
// the test instead of leaving the description undamaged.
ControlDescription& Find(WindowDescription& d, uint32_t id) {
  for (ControlDescription& c : d.controls)
    if (c.id == id) return c;
  throw std::logic_error("no such control");
}

TEST(WindowDescription, EachKindOfDamageIsFound) {
  const BrokenCase cases[] = {
      {"duplicate id",
       [](WindowDescription& d) { Find(d, ids::kSaveButton).id = ids::kLinkButton; }},
      {"control with the window's unit id",
       [](WindowDescription& d) { Find(d, ids::kSaveButton).id = ids::kWindowUnit; }},
      {"parent that does not exist",
       [](WindowDescription& d) { Find(d, ids::kCanvas).parent = 0x16019999; }},
      {"parent that holds no children",
       [](WindowDescription& d) { Find(d, ids::kCanvas).parent = ids::kSaveButton; }},
      {"unknown type",
       [](WindowDescription& d) { Find(d, ids::kSaveButton).type = static_cast<ControlType>(42); }},
      {"unknown handler",
       [](WindowDescription& d) {
         // The cast makes a value outside the enumeration; `events[0]` requires the button to have
         // a binding.
         Find(d, ids::kSaveButton).events[0].handler = static_cast<Handler>(99);
       }},
      {"unknown handler of the window",
       [](WindowDescription& d) { d.events[0].handler = static_cast<Handler>(-1); }},
      {"settings of another type",
       [](WindowDescription& d) { Find(d, ids::kSaveButton).settings = SliderSettings{}; }},
  };
  for (const BrokenCase& c : cases) {
    // A fresh copy per case keeps the faults from adding up.
    WindowDescription d = MainWindowDescription();
    c.breakIt(d);
    EXPECT_NE(CheckDescription(d), std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace vantrel::app

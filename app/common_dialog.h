// The common dialog control (CommonDlg): a faceless control holding the
// settings of the open and save file dialogs, and running them with Qt's own
// file dialog.
#pragma once

#include <QWidget>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/control.h"

namespace vantrel::app {

// A filter text "description|patterns|..." as the system dialog lists it:
// trailing white space removed, "||" appended when missing, then split at
// every "|" into (description, patterns) pairs up to the first empty
// description. An empty text gives no pairs.
std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter);
// Qt's form of the pairs: "description (pattern1 pattern2)".
QStringList QtNameFilters(const std::vector<std::pair<std::string, std::string>>& pairs);

class CommonDialog : public QWidget, public Control {
 public:
  enum Property : int32_t {
    kDialogType = 8,
    kTitle = 9,
    kFileName = 10,
    kFilter = 11,
    kFilterIndex = 12,
    kInitialDir = 13,
    kDefaultExt = 14,
    kCreatePrompt = 15,
    kFileMustExist = 16,
    kOverwritePrompt = 17,
    kPathMustExist = 18,
    kKeepCurrentDir = 19,
  };
  // The name field holds at most this many characters.
  static constexpr int kMaxFileNameChars = 260;

  CommonDialog(const ControlDescription& d, QWidget* parent);
  QWidget* widget() override { return this; }
  bool hasFace() const override { return false; }

  // Runs the open (type 0) or save (type 1) dialog owned by `owner`; true
  // when the user confirmed, FileName then holding the full path and
  // FilterIndex the entry chosen (0-based). Other types give false.
  bool Run(QWidget* owner);

 protected:
  PropertyValue ReadOwnProperty(int32_t number) override;
  void WriteOwnProperty(int32_t number, const PropertyValue& value) override;

 private:
  CommonDlgSettings s_;
  std::map<int32_t, PropertyValue> unused_;  // numbers 20 and above
  QString lastFolder_;                       // folder of the last confirmed file
};

}  // namespace vantrel::app

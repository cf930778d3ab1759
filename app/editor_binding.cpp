/*
 * Ties the editor to the controls in two ways. At compile time it checks that the property numbers
 * the editor uses equal those of the control and object classes. At run time BindEditor gives the
 * shell one lambda per handler, which unpacks the event's arguments by position and calls the
 * matching editor method.
 */
#include "app/editor_binding.h"

#include <cstdint>
#include <span>

#include "app/canvas_widget.h"
#include "app/common_dialog.h"
#include "app/control.h"
#include "app/scroll_bar.h"
#include "app/shell.h"
#include "app/slider_bar.h"
#include "canvas/cartoon_object.h"
#include "editor/editor.h"

namespace vantrel::app {
namespace {

// The editor names properties by number without seeing the controls; these
// tie its numbers to the controls' own, so neither can move alone.
namespace prop = editor::prop;
// Property numbers are plain integers, so without these checks a renumbered property would make
// the editor read or write a different one with no error.
static_assert(prop::kLeft == kLeft && prop::kTop == kTop);
static_assert(prop::kWidth == kWidth && prop::kHeight == kHeight);
static_assert(prop::kDisable == kDisable);
// Numbers from 8 up are reused by each control class, so they are compared class by class: 8 is
// the border on the canvas but the dialog type on CommonDialog.
static_assert(prop::kCanvasBorder == CanvasWidget::kBorder);
static_assert(prop::kSliderMinimum == SliderBar::kMinimum);
static_assert(prop::kSliderMaximum == SliderBar::kMaximum);
static_assert(prop::kSliderPosition == SliderBar::kPosition);
static_assert(prop::kScrollMaximum == ScrollBar::kMaximum);
static_assert(prop::kScrollPosition == ScrollBar::kPosition);
static_assert(prop::kDialogType == CommonDialog::kDialogType);
static_assert(prop::kDialogFileName == CommonDialog::kFileName);
static_assert(prop::kDialogFilter == CommonDialog::kFilter);
static_assert(prop::kTemplatePicture == canvas::CartoonObject::kPicture);
static_assert(prop::kTemplateTransparentColor == canvas::CartoonObject::kTransparentColor);
static_assert(prop::kTemplateZoom == canvas::CartoonObject::kZoom);
static_assert(prop::kTemplateLayer == canvas::CartoonObject::kLayer);

// Argument i of an event, 0 when the event brought fewer.
int32_t Arg(std::span<const int32_t> args, size_t i) { return i < args.size() ? args[i] : 0; }

}  // namespace

void BindEditor(Shell& shell, editor::Editor& editor) {
  using Args = std::span<const int32_t>;
  // The lambdas copy this pointer, so nothing they hold refers to a local of this function.
  editor::Editor* e = &editor;
  auto plain = [&shell, e](Handler handler, void (editor::Editor::*fn)()) {
    // For handlers that take no arguments: whatever the event brings is ignored. Only e and fn are
    // stored in the binding; the reference to shell is used just during this call.
    shell.BindHandler(handler, [e, fn](Args) { (e->*fn)(); });
  };
  plain(Handler::OnTransparencyChanged, &editor::Editor::OnTransparencyChanged);
  plain(Handler::OnScaleChanged, &editor::Editor::OnScaleChanged);
  plain(Handler::OnHorizontalScroll, &editor::Editor::OnHorizontalScroll);
  plain(Handler::OnVerticalScroll, &editor::Editor::OnVerticalScroll);
  plain(Handler::OnLoadBackgroundClicked, &editor::Editor::OnLoadBackgroundClicked);
  plain(Handler::OnLoadWatermarkClicked, &editor::Editor::OnLoadWatermarkClicked);
  plain(Handler::OnSaveClicked, &editor::Editor::OnSaveClicked);
  // Only the first argument of a press is passed on, while releases and leaving pass two.
  shell.BindHandler(Handler::OnObjectLeftPressed,
                    [e](Args a) { e->OnObjectLeftPressed(Arg(a, 0)); });
  shell.BindHandler(Handler::OnObjectLeftReleased,
                    [e](Args a) { e->OnObjectLeftReleased(Arg(a, 0), Arg(a, 1)); });
  shell.BindHandler(Handler::OnLeaveObject,
                    [e](Args a) { e->OnLeaveObject(Arg(a, 0), Arg(a, 1)); });
  // A move that brought only 40 and 25 would arrive as (40, 25, 0), since Arg fills the gap.
  shell.BindHandler(Handler::OnCanvasMouseMoved,
                    [e](Args a) { e->OnCanvasMouseMoved(Arg(a, 0), Arg(a, 1), Arg(a, 2)); });
}

}  // namespace vantrel::app

#include "app/editor_binding.h"

#include <cstdint>
#include <span>

#include "app/shell.h"
#include "editor/editor.h"

namespace vantrel::app {
namespace {

// Argument i of an event, 0 when the event brought fewer.
int32_t Arg(std::span<const int32_t> args, size_t i) { return i < args.size() ? args[i] : 0; }

}  // namespace

void BindEditor(Shell& shell, editor::Editor& editor) {
  using Args = std::span<const int32_t>;
  editor::Editor* e = &editor;
  auto plain = [&shell, e](Handler handler, void (editor::Editor::*fn)()) {
    shell.BindHandler(handler, [e, fn](Args) { (e->*fn)(); });
  };
  plain(Handler::OnTransparencyChanged, &editor::Editor::OnTransparencyChanged);
  plain(Handler::OnScaleChanged, &editor::Editor::OnScaleChanged);
  plain(Handler::OnHorizontalScroll, &editor::Editor::OnHorizontalScroll);
  plain(Handler::OnVerticalScroll, &editor::Editor::OnVerticalScroll);
  plain(Handler::OnLoadBackgroundClicked, &editor::Editor::OnLoadBackgroundClicked);
  plain(Handler::OnLoadWatermarkClicked, &editor::Editor::OnLoadWatermarkClicked);
  plain(Handler::OnSaveClicked, &editor::Editor::OnSaveClicked);
  shell.BindHandler(Handler::OnObjectLeftPressed,
                    [e](Args a) { e->OnObjectLeftPressed(Arg(a, 0)); });
  shell.BindHandler(Handler::OnObjectLeftReleased,
                    [e](Args a) { e->OnObjectLeftReleased(Arg(a, 0), Arg(a, 1)); });
  shell.BindHandler(Handler::OnLeaveObject, [e](Args a) { e->OnLeaveObject(Arg(a, 0), Arg(a, 1)); });
  shell.BindHandler(Handler::OnCanvasMouseMoved,
                    [e](Args a) { e->OnCanvasMouseMoved(Arg(a, 0), Arg(a, 1), Arg(a, 2)); });
}

}  // namespace vantrel::app

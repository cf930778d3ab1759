// Binds the editor's handlers to the window's events.
#pragma once

namespace vantrel::editor {
class Editor;
}

namespace vantrel::app {

class Shell;

// Every handler of the editor bound to its Handler id; the canvas events'
// arguments arrive in the event table's order (物体标识值, 已被按下物体 for
// presses, releases and leaving; 横坐标, 纵坐标, 已被按下物体 for moves). The
// editor outlives the bindings' use.
void BindEditor(Shell& shell, editor::Editor& editor);

}  // namespace vantrel::app

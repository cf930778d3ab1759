// Vantrel: stamps a watermark picture onto a background picture.
#include <QApplication>

#include "app/editor_binding.h"
#include "app/qt_editor_host.h"
#include "app/shell.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vantrel::app::Shell shell;
  vantrel::app::QtEditorHost host(shell);
  vantrel::editor::Editor editor(host);
  vantrel::app::BindEditor(shell, editor);
  return shell.Run();
}

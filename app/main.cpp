// Vantrel: stamps a watermark picture onto a background picture.
#include <QApplication>

#include "app/shell.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vantrel::app::Shell shell;
  return shell.Run();
}

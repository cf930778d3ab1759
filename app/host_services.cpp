/*
 * Thin wrappers over Qt calls that share no state; one static flag is kept, for the translation.
 * The two message boxes run an event loop of their own, so other events can be handled before the
 * call returns.
 */
#include "app/host_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QTranslator>
#include <QUrl>

#include "app/common_dialog.h"
#include "assets/embedded_assets.h"

namespace vantrel::app {

bool RunCommonDialog(CommonDialog& dialog, QWidget* owner) { return dialog.Run(owner); }

void ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), QString::fromStdString(text),
                  QMessageBox::Ok, nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("信息："), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  // Closing the box or pressing Escape gives false, since Qt uses the lone No button as the escape
  // button.
  return box.exec() == QMessageBox::Yes;
}

void ProcessPendingMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void OpenWebAddress(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void InstallChineseTranslation() {
  static bool installed = false;
  // Without an application the flag stays unset, so a later call can still install.
  if (installed || !qApp) return;
  installed = true;
  // The application owns the translator and deletes it, whether or not the load works.
  auto* translator = new QTranslator(qApp);
  if (translator->load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
}

QIcon ProgramIcon() {
  const std::vector<uint8_t> png = assets::IconPng();
  QPixmap pixmap;
  // If the PNG does not decode, the pixmap stays null and the icon comes out empty.
  pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
  QIcon icon;
  // The sizes the window system asks for: 32 and 16 pixels, and the full one.
  for (int side : {16, 32})
    icon.addPixmap(pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon.addPixmap(pixmap);
  return icon;
}

}  // namespace vantrel::app

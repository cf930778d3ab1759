// The platform services the editor and the shell ask for, on Qt: the file
// dialog, the message box, pumping pending messages, opening a web address,
// and the program's translation and icon.
#pragma once

#include <QIcon>
#include <string>

class QWidget;

namespace vantrel::app {

class CommonDialog;

// Runs the dialog control as its properties say, owned by `owner`.
bool RunCommonDialog(CommonDialog& dialog, QWidget* owner);
// The message box of the program: caption "信息：", one OK button, no icon,
// no owner, modal for the whole program.
void ShowMessage(const std::string& text);
// The program's Yes / No question, captioned and modal like ShowMessage;
// true for Yes.
bool AskYesNo(const std::string& text);
// Handles the messages waiting now, without idle work; a quit request is
// left for the message loop.
void ProcessPendingMessages();
// Asks the desktop to open the address; the result is not looked at.
void OpenWebAddress(const std::string& address);
// Qt's own dialog and message box texts in Chinese (once per program).
void InstallChineseTranslation();
// The program's icon, from the built-in PNG.
QIcon ProgramIcon();

}  // namespace vantrel::app

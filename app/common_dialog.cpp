/*
 * Turns the stored settings into one modal file dialog and writes the user's choice back into
 * them. Run reads the settings afresh at each call, so property writes take effect at the next
 * run. The filter text passes through FilterPairs and then QtNameFilters before Qt sees it. A
 * confirmed file replaces the stored name and its folder is remembered for later runs, while a
 * cancelled run leaves both as they were.
 */
#include "app/common_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>

namespace vantrel::app {

std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter) {
  std::string text = filter;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::vector<std::pair<std::string, std::string>> pairs;
  if (text.empty()) return pairs;
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "||") != 0) text += "||";
  std::vector<std::string> parts;
  size_t start = 0;
  // Only parts closed by a bar are kept, which is why the closing bars were added. "Bitmap|*.bmp"
  // becomes "Bitmap|*.bmp||" and splits into "Bitmap", "*.bmp" and an empty part, giving one pair.
  for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
    parts.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  // The list ends at the first empty description, as a double NUL ends it.
  for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
    pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

QStringList QtNameFilters(const std::vector<std::pair<std::string, std::string>>& pairs) {
  QStringList filters;
  for (const auto& [description, patterns] : pairs) {
    QString p = QString::fromStdString(patterns);
    // Qt separates patterns by blanks. "*.jpg; *.png" first gets two blanks in the middle, which
    // simplified() folds into one: "*.jpg *.png".
    p.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QString::fromStdString(description) + QStringLiteral(" (") + p.simplified() +
                   QLatin1Char(')');
  }
  return filters;
}

CommonDialog::CommonDialog(const ControlDescription& d, QWidget* parent)
    : QWidget(parent),
      Control(d.id, d.type, d.name, d.events),
      s_(std::get<CommonDlgSettings>(d.settings)) {
  ApplyPlace(d);
}

bool CommonDialog::Run(QWidget* owner) {
  // Property writes can also store types 2 and 3; they end here, before any dialog is built.
  if (s_.dialogType != 0 && s_.dialogType != 1) return false;
  const bool save = s_.dialogType == 1;

  // The dialog runs its own event loop, in which the focused widget may be deleted. The QPointer
  // then turns null, and the focus is not restored after exec.
  QPointer<QWidget> focus = QApplication::focusWidget();
  QFileDialog dialog(owner);
  // Qt's own dialog: the same on every platform, offscreen included.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Only an open dialog can insist on an existing file; a save dialog has to accept new names.
  dialog.setFileMode(!save && s_.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (save && !s_.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!s_.title.empty()) dialog.setWindowTitle(QString::fromStdString(s_.title));
  if (!s_.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(s_.defaultExt));

  // (Qt's save dialog itself gives the name in the field the extension of
  // an entry the user chooses, as "photo.bmp" becomes "photo.jpg".)
  const QStringList filters = QtNameFilters(FilterPairs(s_.filter));
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // A write limits filterIndex only from below, as the number of filters is not known until now.
    // With three filters, a stored 7 selects index 2.
    dialog.selectNameFilter(filters.value(std::clamp<int>(s_.filterIndex, 0, filters.size() - 1)));
  }

  // Folder: that of a full path in the name field, else the stored one, else
  // the one used last, else the user's pictures or home folder (never the
  // program's own folder, which is the current directory).
  const QString name = QString::fromStdString(s_.fileName).left(kMaxFileNameChars);
  const QFileInfo nameInfo(name);
  QString folder;
  // When the folder of a full path no longer exists, the search goes on to the next choice, but
  // the file name is still offered below.
  if (nameInfo.isAbsolute() && nameInfo.dir().exists()) folder = nameInfo.path();
  if (folder.isEmpty()) folder = QString::fromStdString(s_.initialDir);
  if (folder.isEmpty()) folder = lastFolder_;
  if (folder.isEmpty()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  }
  dialog.setDirectory(folder);
  // Given a full path, selectFile would change the dialog's folder to that of the path and undo
  // the choice made above, so only the file part is passed.
  if (!name.isEmpty()) dialog.selectFile(nameInfo.isAbsolute() ? nameInfo.fileName() : name);

  const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  if (focus) focus->setFocus();
  if (!confirmed) return false;
  const QString chosen =
      QDir::toNativeSeparators(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
  // This test comes before the first write to the settings, so a refused path leaves the previous
  // name and folder in place.
  if (!save && s_.pathMustExist && !QFileInfo(chosen).dir().exists()) return false;
  s_.fileName = chosen.toStdString();
  lastFolder_ = QFileInfo(chosen).path();
  // The entry chosen, as the system dialog reports it back.
  if (!filters.isEmpty())
    s_.filterIndex = std::max<int32_t>(0, filters.indexOf(dialog.selectedNameFilter()));
  return true;
}

PropertyValue CommonDialog::ReadOwnProperty(int32_t number) {
  switch (number) {
    case kDialogType: return s_.dialogType;
    case kTitle: return s_.title;
    case kFileName: return s_.fileName;
    case kFilter: return s_.filter;
    case kFilterIndex: return s_.filterIndex;
    case kInitialDir: return s_.initialDir;
    case kDefaultExt: return s_.defaultExt;
    case kCreatePrompt: return s_.createPrompt;
    case kFileMustExist: return s_.fileMustExist;
    case kOverwritePrompt: return s_.overwritePrompt;
    case kPathMustExist: return s_.pathMustExist;
    case kKeepCurrentDir: return s_.keepCurrentDir;
    default: {
      // A number without a setting of its own reads back the value last written to it, or integer
      // 0 if there was none.
      const auto it = unused_.find(number);
      return it == unused_.end() ? PropertyValue{int32_t{0}} : it->second;
    }
  }
}

void CommonDialog::WriteOwnProperty(int32_t number, const PropertyValue& value) {
  int32_t i = 0;
  switch (number) {
    case kDialogType:
      if (AsInt(value, &i)) s_.dialogType = Clamp(i, 0, 3);
      return;
    case kFilterIndex:
      if (AsInt(value, &i)) s_.filterIndex = std::max(i, 0);
      return;
    // The readers touch their target only when the kind fits, so their results can be ignored
    // here: a wrong kind leaves the setting as it was.
    case kTitle: AsText(value, &s_.title); return;
    case kFileName: AsText(value, &s_.fileName); return;
    case kFilter: AsText(value, &s_.filter); return;
    case kInitialDir: AsText(value, &s_.initialDir); return;
    case kDefaultExt: AsText(value, &s_.defaultExt); return;
    case kCreatePrompt: AsBool(value, &s_.createPrompt); return;
    case kFileMustExist: AsBool(value, &s_.fileMustExist); return;
    case kOverwritePrompt: AsBool(value, &s_.overwritePrompt); return;
    case kPathMustExist: AsBool(value, &s_.pathMustExist); return;
    case kKeepCurrentDir: AsBool(value, &s_.keepCurrentDir); return;
    default:
      // No kind check is made, so the value reads back exactly as written. Control::WriteProperty
      // keeps 0..7 for itself and 8..19 have cases above, so through it only negative numbers are
      // dropped here.
      if (number >= 20) unused_[number] = value;
      return;
  }
}

}  // namespace vantrel::app

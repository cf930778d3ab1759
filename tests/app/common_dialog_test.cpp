// The common dialog: filter conversion, and Qt's file dialog run over the
// control's properties, answered from a timer.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/common_dialog.h"
#include "tests/app/window_fixture.h"

namespace vantrel::app {
namespace {

using testing::AnswerNextModal;
using testing::WindowTest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Descriptions and patterns alternate between the bars. Blank text at the end is dropped, and an
// empty description ends the list, so "A|*.a||B|*.b" yields only the A pair and "|*.a" yields
// none. A description with no pattern after it is kept with an empty one.
TEST(CommonDialogFilter, TextBecomesPairs) {
  struct Case {
    const char* filter;
    Pairs pairs;
  };
  const Case cases[] = {
      {"图像文件|*.bmp;*.jpg;*.gif;*.png", {{"图像文件", "*.bmp;*.jpg;*.gif;*.png"}}},
      {"", {}},
      {" \t\r\n", {}},
      {"A|*.a|B|*.b||", {{"A", "*.a"}, {"B", "*.b"}}},
      {"A|*.a|B|*.b \n", {{"A", "*.a"}, {"B", "*.b"}}},
      {"A|*.a||B|*.b", {{"A", "*.a"}}},
      {"A", {{"A", ""}}},
      {"|*.a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterPairs(c.filter), c.pairs) << '"' << c.filter << '"';
}

// Each pair becomes one entry, with its patterns in parentheses and spaces in place of the
// semicolons.
TEST(CommonDialogFilter, PairsBecomeQtNameFilters) {
  EXPECT_EQ(QtNameFilters({{"图像文件", "*.bmp;*.jpg;*.gif;*.png"}, {"全部", "*.*"}}),
            (QStringList{QStringLiteral("图像文件 (*.bmp *.jpg *.gif *.png)"),
                         QStringLiteral("全部 (*.*)")}));
}

// What the dialog looked like, and how it was answered.
struct SeenDialog {
  // Stays false when no file dialog came up; the other fields then still hold their defaults and
  // prove nothing.
  bool seen = false;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QStringList filters;
  QString selectedFilter;
  QString directory;
  QString nameField;
  bool nonNative = false;
  bool ownerBlocked = false;
};

// Must be armed before RunCommonDialog, which returns only once the dialog is closed. The answer
// writes through the seen pointer, so callers declare the SeenDialog before the answerer. An empty
// typed text means cancel.
std::unique_ptr<testing::ModalAnswerer> Answer(SeenDialog* seen, QWidget* owner, QString typed) {
  return AnswerNextModal([seen, owner, typed](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // Another kind of modal window is closed, so the blocked call can return; seen stays false and
    // the test fails on that.
    if (!dialog) {
      modal->close();
      return;
    }
    seen->seen = true;
    seen->mode = dialog->acceptMode();
    seen->filters = dialog->nameFilters();
    seen->selectedFilter = dialog->selectedNameFilter();
    seen->directory = dialog->directory().absolutePath();
    // This is the object name of the name field inside Qt's own dialog. When it isn't found, the
    // name is recorded as empty and the dialog is cancelled.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    seen->nameField = edit ? edit->text() : QString();
    seen->nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
    seen->ownerBlocked =
        QApplication::activeModalWidget() == dialog && dialog->parentWidget() == owner;
    if (typed.isEmpty() || !edit) {
      dialog->reject();
      return;
    }
    edit->setText(typed);
    // Return in the name field goes through the dialog's own acceptance, including its check that
    // a file to open exists.
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

class CommonDialogTest : public WindowTest {
 protected:
  // The open dialog accepts only a file that exists, so a real one is made. Two bytes are enough,
  // as these tests never decode it.
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    picture_ = folder_.filePath(QStringLiteral("背景.bmp"));
    QFile f(picture_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM");
  }
  QTemporaryDir folder_;
  QString picture_;
};

// Property 8 picks the kind of dialog (0 open, 1 save), 11 holds the filter text and 10 the file
// name.
TEST_F(CommonDialogTest, OpenConfirmedGivesTheFullPath) {
  Write(ids::kCommonDialog, 8, 0);
  Write(ids::kCommonDialog, 11, std::string("图像文件|*.bmp;*.jpg;*.gif;*.png"));
  SeenDialog seen;
  auto answer = Answer(&seen, window(), picture_);
  EXPECT_TRUE(shell().RunCommonDialog());
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(seen.filters, QStringList{QStringLiteral("图像文件 (*.bmp *.jpg *.gif *.png)")});
  EXPECT_EQ(seen.selectedFilter, seen.filters.value(0));
  EXPECT_TRUE(seen.nonNative);
  EXPECT_TRUE(seen.ownerBlocked);
  EXPECT_NE(seen.directory, QDir::currentPath()) << "not the program's folder";
  EXPECT_EQ(Read(ids::kCommonDialog, 10), PropertyValue{picture_.toStdString()});

  // The next dialog starts in that folder with that name.
  SeenDialog again;
  auto cancel = Answer(&again, window(), QString());
  EXPECT_FALSE(shell().RunCommonDialog());
  EXPECT_EQ(again.directory, QFileInfo(picture_).absolutePath());
  EXPECT_EQ(again.nameField, QStringLiteral("背景.bmp"));
  EXPECT_EQ(Read(ids::kCommonDialog, 10), PropertyValue{picture_.toStdString()});
}

TEST_F(CommonDialogTest, CancelKeepsTheFileName) {
  Write(ids::kCommonDialog, 10, std::string("早先.bmp"));
  SeenDialog seen;
  auto answer = Answer(&seen, window(), QString());
  EXPECT_FALSE(shell().RunCommonDialog());
  EXPECT_TRUE(seen.seen);
  EXPECT_EQ(seen.nameField, QStringLiteral("早先.bmp"));
  // No filter was written, so the dialog may list no name filters or only Qt's own translated
  // default.
  EXPECT_TRUE(seen.filters.isEmpty() ||
              seen.filters == QStringList{QFileDialog::tr("All Files (*)")});
  EXPECT_EQ(Read(ids::kCommonDialog, 10), PropertyValue{std::string("早先.bmp")});
}

TEST_F(CommonDialogTest, SaveConfirmedGivesTheNameAsTyped) {
  Write(ids::kCommonDialog, 8, 1);
  const QString target = folder_.filePath(QStringLiteral("合成"));
  SeenDialog seen;
  auto answer = Answer(&seen, window(), target);
  EXPECT_TRUE(shell().RunCommonDialog());
  EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
  // No default extension: the name comes back without one.
  EXPECT_EQ(Read(ids::kCommonDialog, 10), PropertyValue{target.toStdString()});
}

TEST_F(CommonDialogTest, OpenRefusesAMissingFile) {
  // Typing a missing name keeps the dialog open (Qt tells the user in a box
  // of its own, closed by a second answerer); then the dialog is cancelled.
  std::unique_ptr<testing::ModalAnswerer> warning;
  bool stayedOpen = false;
  auto answer = AnswerNextModal([&warning, &stayedOpen](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return modal->close(), void();
    // Armed before the key click, because Qt's warning box holds that click up until it is closed.
    // The file dialog itself is spared, since it has to stay open for the check below.
    warning = AnswerNextModal([dialog](QWidget* box) {
      if (box != dialog) box->close();
    });
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    edit->setText(QStringLiteral("/no/such/folder/缺少.bmp"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Read before the reject: a dialog that had accepted the name would be hidden by now.
    stayedOpen = dialog->isVisible();
    dialog->reject();
  });
  EXPECT_FALSE(shell().RunCommonDialog());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Read(ids::kCommonDialog, 10), PropertyValue{std::string()});
}

// No answerer is armed: kinds 2 and 3 must return false without waiting for anyone.
TEST_F(CommonDialogTest, FontAndHelpKindsShowNothing) {
  for (int32_t type : {2, 3}) {
    Write(ids::kCommonDialog, 8, type);
    EXPECT_FALSE(shell().RunCommonDialog()) << type;
  }
}

}  // namespace
}  // namespace vantrel::app

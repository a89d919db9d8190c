/*
 * Checks services a desktop program takes from its surroundings: opening links, one instance per
 * title, starting programs, the wait cursor and requests for an input panel. Links run through a
 * table of cases, each naming the URL expected or none for a refusal. The lock tests steer where a
 * lock file goes through environment variables, which belong to the whole process, so they are set
 * before a lock is made and unset afterwards. Results that arrive later, from a child process or a
 * change of focus, are polled with spin_until.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_panel.h"
#include "platform/process.h"
#include "platform/shell_open.h"
#include "platform/single_instance.h"
#include "platform/wait_cursor.h"
#include "qt_test_support.h"

namespace {

struct LinkCase {
  const char* name;
  const char* link;
  const char* opened;  // empty: refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinkCase.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class ShellLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ShellLink, OpensWebAndMailLinksOnly) {
  const LinkCase& c = GetParam();
  const QUrl url = shell_link_url(QString::fromUtf8(c.link));
  // shell_open is called for refused links alone; an accepted one is judged by its URL, so running
  // the tests asks for no browser or mail program.
  if (c.opened[0] == '\0') {
    EXPECT_FALSE(url.isValid()) << url.toString().toStdString();
    EXPECT_FALSE(shell_open(QString::fromUtf8(c.link)));
  } else {
    EXPECT_EQ(url.toString(), QString::fromUtf8(c.opened));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellLink,
    ::testing::Values(
        LinkCase{"Http", "http://example.org/a?b=1", "http://example.org/a?b=1"},
        LinkCase{"HttpsAnyCase", "HTTPS://Example.org/", "https://example.org/"},
        LinkCase{"Ftp", "ftp://ftp.example.org/f.txt", "ftp://ftp.example.org/f.txt"},
        LinkCase{"Mailto", "mailto:someone@example.org", "mailto:someone@example.org"},
        LinkCase{"MailtoQueryIsDropped", "mailto:someone@example.org?attach=/etc/passwd&body=x",
                 "mailto:someone@example.org"},
        LinkCase{"MailtoFragmentIsDropped", "mailto:a@example.org#x?attach=/etc/passwd",
                 "mailto:a@example.org"},
        LinkCase{"MailtoOnlyAQuery", "mailto:?attach=/etc/passwd", ""},
        LinkCase{"WwwBecomesHttp", "www.example.org/x", "http://www.example.org/x"},
        LinkCase{"File", "file:///etc/passwd", ""},
        LinkCase{"JavaScript", "javascript:alert(1)", ""},
        LinkCase{"CustomScheme", "irc://irc.example.org/#chan", ""},
        LinkCase{"Smb", "smb://host/share", ""},
        LinkCase{"HttpWithoutHost", "http://", ""},
        LinkCase{"MailtoWithoutAddress", "mailto:", ""},
        LinkCase{"WwwLookalike", "wwwexample.org", ""},
        LinkCase{"PlainPath", "/usr/bin/xterm", ""},
        LinkCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Points the lock folder at a fresh temporary folder for one test.
struct LockFolder : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so no lock file carries over from one test to
  // the next.
  QTemporaryDir dir;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
};

TEST_F(LockFolder, SecondHolderOfATitleFailsUntilTheFirstEnds) {
  auto first = std::make_unique<SingleInstance>("Tarnwick - libera");
  ASSERT_TRUE(first->acquired());
  EXPECT_TRUE(QFileInfo(QString::fromStdString(first->lockPath())).absolutePath() == dir.path());
  SingleInstance second("Tarnwick - libera");
  EXPECT_FALSE(second.acquired());
  SingleInstance other("Tarnwick - oftc");
  EXPECT_TRUE(other.acquired());
  // Ends the first lock while second, which was refused, still exists: a refused instance must not
  // keep the title from third.
  first.reset();
  SingleInstance third("Tarnwick - libera");
  EXPECT_TRUE(third.acquired());
}

TEST_F(LockFolder, AnotherProcessCannotTakeAHeldLock) {
  SingleInstance held("Tarnwick - libera");
  ASSERT_TRUE(held.acquired());
  const QString path = QString::fromStdString(held.lockPath());
  // With -n, flock exits with 1 at once when the lock is taken. Had it got the lock, true would
  // give 0, and a flock that cannot be started gives -2.
  EXPECT_EQ(QProcess::execute("flock", {"-n", path, "true"}), 1);
}

TEST_F(LockFolder, TitlesNeverNameAnotherFolder) {
  // The 400-character title is longer than the 255 bytes common file systems allow for a name.
  for (const std::string& title : std::vector<std::string>{"../../etc/x", "a/b", std::string(400, 'n')}) {
    SingleInstance lock(title);
    EXPECT_TRUE(lock.acquired()) << title;
    const QFileInfo file(QString::fromStdString(lock.lockPath()));
    EXPECT_EQ(file.absolutePath(), dir.path()) << title;
    EXPECT_LT(file.fileName().size(), 255);
  }
  // The titles differ only after 400 characters, so merely cutting them to length would give both
  // the same lock.
  EXPECT_NE(single_instance_lock_path(std::string(400, 'n')),
            single_instance_lock_path(std::string(400, 'n') + "m"));
}

TEST(SingleInstance, WithoutRuntimeFolderUsesAPrivateFolderInTheTemporaryFolder) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  unsetenv("XDG_RUNTIME_DIR");
  // Set after temp is made, because QTemporaryDir itself goes by TMPDIR.
  setenv("TMPDIR", temp.path().toLocal8Bit().constData(), 1);
  SingleInstance lock("Tarnwick");
  EXPECT_TRUE(lock.acquired());
  const QFileInfo folder(QFileInfo(QString::fromStdString(lock.lockPath())).absolutePath());
  EXPECT_EQ(folder.absoluteFilePath(), temp.filePath(QStringLiteral("tarnwick-%1").arg(::geteuid())));
  // Qt reports the owner's rights and the current user's separately; together they mean mode 0700,
  // and any group or other bit fails the comparison.
  EXPECT_EQ(folder.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
  unsetenv("TMPDIR");
}

TEST(Process, StartsAProgramWithItsArgument) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The spaces show that the path arrives as one argument; split up, touch would make files of
  // other names.
  const QString made = dir.filePath("made by child");
  ASSERT_TRUE(process_start("touch", made));
  EXPECT_TRUE(spin_until([&] { return QFileInfo::exists(made); }));
  EXPECT_FALSE(process_start(dir.filePath("no such program"), "x"));
}

TEST(WaitCursor, ShowsWhileSetAndRestoresPairwise) {
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    WaitCursor outer;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      // Override cursors form a stack, so the end of inner must take off its own entry and leave
      // outer's showing.
      WaitCursor inner;
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  wait_cursor_restore();  // unpaired restore does nothing
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(InputPanel, RequestedWhileAnEditOfTheWindowHasFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  auto* button = new QPushButton("Send", &window);
  layout->addWidget(edit);
  layout->addWidget(button);
  auto* panel = new InputPanel(&window);
  QWidget elsewhere;
  auto* foreign_edit = new QLineEdit(&elsewhere);
  window.show();
  // A widget gets keyboard focus only in the active window, so the focus steps wait for activation
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  EXPECT_TRUE(spin_until([&] { return panel->panelRequested(); }));
  button->setFocus();
  EXPECT_TRUE(spin_until([&] { return !panel->panelRequested(); }));
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  // The panel is already unrequested since the button took focus; this checks that an edit in
  // another window does not request it again.
  foreign_edit->setFocus();
  spin_until([&] { return foreign_edit->hasFocus(); });
  EXPECT_FALSE(panel->panelRequested());
}

}  // namespace

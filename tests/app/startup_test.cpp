// The title rule, the command line and the accelerator, without starting the program.
#include "app/startup.h"
#include "qt_test_support.h"
#include "resources/resource_ids.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the title table: a command line, with the return value and the full title expected
// from it. The description also becomes the test's name, so it must be unique and keep to letters,
// digits and underscores.
struct TitleCase {
  const char* description;
  std::u16string command_line;
  int result;
  std::u16string title;  // after "Tarnwick"
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TitleCase;
// without it a failure would show the struct's raw bytes.
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.description; }

// Read together, the rows say that the name runs from after the last slash to the first .ini,
// matched with its case. In dir.ini/work.ini the first .ini stands before the last slash, so no
// name is left: the result is -1 and the title stays as it was.
const TitleCase kTitleCases[] = {
    {"Empty", u"", 0, u"Tarnwick Profile Manager"},
    {"Profile", u"work.ini", 0, u"Tarnwick work"},
    {"FirstIniEndsTheName", u"work.ini.ini", 0, u"Tarnwick work"},
    {"PathToAProfile", u"/home/user/tarnwick/work.ini", 0, u"Tarnwick work"},
    {"NameFromAfterTheLastSlash", u"a/b.c/my.profile.ini", 0, u"Tarnwick my.profile"},
    {"EmptyName", u".ini", 0, u"Tarnwick "},
    {"IniInsideTheName", u"work.inix", 0, u"Tarnwick work"},
    {"NoIni", u"work.txt", -1, u"Tarnwick"},
    {"CaseMatters", u"work.INI", -1, u"Tarnwick"},
    {"IniOnlyInAFolder", u"dir.ini/work", -1, u"Tarnwick"},
    {"IniInAFolderAndTheProfile", u"dir.ini/work.ini", -1, u"Tarnwick"},
    {"BlanksTakenLiterally", u"\"my work.ini\"", 0, u"Tarnwick \"my work"},
};

class TitleRuleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRuleTest, AppendsTheProfileName) {
  const TitleCase& c = GetParam();
  char16_t title[256] = u"Tarnwick";
  EXPECT_EQ(build_window_title(title, 256, c.command_line), c.result);
  EXPECT_EQ(std::u16string(title), c.title);
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleRuleTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST(TitleRule, LongTitleIsCutAt255) {
  char16_t title[256] = u"Tarnwick";
  // The prefix and its blank take 9 units, so 246 of the 300 letters fit before the terminator; a
  // cut title still returns 0.
  const std::u16string name(300, u'n');
  ASSERT_EQ(build_window_title(title, 256, name + u".ini"), 0);
  const std::u16string result(title);
  EXPECT_EQ(result.size(), 255u);
  EXPECT_EQ(result.substr(0, 9), u"Tarnwick ");
  EXPECT_EQ(result.back(), u'n');
}

TEST(CommandLine, ArgumentsJoinedByBlanks) {
  char program[] = "tarnwick";
  char first[] = "my";
  char second[] = "work.ini";
  char* argv[] = {program, first, second, nullptr};
  // The same array serves all three calls: the count alone decides how many arguments are joined,
  // and the program's name is left out.
  EXPECT_EQ(command_line_of(1, argv), QString());
  EXPECT_EQ(command_line_of(2, argv), "my");
  EXPECT_EQ(command_line_of(3, argv), "my work.ini");
}

// Ctrl+A opened the preferences only while no control had the focus, which the input line always
// has: it never worked. Ctrl+, works from the input line and from the window, and Ctrl+A stays
// the line's select-all.
TEST(Accelerator, CtrlCommaFromAnywhereInTheWindowCtrlASelectsAll) {
  QWidget window;
  window.setFocusPolicy(Qt::StrongFocus);
  auto* input = new QLineEdit(&window);
  input->setText(QStringLiteral("draft"));
  std::vector<int> commands;
  accelerators_install(&window, [&commands](int command) { commands.push_back(command); });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  input->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }));
  // Clears any selection first, so the one checked below can come only from Ctrl+A.
  input->deselect();
  QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(input->selectedText(), QStringLiteral("draft"));
  QTest::keyClick(input, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(commands, std::vector<int>({CMD_PREFERENCES}));
  EXPECT_EQ(input->text(), QStringLiteral("draft")) << "the comma went into the line";

  window.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.hasFocus(); }));
  QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
  // The list is not cleared between the presses, so the second one adds a second entry.
  EXPECT_EQ(commands, std::vector<int>({CMD_PREFERENCES, CMD_PREFERENCES}));
}

}  // namespace

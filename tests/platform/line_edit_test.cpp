/*
 * Drives the input line, the command buttons and the drop-down with simulated keys, clicks and
 * focus changes and checks the text, caret, signals and drawing that result. Tests that depend on
 * focus first wait for their window to become active. The caret tests count timer events inside
 * the edit through an event filter, while a fixture shortens the blink and the rest so that they
 * finish quickly. Clipboard and cursor flash time belong to the whole application: tests set the
 * clipboard just before pasting, and the fixture puts the flash time back.
 */
#include "platform/line_edit.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include "platform/buttons.h"
#include "qt_test_support.h"

namespace {

// One run of the test below, which takes the steps in the order of the fields: program text,
// backspaces, typing, paste. An empty string or a zero count skips its step.
struct LimitCase {
  const char* name;
  // 0 means no limit.
  int limit;
  QString program_text;  // set before the user acts
  int backspaces;        // pressed before typing
  QString typed;
  QString pasted;
  QString expected;
};

// GoogleTest finds this by argument type and so prints the case's name instead of the raw bytes of
// the struct. It must stay in the struct's namespace.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class TypedLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TypedLimit, UserInputStopsAtTheLimitProgramTextDoesNot) {
  const LimitCase& c = GetParam();
  LineEdit edit;
  edit.setTypedLimit(c.limit);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  edit.setText(c.program_text);
  EXPECT_EQ(edit.text(), c.program_text);  // never cut
  // Puts the caret behind the text without selecting it, so the backspaces take characters off the
  // end one at a time.
  edit.end(false);
  for (int i = 0; i < c.backspaces; ++i) QTest::keyClick(&edit, Qt::Key_Backspace);
  if (!c.typed.isEmpty()) QTest::keyClicks(&edit, c.typed);
  if (!c.pasted.isEmpty()) {
    QApplication::clipboard()->setText(c.pasted);
    edit.paste();
  }
  EXPECT_EQ(edit.text(), c.expected);
}

// With limit 4, "abcdef" less four characters is "ab"; x and y fit and z is refused, giving
// "abxy". With limit 3, two backspaces still leave four characters, so x is refused. Pasting
// "12345" behind "ab" with limit 5 has room for three characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedLimit,
    ::testing::Values(
        LimitCase{"TypingStopsAtLimit", 5, "", 0, "abcdefg", "", "abcde"},
        LimitCase{"NoLimit", 0, "", 0, "abcdefg", "", "abcdefg"},
        LimitCase{"ProgramTextBeyondLimitIsKept", 3, "abcdef", 0, "", "", "abcdef"},
        LimitCase{"NoTypingOntoLongProgramText", 3, "abcdef", 0, "xy", "", "abcdef"},
        LimitCase{"DeletingLongProgramTextStillAllowed", 3, "abcdef", 2, "x", "", "abcd"},
        LimitCase{"TypingAgainOnceBelowLimit", 4, "abcdef", 4, "xyz", "", "abxy"},
        LimitCase{"PasteIsCutToFit", 5, "ab", 0, "", "12345", "ab123"},
        LimitCase{"PasteOfNothingBeyondFullLimit", 2, "ab", 0, "", "9", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// Four of six characters are used, so only "XY" fits. It goes in at the caret, "cd" is pushed
// along rather than cut, and the caret ends behind the pasted part at 2 + 2 = 4.
TEST(LineEdit, PasteInTheMiddleKeepsTheTailAndCaret) {
  LineEdit edit;
  edit.setTypedLimit(6);
  edit.setText("abcd");
  edit.placeCaret(2);
  QApplication::clipboard()->setText("XYZ");
  edit.paste();
  EXPECT_EQ(edit.text(), "abXYcd");
  EXPECT_EQ(edit.cursorPosition(), 4);
}

TEST(LineEdit, EnterIsSwallowedAndSignalled) {
  LineEdit edit;
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  edit.setText("hello");
  // The two spies tell the edit's own signal from Qt's. Qt's must stay silent, so the key may not
  // reach the base class's handling.
  QSignalSpy enter(&edit, &LineEdit::enterPressed);
  QSignalSpy qt_return(&edit, &QLineEdit::returnPressed);
  QTest::keyClick(&edit, Qt::Key_Return);
  // The keypad's Enter is a key of its own in Qt and has to be handled beside Return.
  QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(enter.count(), 2);
  EXPECT_EQ(qt_return.count(), 0);
  EXPECT_EQ(edit.text(), "hello");
}

TEST(LineEdit, CaretPlacementIsClampedAndClearsTheSelection) {
  LineEdit edit;
  edit.setText("hello");
  edit.selectAll();
  edit.placeCaret(2);
  EXPECT_EQ(edit.cursorPosition(), 2);
  EXPECT_FALSE(edit.hasSelectedText());
  // Positions outside the text go to the nearer end: 99 becomes 5, the length of "hello", and -3
  // becomes 0.
  edit.placeCaret(99);
  EXPECT_EQ(edit.cursorPosition(), 5);
  edit.placeCaret(-3);
  EXPECT_EQ(edit.cursorPosition(), 0);
}

TEST(LineEdit, AccessibleNameIsSettable) {
  LineEdit edit;
  edit.setAccessibleName("Input");
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&edit);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->text(QAccessible::Name), "Input");
}

TEST(Buttons, PushButtonAndCheckBoxTellTheirId) {
  QWidget parent;
  auto* button = new CommandButton(1001, "Send", &parent);
  auto* check = new CommandCheckBox(1002, "Sound", true, &parent);
  // Places the check box below the button so that they do not overlap.
  check->move(0, 40);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  std::vector<int> ids;
  QObject::connect(button, &CommandButton::command, [&](int id) { ids.push_back(id); });
  QObject::connect(check, &CommandCheckBox::command, [&](int id) { ids.push_back(id); });
  QTest::mouseClick(button, Qt::LeftButton);
  check->click();
  // Comparing the whole list checks the order too, and that each widget reported exactly once.
  EXPECT_EQ(ids, (std::vector<int>{1001, 1002}));
  EXPECT_TRUE(check->isChecked());
}

TEST(Buttons, CheckBoxTextCanSitLeftOfTheBox) {
  CommandCheckBox left(1, "Left text", true);
  CommandCheckBox right(2, "Right text", false);
  for (CommandCheckBox* box : {&left, &right}) {
    // Without a layout the boxes would keep a default size; the size hint gives just the room for
    // indicator and text.
    box->resize(box->sizeHint());
  }
  // Asks the style where it would draw a part of the box. initFrom() copies the widget's general
  // state, layout direction included, but not its text, which is therefore set by hand.
  auto centre_x = [](CommandCheckBox& box, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    return box.style()->subElementRect(element, &option, &box).center().x();
  };
  auto indicator_x = [&](CommandCheckBox& box) { return centre_x(box, QStyle::SE_CheckBoxIndicator); };
  auto text_x = [&](CommandCheckBox& box) { return centre_x(box, QStyle::SE_CheckBoxContents); };
  // Only the order of the two centres is compared, so the test does not depend on a style's
  // margins or indicator size.
  EXPECT_GT(indicator_x(left), text_x(left));
  EXPECT_LT(indicator_x(right), text_x(right));
  EXPECT_EQ(left.text(), "Left text");  // the text itself still reads left to right
}

TEST(Buttons, DropDownIsNotEditable) {
  DropDown list;
  list.addItems({"Local", "UTF-8"});
  EXPECT_FALSE(list.isEditable());
  EXPECT_EQ(list.itemText(1), "UTF-8");
}

// Qt selects an edit's whole text when the focus comes by the Tab key, a shortcut or from a
// focused control that was hidden; the input line keeps its caret instead, whatever the reason.
struct FocusReasonCase {
  const char* name;
  Qt::FocusReason reason;
};

void PrintTo(const FocusReasonCase& c, std::ostream* out) { *out << c.name; }

class FocusKeepsCaret : public ::testing::TestWithParam<FocusReasonCase> {};

TEST_P(FocusKeepsCaret, WhenAskedNothingIsSelectedAndTheCaretStays) {
  QWidget window;
  auto* other = new QLineEdit(&window);
  auto* edit = new LineEdit(&window);
  edit->move(0, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Both settings run on the same edit. The first round shows that the reason really makes Qt
  // select the text; without it the second could pass for no cause.
  for (const bool keeps : {false, true}) {
    edit->setKeepsCaretOnFocus(keeps);
    edit->setText(QStringLiteral("draft"));
    edit->placeCaret(2);
    // Moves the real focus away first, so the edit does not hold it when the events arrive.
    other->setFocus(Qt::OtherFocusReason);
    // The events are built and sent directly, so the edit sees exactly the reason under test. Only
    // its event handlers run; the application's focus stays on the other field.
    QFocusEvent out(QEvent::FocusOut, GetParam().reason);
    QCoreApplication::sendEvent(edit, &out);
    QFocusEvent in(QEvent::FocusIn, GetParam().reason);
    QCoreApplication::sendEvent(edit, &in);
    if (keeps) {
      EXPECT_FALSE(edit->hasSelectedText());
      EXPECT_EQ(edit->cursorPosition(), 2);
    } else {
      EXPECT_EQ(edit->selectedText(), QStringLiteral("draft")) << "Qt's own way, kept elsewhere";
    }
    EXPECT_EQ(edit->text(), QStringLiteral("draft"));
  }
}

INSTANTIATE_TEST_SUITE_P(Reasons, FocusKeepsCaret,
                         ::testing::Values(FocusReasonCase{"TabKey", Qt::TabFocusReason},
                                           FocusReasonCase{"Backtab", Qt::BacktabFocusReason},
                                           FocusReasonCase{"Shortcut", Qt::ShortcutFocusReason}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tab and Shift+Tab go to the handler first, which decides whether the focus moves on; Ctrl+Tab
// is the window's (it changes tabs) and never asked about.
TEST(LineEdit, TabHandlerTakesTabOrLetsTheFocusMoveOn) {
  // "takes" is the handler's answer: true uses up the key, false lets the focus move on. In the
  // Ctrl+Tab row the answer has no effect, as the handler is not asked, and the focus stays
  // because Qt does not move it for that key.
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool takes;
    int asked;  // 1 forwards, -1 backwards, 0 not asked
    bool focus_stays;
  };
  const Case cases[] = {
      {"Tab taken", Qt::Key_Tab, Qt::NoModifier, true, 1, true},
      {"Shift+Tab taken", Qt::Key_Backtab, Qt::ShiftModifier, true, -1, true},
      {"Tab declined", Qt::Key_Tab, Qt::NoModifier, false, 1, false},
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, true, 0, true},
  };
  for (const Case& c : cases) {
    QWidget window;
    auto* edit = new LineEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    // Only an active window has a focus widget, so without this step and the wait hasFocus() would
    // be false.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus(Qt::OtherFocusReason);
    // Starts at 0 for each case, so a handler that was not called can be told from one called in
    // either direction.
    int asked = 0;
    edit->setTabHandler([&](bool backwards) {
      asked = backwards ? -1 : 1;
      return c.takes;
    });
    QTest::keyClick(edit, c.key, c.modifiers);
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(edit->hasFocus(), c.focus_stays) << c.name;
  }
}

// Counts the blink timer's ticks of an edit: Qt's line control, the edit's child, runs it.
class BlinkTicks : public QObject {
 public:
  // The line control is a private class of Qt, so it is recognised by its class name among the
  // edit's children.
  explicit BlinkTicks(QLineEdit* edit) {
    for (QObject* child : edit->children())
      if (qstrcmp(child->metaObject()->className(), "QWidgetLineControl") == 0) {
        child->installEventFilter(this);
        ++controls_;
      }
  }
  // Tests check this for 1. If the control were not found, no tick would ever be counted and a
  // check for silence would pass without meaning.
  int controls() const { return controls_; }
  // Starts the count afresh and keeps the event loop running meanwhile, so timers can fire.
  int during(int ms) {
    ticks_ = 0;
    QTest::qWait(ms);
    return ticks_;
  }

 protected:
  // Returning false passes each event on, so counting does not disturb the blinking.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer) ++ticks_;
    return false;
  }

 private:
  int ticks_ = 0;
  int controls_ = 0;
};

// A fast blink (a tick each 50 ms) that rests after 300 ms without input.
class CaretBlink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the edit gets the focus, so that its blinking starts with the short time. A flash
    // is one full cycle of on and off: 100 ms makes a tick each 50 ms.
    QGuiApplication::styleHints()->setCursorFlashTime(kFlashMs);
    other_ = new QLineEdit(&window_);
    edit_ = new LineEdit(&window_);
    edit_->move(0, 40);
    edit_->setCaretBlinkTimeout(std::chrono::milliseconds(kRestMs));
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    edit_->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(edit_->hasFocus());
  }
  // The flash time is shared by the whole application, so later tests would otherwise inherit the
  // short one.
  void TearDown() override { QGuiApplication::styleHints()->setCursorFlashTime(flash_before_); }

  static constexpr int kFlashMs = 100;
  static constexpr int kRestMs = 300;
  // Read when the fixture is constructed, which is before SetUp changes the value.
  int flash_before_ = QGuiApplication::styleHints()->cursorFlashTime();
  // Owns both edits as its children; the pointers below only refer to them.
  QWidget window_;
  QLineEdit* other_ = nullptr;
  LineEdit* edit_ = nullptr;
};

TEST_F(CaretBlink, StopsAfterTheRestAndStaysLit) {
  BlinkTicks ticks(edit_);
  ASSERT_EQ(ticks.controls(), 1);
  // 150 ms hold about three ticks. Asking for two leaves slack for a slow machine.
  EXPECT_GE(ticks.during(kRestMs / 2), 2) << "blinks while input is recent";
  QTest::qWait(kRestMs);
  EXPECT_TRUE(edit_->caretBlinkStopped());
  const QImage rested = edit_->grab().toImage();
  // A running blink would tick about eight times in these 400 ms.
  EXPECT_EQ(ticks.during(4 * kFlashMs), 0) << "no timer wakes the program once rested";
  EXPECT_EQ(edit_->grab().toImage(), rested) << "the caret no longer changes";
  // Losing the focus takes the caret away, so the picture has to change if the caret was lit.
  edit_->clearFocus();
  EXPECT_NE(edit_->grab().toImage(), rested) << "the rested caret is drawn, lit";
}

TEST_F(CaretBlink, AKeyMakesItBlinkAgainAndRestAgain) {
  BlinkTicks ticks(edit_);
  QTest::qWait(2 * kRestMs);
  ASSERT_TRUE(edit_->caretBlinkStopped());
  QTest::keyClick(edit_, Qt::Key_A);
  EXPECT_FALSE(edit_->caretBlinkStopped());
  EXPECT_GE(ticks.during(kRestMs / 2), 2);
  // Typing within the rest keeps it blinking past the first key's rest.
  QTest::keyClick(edit_, Qt::Key_B);
  // The second key comes about 150 ms after the first, and 225 ms more reach 375 ms, past the
  // first key's 300 ms. The caret still blinks only if the second key started the rest anew, to
  // end at about 450 ms.
  EXPECT_GE(ticks.during(kRestMs * 3 / 4), 3);
  EXPECT_FALSE(edit_->caretBlinkStopped());
  QTest::qWait(kRestMs);
  EXPECT_TRUE(edit_->caretBlinkStopped());
  EXPECT_EQ(ticks.during(4 * kFlashMs), 0);
  EXPECT_EQ(edit_->text(), QStringLiteral("ab"));
}

TEST_F(CaretBlink, AFocusChangeGivesTheNextEditItsBlinkAndBack) {
  QTest::qWait(2 * kRestMs);
  ASSERT_TRUE(edit_->caretBlinkStopped());
  other_->setFocus(Qt::TabFocusReason);
  // The rest may not leave its mark on the shared flash time, or the next field would get a caret
  // that does not blink.
  EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), kFlashMs);
  BlinkTicks other_ticks(other_);
  EXPECT_GE(other_ticks.during(kRestMs), 3) << "a plain edit keeps Qt's blink";
  BlinkTicks ticks(edit_);
  edit_->setFocus(Qt::TabFocusReason);
  // Gaining the focus counts as input: the blink starts again and the rest is measured from here.
  EXPECT_FALSE(edit_->caretBlinkStopped());
  EXPECT_GE(ticks.during(kRestMs / 2), 2);
  QTest::qWait(kRestMs);
  EXPECT_EQ(ticks.during(4 * kFlashMs), 0);
}

TEST_F(CaretBlink, AUserWhoTurnedBlinkingOffKeepsItOff) {
  // A flash time of 0 is how Qt expresses a caret that does not blink.
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  QTest::qWait(2 * kRestMs);
  // With no blink running there is nothing to stop, so the edit does not report one as stopped.
  EXPECT_FALSE(edit_->caretBlinkStopped());
  other_->setFocus(Qt::TabFocusReason);
  // The focus change may not bring back the 100 ms the edit started with; the user's 0 has to
  // survive.
  EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
}

}  // namespace

// The one-line prompt over its dialog template, driven as a user would: typing, Enter, the
// buttons and the close button.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <string>

#include "resources/resource_ids.h"
#include "tests/config/modal_watch.h"
#include "ui/text_prompt.h"

namespace {

// The ways to end the prompt: the first two confirm and give 0, the last two give -1 and an empty
// text.
enum class Answer { Enter, OkButton, CancelButton, CloseButton };

// One run of the prompt. The capacity counts UTF-16 units including the terminator, so the text
// that comes back is at least one unit shorter.
struct Case {
  const char* name;
  QString title;
  QString preset;
  QString typed;
  Answer answer;
  int capacity;
  int expected_result;
  QString expected_text;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

QLineEdit* field_of(TemplateDialog* dialog) { return dialog->controlAs<QLineEdit>(PROMPT_TEXT_ID); }

// Types text; characters outside the basic plane arrive as one paste, as an input method does.
void enter_text(QLineEdit* field, const QString& text) {
  // keyClicks sends a key event for each UTF-16 unit, which would hand the field the halves of a
  // surrogate pair one by one.
  const bool has_pairs = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
  if (has_pairs)
    field->insert(text);
  else
    QTest::keyClicks(field, text);
}

void give_answer(TemplateDialog* dialog, Answer answer) {
  switch (answer) {
    case Answer::Enter: QTest::keyClick(field_of(dialog), Qt::Key_Return); break;
    case Answer::OkButton: find_button(dialog, "OK")->click(); break;
    case Answer::CancelButton: find_button(dialog, "Cancel")->click(); break;
    case Answer::CloseButton: dialog->close(); break;
  }
}

// These strings must stand above kCases: objects of one file are initialised in the order of their
// definition, and the table copies them.
const QString k255 = QString(255, u'x');
const QString k300 = QString(300, u'y');
// Nine units would end between the two halves of the emoji's surrogate pair.
const QString kEightAndEmoji = QString(8, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + u'b';

// Two limits meet in these rows. The field stops at 255 units, so 300 typed with capacity 1024
// give 255; the buffer keeps a unit for the terminator, so 255 typed with capacity 10 give 9,
// while capacity 256 just holds them all.
const Case kCases[] = {
    {"JoinChannelPresetAndEnter", "Join Channel", "#", "test", Answer::Enter, 256, 0, "#test"},
    {"OkButtonConfirms", "Set Topic", "", "new topic", Answer::OkButton, 256, 0, "new topic"},
    {"EmptyFieldIsNotAFailure", "Open Private", "", "", Answer::OkButton, 256, 0, ""},
    {"CancelEmptiesTheBuffer", "Join Channel", "#", "chan", Answer::CancelButton, 256, -1, ""},
    {"ClosingEmptiesTheBuffer", "New Profile", "", "home", Answer::CloseButton, 256, -1, ""},
    {"Full255WithCapacity256", "Set Topic", "", k255, Answer::Enter, 256, 0, k255},
    {"CapacityTenKeepsNine", "Set Topic", "", k255, Answer::OkButton, 10, 0, QString(9, u'x')},
    {"FieldReadsAtMost255", "Set Topic", "", k300, Answer::OkButton, 1024, 0, QString(255, u'y')},
    {"NoHalfSurrogateAtTheCut", "Set Topic", "", kEightAndEmoji, Answer::OkButton, 10, 0,
     QString(8, u'a')},
};

class TextPrompt : public testing::TestWithParam<Case> {};

TEST_P(TextPrompt, ReturnsWhatTheUserConfirmed) {
  const Case& c = GetParam();
  QString title_seen;
  // The caret and selection start at values the checks reject, so a watcher that never ran cannot
  // pass for a good prompt.
  int caret_seen = -1;
  bool selection_seen = true;
  QString preset_seen;
  // The watcher has to be set before the prompt opens, because text_prompt_show returns only after
  // the dialog has been answered. What it sees is stored in the locals and checked after that.
  watch_template_dialog(kPromptDialog, [&](TemplateDialog* dialog) {
    title_seen = dialog->windowTitle();
    QLineEdit* field = field_of(dialog);
    // The preset, caret and selection are read before typing, which would change all three.
    preset_seen = field->text();
    caret_seen = field->cursorPosition();
    selection_seen = field->hasSelectedText();
    enter_text(field, c.typed);
    give_answer(dialog, c.answer);
  });
  // The filler shows whether the prompt wrote to the buffer: a cancelled case expects an empty
  // text, so the first unit must have become the terminator.
  std::u16string buffer(c.capacity, u'?');
  const int result = text_prompt_show(nullptr, c.title, c.preset, buffer.data(), c.capacity);
  EXPECT_EQ(result, c.expected_result);
  EXPECT_EQ(QString::fromUtf16(buffer.c_str()), c.expected_text);
  EXPECT_EQ(title_seen, c.title);
  EXPECT_EQ(preset_seen, c.preset);
  EXPECT_EQ(caret_seen, c.preset.size()) << "the caret stands after the preset text";
  EXPECT_FALSE(selection_seen);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, TextPrompt, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(TextPromptEnter, NoLineBreakReachesTheFieldAndTheDialogEnds) {
  QString text_after_enter;
  bool still_open = true;
  watch_template_dialog(kPromptDialog, [&](TemplateDialog* dialog) {
    QLineEdit* field = field_of(dialog);
    QTest::keyClicks(field, "abc");
    QTest::keyClick(field, Qt::Key_Enter);  // the keypad's Enter as well as Return
    // keyClick delivers its events before it returns, so the text and the visibility already show
    // what Enter did.
    text_after_enter = field->text();
    still_open = dialog->isVisible();
  });
  char16_t buffer[16];
  EXPECT_EQ(text_prompt_show(nullptr, "Open Private", "", buffer, 16), 0);
  EXPECT_EQ(text_after_enter, "abc");
  EXPECT_FALSE(still_open);
  EXPECT_EQ(QString::fromUtf16(buffer), "abc");
}

// The New Profile prompt was a text box without a word of what it wants: a label over the field
// says it, and names the field for screen readers; without one no label shows.
TEST(TextPromptLabel, ShowsOverTheFieldAndNamesItOnlyWhenGiven) {
  // The null string of the second pass stands for a prompt without a label.
  for (const QString& label : {QStringLiteral("Profile name:"), QString()}) {
    bool shown = true;
    QString text;
    QString field_name;
    bool above = false;
    watch_template_dialog(kPromptDialog, [&](TemplateDialog* dialog) {
      auto* label_widget = dialog->controlAs<QLabel>(PROMPT_LABEL_ID);
      shown = label_widget != nullptr && label_widget->isVisible();
      text = label_widget != nullptr ? label_widget->text() : QString();
      field_name = field_of(dialog)->accessibleName();
      // A hidden label still has a geometry, so its place over the field is checked in both
      // passes.
      above = label_widget != nullptr && label_widget->geometry().bottom() < field_of(dialog)->geometry().top();
      give_answer(dialog, Answer::CancelButton);
    });
    char16_t buffer[16];
    EXPECT_EQ(text_prompt_show(nullptr, "New Profile", "", buffer, 16, label), -1);
    EXPECT_EQ(shown, !label.isEmpty()) << label.toStdString();
    EXPECT_EQ(text, label);
    EXPECT_TRUE(above);
    // Without a label, the field's accessible name is left unchecked.
    if (!label.isEmpty()) {
      EXPECT_EQ(field_name, label);
    }
  }
}

// No watcher is set here: a dialog that opened by mistake would block the call with nobody to
// answer it.
TEST(TextPromptArguments, NoBufferMeansNoDialog) {
  EXPECT_EQ(text_prompt_show(nullptr, "Set Topic", "", nullptr, 256), -1);
  // Capacity 0 has no room even for a terminator, so the first unit must keep its value.
  char16_t untouched[2] = {u'k', u'\0'};
  EXPECT_EQ(text_prompt_show(nullptr, "Set Topic", "", untouched, 0), -1);
  EXPECT_EQ(untouched[0], u'k');
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace

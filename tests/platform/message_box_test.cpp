/*
 * Answers modal dialogs from inside the test and checks what message_box() returns and shows. As
 * the call does not return until the dialog is answered, each test first hands when_modal_shows a
 * callback, and the callback then presses a key or clicks a button on the dialog. The
 * parameterised cases check the returned answer. The two plain tests copy the caption, text and
 * format into locals, to be compared once the dialog is gone.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "qt_test_support.h"

namespace {

enum class Reply { Click, Enter, Escape };

struct AnswerCase {
  const char* name;
  MessageButtons buttons;
  MessageAnswer default_answer;
  Reply reply;
  const char* button;  // clicked for Reply::Click
  MessageAnswer expected;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MessageBoxAnswer, ReturnsTheButtonChosen) {
  const AnswerCase& c = GetParam();
  // Must come before message_box(), which blocks. Capturing c by reference is fine because the
  // parameter outlives the call.
  when_modal_shows([&c](QWidget* modal) {
    switch (c.reply) {
      case Reply::Click:
        if (QAbstractButton* button = find_button(modal, c.button)) button->click();
        break;
      case Reply::Enter:
        QTest::keyClick(modal, Qt::Key_Return);
        break;
      case Reply::Escape:
        QTest::keyClick(modal, Qt::Key_Escape);
        break;
    }
  });
  EXPECT_EQ(message_box(nullptr, "Question?", "", MessageIcon::Question, c.buttons,
                        c.default_answer),
            c.expected);
}

// In the click and Escape cases the default differs from the expected answer, so returning the
// default by mistake fails. ClickYes, for instance, defaults to No and expects Yes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxAnswer,
    ::testing::Values(
        AnswerCase{"ClickYes", MessageButtons::YesNo, MessageAnswer::No, Reply::Click, "Yes",
                   MessageAnswer::Yes},
        AnswerCase{"ClickNo", MessageButtons::YesNoCancel, MessageAnswer::Yes, Reply::Click,
                   "No", MessageAnswer::No},
        AnswerCase{"ClickCancel", MessageButtons::YesNoCancel, MessageAnswer::Yes, Reply::Click,
                   "Cancel", MessageAnswer::Cancel},
        AnswerCase{"EnterTakesTheDefaultNo", MessageButtons::YesNo, MessageAnswer::No,
                   Reply::Enter, "", MessageAnswer::No},
        AnswerCase{"EnterTakesTheDefaultYes", MessageButtons::YesNoCancel, MessageAnswer::Yes,
                   Reply::Enter, "", MessageAnswer::Yes},
        AnswerCase{"EscapeCancels", MessageButtons::YesNoCancel, MessageAnswer::Yes,
                   Reply::Escape, "", MessageAnswer::Cancel},
        AnswerCase{"EscapeOnYesNoIsNo", MessageButtons::YesNo, MessageAnswer::Yes,
                   Reply::Escape, "", MessageAnswer::No},
        AnswerCase{"OkOnly", MessageButtons::Ok, MessageAnswer::Ok, Reply::Enter, "",
                   MessageAnswer::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

// The program sets no application display name (Qt would append it to every window title), so
// the caption comes from the program's name itself.
TEST(MessageBox, CaptionDefaultsToTheProgramNameAndTextStaysPlain) {
  const QString text = "<b>x</b> <img src=\"file:///etc/passwd\"> &amp;";
  QString title;
  QString shown_text;
  // Starts as the wrong value: if the modal is no QMessageBox, the PlainText check below fails.
  Qt::TextFormat format = Qt::RichText;
  bool raised_on_top = false;
  when_modal_shows([&](QWidget* modal) {
    title = modal->windowTitle();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != nullptr) {
      shown_text = box->text();
      format = box->textFormat();
    }
    // Has to be read while the dialog is still open, before the click on OK closes it.
    raised_on_top = QApplication::activeModalWidget() == modal;
    if (QAbstractButton* ok = find_button(modal, "OK")) ok->click();
  });
  EXPECT_EQ(message_box(nullptr, text, "", MessageIcon::Error, MessageButtons::Ok),
            MessageAnswer::Ok);
  EXPECT_EQ(title, QStringLiteral("Tarnwick"));
  EXPECT_EQ(shown_text, text);
  // text() gives the string back unchanged in either format, so this is the check that the markup
  // is not rendered.
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_TRUE(raised_on_top);
}

TEST(MessageBox, GivenCaptionIsUsed) {
  QString title;
  when_modal_shows([&](QWidget* modal) {
    title = modal->windowTitle();
    if (QAbstractButton* ok = find_button(modal, "OK")) ok->click();
  });
  message_box(nullptr, "x", "Profile Manager", MessageIcon::Information, MessageButtons::Ok);
  EXPECT_TRUE(title.startsWith("Profile Manager")) << title.toStdString();
}

}  // namespace

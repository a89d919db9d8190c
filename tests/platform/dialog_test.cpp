// Dialogs built from templates: places in dialog units, controls by id, the procedure's hooks.
#include "platform/dialog_builder.h"
#include "platform/dialog_columns.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what the dialog hands over; scrolling follows the bar like the preferences form.
class RecordingProcedure : public DialogProcedure {
public:
  // The count goes up before the hook runs. The hook is tested first because calling an empty
  // std::function throws, and several tests leave it unset.
  void init(TemplateDialog& dialog) override {
    ++inits;
    if (on_init) on_init(dialog);
  }
  // Each id is recorded before the dialog may end, so the list is complete when the run returns.
  // OK ends with 7, which cannot be mistaken for the 0 of Cancel or the -1 of an unknown template;
  // other ids leave the dialog open.
  void command(TemplateDialog& dialog, int id) override {
    commands.push_back(id);
    if (id == CMD_OK || id == CMD_CANCEL) dialog.end(id == CMD_OK ? 7 : 0);
  }
  // Counts the call, then leaves the ending to the base class. The Escape test relies on that: it
  // expects a result of 0 and no recorded command.
  void close(TemplateDialog& dialog) override {
    ++closes;
    DialogProcedure::close(dialog);
  }
  // Only records. The bar is not moved here, so it stays at its old position until a test calls
  // setScrollPosition itself.
  void verticalScroll(TemplateDialog&, int code, int pos) override {
    scrolls.emplace_back(code, pos);
  }

  int inits = 0;
  int closes = 0;
  std::vector<int> commands;
  std::vector<std::pair<int, int>> scrolls;
  std::function<void(TemplateDialog&)> on_init;
};

// The product is formed in whole numbers and divided by 4.0, so the fraction survives until
// lround. With an average width of 6, 7 units give 42 / 4.0 = 10.5 and so 11 pixels, where
// whole-number division would give 10.
int expected_x(int units, const QFontMetrics& m) {
  return static_cast<int>(std::lround(units * m.averageCharWidth() / 4.0));
}
// The same rounding against the font height and eight units. With a height of 13, 3 units give 39
// / 8.0 = 4.875 and so 5 pixels.
int expected_y(int units, const QFontMetrics& m) {
  return static_cast<int>(std::lround(units * m.height() / 8.0));
}

// The small odd values leave fractions for many fonts and so test the rounding, 0 must stay 0, and
// the large ones would show an error that grows with the distance.
TEST(DialogUnits, ConvertByTheFontsAverageWidthAndHeight) {
  const QFontMetrics metrics(QFont(QStringLiteral("MS Shell Dlg"), 8));
  for (int units : {0, 1, 3, 7, 50, 105, 365}) {
    EXPECT_EQ(dialog_units_to_pixels_x(units, metrics), expected_x(units, metrics)) << units;
    EXPECT_EQ(dialog_units_to_pixels_y(units, metrics), expected_y(units, metrics)) << units;
  }
  // Four units across are one average character, eight down one line.
  EXPECT_EQ(dialog_units_to_pixels_x(4, metrics), metrics.averageCharWidth());
  EXPECT_EQ(dialog_units_to_pixels_y(8, metrics), metrics.height());
}

// A label too narrow for its text widens its column: what starts at or right of the column's
// edge moves, what reaches across it grows, what ends before it stays.
TEST(LabelColumns, WidenWhereALabelLacksRoomAndMoveWhatFollows) {
  const QFontMetrics metrics(QFont(QStringLiteral("MS Shell Dlg"), 8));
  const char* text = "Delay Before Join";
  // With the height of a single line there is nowhere to wrap, so the width needed is at least
  // that of the whole text.
  const int one_line = label_width_needed(QString::fromUtf8(text), metrics.height(), metrics);
  ASSERT_GE(one_line, metrics.horizontalAdvance(QString::fromUtf8(text)));
  // Controls and rectangles pair up by index, so both lists must keep the same order and length.
  // The places in the controls are all zero; the geometry is in the pixel rectangles below.
  const std::vector<DialogControl> controls = {
      {ControlKind::Static, CONTROL_NO_ID, text, 0, 0, 0, 0, false, false, false, false},
      {ControlKind::Edit, 1, nullptr, 0, 0, 0, 0, false, false, false, false},
      {ControlKind::GroupBox, CONTROL_NO_ID, "Group", 0, 0, 0, 0, false, false, false, false},
      {ControlKind::Static, CONTROL_NO_ID, "a", 0, 0, 0, 0, false, false, false, false},
      {ControlKind::Edit, 2, nullptr, 0, 0, 0, 0, false, false, false, false},
  };
  // One line and four pixels to spare: too low for a second line of this font, so the long label
  // can only get its room by widening.
  const int lines = metrics.height() + 4;
  // The long label covers x 8 to 48, which makes 48 the edge that matters. The box at 55 starts
  // beyond it, the frame from 3 to 113 reaches across it, and the short label (to 28) and the last
  // box (30 to 40) end before it.
  std::vector<QRect> rects = {{8, 30, 40, lines},   {55, 30, 50, lines}, {3, 20, 110, 60},
                              {8, 60, 20, lines},   {30, 60, 10, lines}};
  // Changes the rectangles in place and returns the pixels added. Just one label lacks room here,
  // so the total equals that label's shortfall.
  const int widened = widen_label_columns(controls, rects, metrics);
  // The label has 40 pixels. If the text needed 95, the shortfall would be 55: the box would move
  // from 55 to 110 and the frame would grow from 110 to 165.
  const int shortfall = one_line - 40;
  EXPECT_EQ(widened, shortfall);
  EXPECT_EQ(rects[0], QRect(8, 30, one_line, lines));           // the label itself
  EXPECT_EQ(rects[1], QRect(55 + shortfall, 30, 50, lines));    // its box moves along
  EXPECT_EQ(rects[2], QRect(3, 20, 110 + shortfall, 60));       // the frame around both grows
  EXPECT_EQ(rects[3], QRect(8, 60, 20, lines));                 // a label that fits stays
  EXPECT_EQ(rects[4], QRect(30, 60, 10, lines));                // a box left of the edge stays
}

// A label with room for two lines wraps instead of widening, as long as the lines fit.
TEST(LabelColumns, ALabelWithRoomForTwoLinesWraps) {
  const QFontMetrics metrics(QFont(QStringLiteral("MS Shell Dlg"), 8));
  const QString text = QStringLiteral("Each profile runs in its own window.");
  // Two line spacings and two spare pixels leave room for a second line, so the text may be split.
  const int needed = label_width_needed(text, 2 * metrics.lineSpacing() + 2, metrics);
  EXPECT_LT(needed, metrics.horizontalAdvance(text));
  // Wrapping breaks between words, so the width may not fall below that of a single word.
  EXPECT_GE(needed, metrics.horizontalAdvance(QStringLiteral("profile")));
  // The same text with the height of one line needs its full width again, which shows that the
  // height decides.
  EXPECT_GE(label_width_needed(text, metrics.height(), metrics), metrics.horizontalAdvance(text));
}

// Builds the prompt without running it, so geometry, texts and flags are checked as the
// constructor leaves them.
TEST(PromptTemplate, ControlsLandAtTheirConvertedPlaces) {
  const DialogTemplate* form = resource_dialog(kPromptDialog);
  ASSERT_NE(form, nullptr);
  RecordingProcedure procedure;
  TemplateDialog dialog(*form, procedure, nullptr);
  // The metrics come from the dialog's own font, because that is the font its units are converted
  // with; metrics of another font would give other pixels.
  const QFontMetrics metrics(dialog.font());
  EXPECT_EQ(dialog.font().pointSize(), 8);
  for (const DialogControl& c : form->controls) {
    // Every entry of this template has to be reachable by its id. The assertion ends the test at a
    // missing one, before the null pointer is used.
    QWidget* widget = dialog.control(c.id);
    ASSERT_NE(widget, nullptr) << c.id;
    EXPECT_EQ(widget->geometry(), QRect(expected_x(c.x, metrics), expected_y(c.y, metrics),
                                        expected_x(c.cx, metrics), expected_y(c.cy, metrics)))
        << c.id;
  }
  ASSERT_NE(dialog.controlAs<QLineEdit>(PROMPT_TEXT_ID), nullptr);
  auto* ok = dialog.controlAs<QPushButton>(CMD_OK);
  auto* cancel = dialog.controlAs<QPushButton>(CMD_CANCEL);
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(ok->text(), "OK");
  // The default button is the one Enter presses in a Qt dialog, so only OK may carry the flag.
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_FALSE(cancel->isDefault());
  // isHidden() tells whether the control itself was hidden. isVisible() would be false for each
  // control here, since the dialog is never shown.
  EXPECT_TRUE(dialog.control(PROMPT_INPUT_PANEL_ID)->isHidden());
  EXPECT_TRUE(dialog.windowTitle().isEmpty());  // the caller sets the title
}

// One row of the table below. A null label means that the accessible name is not checked.
struct ControlCase {
  const char* description;
  int id;
  const char* class_name;  // the widget's Qt class
  const char* label;       // its accessible name, from the label on its row
};

class PreferencesControl : public testing::TestWithParam<ControlCase> {};

// The template is built anew for each row, so a failure names a single control and leaves the
// others to be tested.
TEST_P(PreferencesControl, ExistsWithItsKindAndLabel) {
  RecordingProcedure procedure;
  TemplateDialog dialog(*resource_dialog(kPreferencesDialog), procedure, nullptr);
  QWidget* widget = dialog.control(GetParam().id);
  ASSERT_NE(widget, nullptr);
  // inherits() accepts derived classes too, so a subclass of QLineEdit passes as one. For the
  // input panel, "QWidget" asks no more than that a widget exists.
  EXPECT_TRUE(widget->inherits(GetParam().class_name)) << widget->metaObject()->className();
  if (GetParam().label) {
    EXPECT_EQ(widget->accessibleName(), QString(GetParam().label));
  }
}

// The description becomes part of the test's name, where GoogleTest allows no spaces or
// punctuation; hence "LedNumber" beside the label "Led Number". The check boxes have no row label
// because they carry their own text.
INSTANTIATE_TEST_SUITE_P(
    Form, PreferencesControl,
    testing::ValuesIn(std::vector<ControlCase>{
        {"Profile", PREF_PROFILE_ID, "QLineEdit", "Profile"},
        {"Host", PREF_HOST_ID, "QLineEdit", "Host"}, {"Port", PREF_PORT_ID, "QLineEdit", "Port"},
        {"Pass", PREF_PASS_ID, "QLineEdit", "Pass"}, {"User", PREF_USER_ID, "QLineEdit", "User"},
        {"Name", PREF_NAME_ID, "QLineEdit", "Name"}, {"Nick", PREF_NICK_ID, "QLineEdit", "Nick"},
        {"Perform", PREF_PERFORM_ID, "QLineEdit", "Perform"},
        {"Channels", PREF_CHANNELS_ID, "QLineEdit", "Channels"},
        {"Delay", PREF_JOIN_DELAY_ID, "QLineEdit", "Delay Before Join"},
        {"ConnectOnStartup", PREF_CONNECT_ON_STARTUP_ID, "QCheckBox", nullptr},
        {"Retries", PREF_RECONNECT_RETRIES_ID, "QLineEdit", "Reconnect Retries"},
        {"Part", PREF_PART_ID, "QLineEdit", "Part"}, {"Kick", PREF_KICK_ID, "QLineEdit", "Kick"},
        {"Quit", PREF_QUIT_ID, "QLineEdit", "Quit"},
        {"Encoding", PREF_ENCODING_ID, "QComboBox", "Encoding"},
        {"Bubble", PREF_BUBBLE_DURATION_ID, "QLineEdit", "Bubble Duration"},
        {"Sounds", PREF_SOUNDS_ID, "QCheckBox", nullptr},
        {"LedNumber", PREF_LED_NUMBER_ID, "QLineEdit", "Led Number"},
        {"LedInterval", PREF_LED_INTERVAL_ID, "QLineEdit", "Led Interval"},
        {"Stamps", PREF_STAMPS_ID, "QComboBox", "Time Stamps"},
        {"CallerKind", PREF_CALLER_KIND_ID, "QLineEdit", nullptr},
        {"InputPanel", PREF_INPUT_PANEL_ID, "QWidget", nullptr}}),
    [](const auto& info) { return std::string(info.param.description); });

class PreferencesForm : public testing::Test {
protected:
  // Declared before the dialog, which works with it by reference: members are built in this order
  // and destroyed in reverse, so the procedure outlives the dialog.
  RecordingProcedure procedure;
  TemplateDialog dialog{*resource_dialog(kPreferencesDialog), procedure, nullptr};
};

TEST_F(PreferencesForm, HiddenDisabledAndMaskedFields) {
  EXPECT_TRUE(dialog.control(PREF_CALLER_KIND_ID)->isHidden());
  EXPECT_TRUE(dialog.control(PREF_INPUT_PANEL_ID)->isHidden());
  EXPECT_FALSE(dialog.control(PREF_HOST_ID)->isHidden());
  EXPECT_FALSE(dialog.control(PREF_PROFILE_ID)->isEnabled());
  EXPECT_TRUE(dialog.control(PREF_HOST_ID)->isEnabled());
  EXPECT_EQ(dialog.controlAs<QLineEdit>(PREF_PASS_ID)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.controlAs<QLineEdit>(PREF_HOST_ID)->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(dialog.controlAs<QCheckBox>(PREF_CONNECT_ON_STARTUP_ID)->text(), "Connect on Startup");
  EXPECT_EQ(dialog.controlAs<QCheckBox>(PREF_SOUNDS_ID)->text(), "Sounds");
}

TEST_F(PreferencesForm, NumberBoxesTakeTypedDigitsOnly) {
  dialog.show();
  auto* port = dialog.controlAs<QLineEdit>(PREF_PORT_ID);
  EXPECT_TRUE(port->alignment() & Qt::AlignRight);
  // The letter, the sign and the space are dropped one by one while the digits around them stay:
  // 6, 6, 6, 7.
  QTest::keyClicks(port, "66a6-7 ");
  EXPECT_EQ(port->text(), "6667");
  // Text the program sets stays editable, a default of -1 included.
  auto* led = dialog.controlAs<QLineEdit>(PREF_LED_NUMBER_ID);
  // Backspace leaves "-" and the 2 makes it "-2". The digit rule therefore has to apply to the key
  // typed and not to the whole text, or the box would refuse these edits.
  led->setText("-1");
  QTest::keyClick(led, Qt::Key_End);
  QTest::keyClick(led, Qt::Key_Backspace);
  QTest::keyClicks(led, "2");
  EXPECT_EQ(led->text(), "-2");
  // Bubble Duration is a plain box: a sign can be typed.
  auto* bubble = dialog.controlAs<QLineEdit>(PREF_BUBBLE_DURATION_ID);
  QTest::keyClicks(bubble, "-3");
  EXPECT_EQ(bubble->text(), "-3");
}

TEST_F(PreferencesForm, EncodingListKeepsLocalBeforeUtf8) {
  auto* encoding = dialog.controlAs<QComboBox>(PREF_ENCODING_ID);
  ASSERT_NE(encoding, nullptr);
  EXPECT_EQ(encoding->count(), 0);  // filling it is the dialog procedure's job
  // Added in the wrong order on purpose, so that the list itself has to sort them.
  encoding->addItem("UTF-8");
  encoding->addItem("Local");
  ASSERT_EQ(encoding->count(), 2);
  EXPECT_EQ(encoding->itemText(0), "Local");
  EXPECT_EQ(encoding->itemText(1), "UTF-8");
  // By character code "local" would come after "UTF-8", as lower case follows upper case, and
  // would stand at index 2. Ignoring case, both spellings of Local come first and UTF-8 moves to
  // 2.
  encoding->addItem("local");  // case does not order
  EXPECT_EQ(encoding->itemText(2), "UTF-8");
}

TEST_F(PreferencesForm, LabelsAndCaptionsArePlainText) {
  const auto labels = dialog.findChildren<QLabel*>();
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(labels.isEmpty());
  QStringList texts;
  for (const QLabel* label : labels) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    texts << label->text();
    if (label->text() == "Host") {
      // The buddy ties the label to its field; Qt uses it for keyboard shortcuts and for
      // accessibility.
      EXPECT_EQ(label->buddy(), dialog.control(PREF_HOST_ID));
    }
  }
  for (const char* text : {"Profile", "Host", "Delay Before Join", "Led Interval"})
    EXPECT_TRUE(texts.contains(text)) << text;
  QStringList groups;
  for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    EXPECT_TRUE(group->alignment() & Qt::AlignHCenter);
    groups << group->title();
  }
  // The comparison minds the order, so the groups must also be found in this sequence, which
  // follows the order of the dialog's children.
  EXPECT_EQ(groups, QStringList({"Server", "Client", "Auto-Join", "Connection", "Messages",
                                 "Miscellaneous"}));
}

TEST_F(PreferencesForm, ScrollBarReportsAndTheProcedureMovesTheForm) {
  // The range starts at 1, not 0, so 1 is the lowest position the bar can report.
  dialog.setScrollRange(1, 10);
  dialog.setScrollPosition(1);
  QScrollBar* bar = dialog.findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Each action starts from 1 again, since the recorder never moves the bar: a line down reports
  // 2, a page up is held at the lower end and reports 1, and the jump to the end reports 10.
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  const std::vector<std::pair<int, int>> expected{
      {SCROLL_LINE_DOWN, 2}, {SCROLL_PAGE_UP, 1}, {SCROLL_BOTTOM, 10}};
  EXPECT_EQ(procedure.scrolls, expected);
  // The bar only moves when the procedure says so.
  EXPECT_EQ(dialog.scrollPosition(), 1);
  dialog.setScrollPosition(4);
  EXPECT_EQ(dialog.scrollPosition(), 4);

  QWidget* host = dialog.control(PREF_HOST_ID);
  const QPoint before = host->pos();
  dialog.scrollContent(-30);
  // A negative distance moves the content up: a field at y 100 ends at 70, with x unchanged. pos()
  // counts from the parent widget, so the field has to move within its parent.
  EXPECT_EQ(host->pos(), before - QPoint(0, 30));
  EXPECT_EQ(bar->parentWidget(), &dialog);  // the bar stays put
}

TEST_F(PreferencesForm, ScreenReadersHearTheLabelOfEachField) {
  dialog.show();
  for (auto [id, name] : {std::pair{PREF_HOST_ID, "Host"}, std::pair{PREF_ENCODING_ID, "Encoding"},
                          std::pair{PREF_LED_INTERVAL_ID, "Led Interval"}}) {
    // Asks through the accessibility interface, as a screen reader does, rather than reading the
    // property back. This also covers the combo box.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dialog.control(id));
    ASSERT_NE(field, nullptr) << id;
    EXPECT_EQ(field->text(QAccessible::Name), QString(name)) << id;
  }
}

TEST(TemplateDialogSize, FullScreenFormFillsItsParentWindow) {
  // Declared first so that it is destroyed last. A Qt parent deletes the children it still has,
  // which must not happen to dialogs on the stack.
  QWidget parent;
  parent.resize(240, 320);
  RecordingProcedure procedure;
  TemplateDialog form(*resource_dialog(kPreferencesDialog), procedure, &parent);
  EXPECT_EQ(form.size(), QSize(240, 320));
  // A dialog that is not full screen keeps its template size.
  TemplateDialog prompt(*resource_dialog(kPromptDialog), procedure, &parent);
  // The template's 122 by 59 units are converted by the prompt itself, so the expected size
  // follows whichever font it got.
  EXPECT_EQ(prompt.size(), QSize(prompt.unitsToPixelsX(122), prompt.unitsToPixelsY(59)));
}

TEST(TemplateDialogRun, ButtonsSendTheirIdsAndEndTheRun) {
  RecordingProcedure procedure;
  procedure.on_init = [](TemplateDialog& dialog) {
    // The click has to wait until the dialog's event loop runs, because the run returns only once
    // the dialog has ended. A timer of 0 ms fires in that loop, and with the dialog as its context
    // it is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, [&dialog] {
      QTest::mouseClick(dialog.controlAs<QPushButton>(CMD_OK), Qt::LeftButton);
    });
  };
  // The 7 given to end() by the procedure comes back as the result of the run.
  EXPECT_EQ(run_template_dialog(kPromptDialog, procedure, nullptr), 7);
  EXPECT_EQ(procedure.inits, 1);
  EXPECT_EQ(procedure.commands, std::vector<int>{CMD_OK});
}

TEST(TemplateDialogRun, EscapeClosesThroughTheProcedure) {
  RecordingProcedure procedure;
  procedure.on_init = [](TemplateDialog& dialog) {
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  };
  EXPECT_EQ(run_template_dialog(kPromptDialog, procedure, nullptr), 0);
  // Escape arrives at the close hook and not as a Cancel command, so the 0 comes from the base
  // class's close().
  EXPECT_EQ(procedure.closes, 1);
  EXPECT_TRUE(procedure.commands.empty());
}

TEST(TemplateDialogRun, TitleBarOkOfTheAboutBoxSendsCommandOne) {
  RecordingProcedure procedure;
  procedure.on_init = [](TemplateDialog& dialog) {
    // Checked inside the hook, so the template's title must already be set when init is called.
    EXPECT_EQ(dialog.windowTitle(), "About Tarnwick");
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
  };
  // Closing this dialog's window counts as OK: the command hook ends the run with 7 and the close
  // hook stays silent, unlike Escape in the prompt.
  EXPECT_EQ(run_template_dialog(kAboutDialog, procedure, nullptr), 7);
  EXPECT_EQ(procedure.commands, std::vector<int>{CMD_OK});
  EXPECT_EQ(procedure.closes, 0);
}

TEST(TemplateDialogRun, UnknownTemplateGivesMinusOne) {
  RecordingProcedure procedure;
  // No dialog is built for an id without a template, so the procedure is never called. The -1
  // differs from both results the recorder can give.
  EXPECT_EQ(run_template_dialog(499, procedure, nullptr), -1);
  EXPECT_EQ(procedure.inits, 0);
}

}  // namespace

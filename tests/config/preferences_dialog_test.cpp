// The preferences dialog over template 403 in a temporary program folder, driven through its
// real widgets: what it shows, the checks on OK, what it writes, the running settings of a
// client, the scrolling.
// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "client/client_state.h"
#include "config/profile.h"
#include "config/preferences_form.h"
#include "config/profile_values.h"
#include "irc/irc.h"
#include "profile_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <climits>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/preferences_dialog.h"
#include "modal_watch.h"

namespace {

constexpr int kPreferencesId = 403;

QLineEdit* box(TemplateDialog* dialog, int id) { return dialog->controlAs<QLineEdit>(id); }
QString text(TemplateDialog* dialog, int id) { return box(dialog, id)->text(); }
bool ticked(TemplateDialog* dialog, int id) { return dialog->controlAs<QCheckBox>(id)->isChecked(); }
QComboBox* encoding_list(TemplateDialog* dialog) { return dialog->controlAs<QComboBox>(1030); }
void press(TemplateDialog* dialog, const char* key) { find_button(dialog, key)->click(); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class PreferencesDialog : public ProfileFolder {
 protected:
  void SetUp() override {
    ProfileFolder::SetUp();
    client_state_reset();
    ASSERT_EQ(profile_values_write(u"work.ini", &kProfileDefaults), 0);
    saved_before_ = read("work.ini");
  }

  // Opens the dialog for file and runs act on it once it is up; the dialog's result.
  int run(const QString& kind, const QString& file, std::function<void(TemplateDialog*)> act) {
    watch_template_dialog(kPreferencesId, std::move(act));
    return preferences_dialog_show(nullptr, kind, file);
  }

  std::string saved_before_;
};

TEST_F(PreferencesDialog, NewProfileShowsEveryDefault) {
  struct Shown {
    int id;
    const char* text;
  };
  const Shown expected[] = {
      {1000, "work.ini"}, {1001, "irc.libera.chat"}, {1002, "6667"},  {1003, ""},
      {1004, "user"},     {1005, "Real Name"},       {1006, "change_me"}, {1007, ""},
      {1008, "#tarnwick"}, {1009, "5000"},           {1010, "5"},     {1011, ""},
      {1012, ""},         {1013, "Tarnwick IRC client"}, {1014, "0"}, {1015, "-1"},
      {1016, "500"},      {999, "manager"},
  };
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    for (const Shown& shown : expected) EXPECT_EQ(text(dialog, shown.id), shown.text) << shown.id;
    EXPECT_TRUE(ticked(dialog, 1028)) << "Connect on Startup";
    EXPECT_FALSE(ticked(dialog, 1029)) << "Sounds";
    QComboBox* encoding = encoding_list(dialog);
    ASSERT_EQ(encoding->count(), 2);
    EXPECT_EQ(encoding->itemText(0), "Local");
    EXPECT_EQ(encoding->itemText(1), "UTF-8");
    EXPECT_EQ(encoding->currentText(), "UTF-8");
    EXPECT_FALSE(encoding->geometry().intersects(box(dialog, 1014)->geometry()))
        << "the closed list leaves Bubble Duration uncovered";
    EXPECT_FALSE(box(dialog, 1000)->isEnabled()) << "the profile's name is shown, not edited";
    EXPECT_TRUE(box(dialog, 999)->isHidden());
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read("work.ini"), saved_before_);
}

struct Edit {
  int id;
  const char* text;
  bool typed;  // typed key by key; else set as a paste would
};

struct CheckCase {
  const char* name;
  std::vector<Edit> edits;
  const char* message;
  friend void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }
};

const CheckCase kCheckCases[] = {
    {"EmptyHost", {{1001, "", false}}, "Host is invalid."},
    {"EmptyHostAndPortReportsHostOnly", {{1001, "", false}, {1002, "", false}}, "Host is invalid."},
    {"EmptyPort", {{1002, "", false}}, "Port is invalid."},
    {"EmptyUser", {{1004, "", false}}, "User is invalid."},
    {"EmptyName", {{1005, "", false}}, "Name is invalid."},
    {"EmptyNick", {{1006, "", false}}, "Nick is invalid."},
    {"NegativeDelay", {{1009, "-1", false}}, "Auto-join Delay is invalid."},
    {"NegativeRetries", {{1010, "-2", false}}, "Reconnect Retries is invalid."},
    {"TypedNegativeBubble", {{1014, "-3", true}}, "Bubble Duration is invalid."},
    {"NegativeLedInterval", {{1016, "-500", false}}, "Led Interval is invalid."},
    {"EmptyNickBeforeNegativeBubble", {{1014, "-3", true}, {1006, "", false}}, "Nick is invalid."},
};

class PreferencesCheck : public PreferencesDialog, public testing::WithParamInterface<CheckCase> {};

TEST_P(PreferencesCheck, FirstFailingCheckIsReportedAndNothingIsSaved) {
  const CheckCase& c = GetParam();
  SeenBox seen;
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    for (const Edit& edit : c.edits) {
      box(dialog, edit.id)->clear();
      if (edit.typed)
        QTest::keyClicks(box(dialog, edit.id), edit.text);
      else
        box(dialog, edit.id)->setText(edit.text);
    }
    answer_box(&seen, "OK");
    press(dialog, "OK");
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    for (const Edit& edit : c.edits) EXPECT_EQ(text(dialog, edit.id), edit.text) << "input kept";
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.text, c.message);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.caption, QStringLiteral("Tarnwick")) << "no caption of its own";
  EXPECT_EQ(read("work.ini"), saved_before_);
}

INSTANTIATE_TEST_SUITE_P(Checks, PreferencesCheck, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST_F(PreferencesDialog, OkWritesTheCompleteProfileWithAnEmptyDelayAsZero) {
  write("work.ini", "; kept by hand\n[server]\nhost=irc.example.net\n[extra]\nkey=1\n");
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    box(dialog, 1009)->clear();
    box(dialog, 1006)->setText(QString::fromUtf8("ren\xC3\xA9"));
    box(dialog, 1007)->setText("MODE renee +i");
    dialog->controlAs<QCheckBox>(1029)->setChecked(true);
    encoding_list(dialog)->setCurrentIndex(0);
    box(dialog, 1015)->setText("2");
    press(dialog, "OK");
  });
  EXPECT_EQ(result, 1);
  const std::vector<std::string> expected = {
      "[server]", "pass=", "port=6667", "host=irc.example.net",
      "[client]", "perform=MODE renee +i", "nick=ren\xC3\xA9", "name=Real Name", "user=user",
      "[autojoin]", "delay=0", "channels=#tarnwick",
      "[connection]", "reconnect_retries=5", "connect_on_startup=1",
      "[messages]", "quit=Tarnwick IRC client", "kick=", "part=",
      "[miscellaneous]", "led_interval=500", "led_number=2", "sounds=1", "bubble=0", "encoding=0",
  };
  EXPECT_EQ(lines_of(read("work.ini")), expected);
}

TEST_F(PreferencesDialog, FailedSaveKeepsTheDialogOpenAndSilent) {
  ModalSentinel boxes(is_message_box);
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    std::filesystem::remove_all(program_folder_);  // nowhere left to write
    press(dialog, "OK");
    EXPECT_TRUE(dialog->isVisible());
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(boxes.seen().isEmpty()) << boxes.seen().join(" | ").toStdString();
}

TEST_F(PreferencesDialog, UnreadableProfileLeavesTheFormEmptyAndCannotBeSaved) {
  ModalSentinel boxes(is_message_box);
  const int result = run("manager", "missing.ini", [&](TemplateDialog* dialog) {
    for (int id : {999, 1000, 1001, 1002, 1006, 1009, 1013, 1016}) EXPECT_EQ(text(dialog, id), "") << id;
    EXPECT_EQ(encoding_list(dialog)->count(), 0);
    for (int id : {1001, 1002, 1004, 1005, 1006}) box(dialog, id)->setText("x");
    press(dialog, "OK");  // no file name to save to
    EXPECT_TRUE(dialog->isVisible());
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(boxes.seen().isEmpty());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(program_folder_))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"work.ini"}) << "nothing was written";
}

TEST_F(PreferencesDialog, ClosingIsCancelling) {
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    box(dialog, 1001)->setText("changed.example");
    dialog->close();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read("work.ini"), saved_before_);
}

// A client's dialog shows the settings in force and puts the new ones in force at once; the
// server part reaches the session only when the profile is loaded again at the next connect.
TEST_F(PreferencesDialog, ClientModeShowsAndReplacesTheRunningSettings) {
  ClientState& state = client_state();
  ASSERT_EQ(profile_settings_init(&state.settings, 0, 2, "p", "k", "running quit", CODE_PAGE_LOCAL,
                                  9, 1, 2, 300),
            0);
  std::strcpy(state.session.host, "running.example");
  const int result = run("client", "work.ini", [&](TemplateDialog* dialog) {
    EXPECT_EQ(text(dialog, 1001), "irc.libera.chat") << "server part from the file";
    EXPECT_EQ(text(dialog, 1013), "running quit");
    EXPECT_EQ(text(dialog, 1010), "2");
    EXPECT_EQ(text(dialog, 1014), "9");
    EXPECT_EQ(text(dialog, 1015), "2");
    EXPECT_EQ(text(dialog, 1016), "300");
    EXPECT_FALSE(ticked(dialog, 1028));
    EXPECT_TRUE(ticked(dialog, 1029));
    EXPECT_EQ(encoding_list(dialog)->currentText(), "Local");
    EXPECT_EQ(text(dialog, 999), "client");
    box(dialog, 1001)->setText("new.example");
    // Two bytes each in UTF-8: 255 bytes would end inside a character.
    box(dialog, 1013)->setText(QString(130, QChar(0xE9)));
    encoding_list(dialog)->setCurrentIndex(1);
    press(dialog, "OK");
  });
  EXPECT_EQ(result, 1);
  std::string quit_cut;
  for (int i = 0; i < 127; ++i) quit_cut += "\xC3\xA9";
  EXPECT_EQ(std::string(state.settings.quit), quit_cut) << "cut at a character, within 255 bytes";
  EXPECT_EQ(state.settings.code_page, CODE_PAGE_UTF8);
  EXPECT_EQ(state.settings.reconnect_retries, 2);
  EXPECT_EQ(state.settings.bubble, 9);
  EXPECT_STREQ(state.session.host, "running.example") << "the session waits for the next connect";

  irc_t next{};
  ProfileSettings reloaded{};
  ASSERT_EQ(profile_load(&next, &reloaded, u"work.ini"), 0);
  EXPECT_STREQ(next.host, "new.example");
  irc_destroy(&next);
}

TEST_F(PreferencesDialog, ManagerModeLeavesTheRunningSettingsAlone) {
  ClientState& state = client_state();
  ASSERT_EQ(profile_settings_init(&state.settings, 1, 1, "", "", "in force", 0, 0, 0, -1, 500), 0);
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    box(dialog, 1013)->setText("from the manager");
    press(dialog, "OK");
  });
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(state.settings.quit, "in force");
}

enum class Move { LineUp, LineDown, PageUp, PageDown, Top, Bottom, ThumbTo };

struct ScrollStep {
  Move move;
  int thumb = 0;
};

struct ScrollCase {
  const char* name;
  std::vector<ScrollStep> steps;
  int position;  // where the bar stands afterwards; the form moved (position - 1) steps up
  friend void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<ScrollStep> repeated(Move move, int times) { return std::vector<ScrollStep>(times, {move}); }

const ScrollCase kScrollCases[] = {
    {"DownTwelveTimesStopsAtTen", repeated(Move::LineDown, 12), 10},
    {"UpAtTheTopDoesNothing", {{Move::LineUp}, {Move::PageUp}}, 1},
    {"PageDownThreeThenUpOne", {{Move::PageDown}, {Move::PageDown}, {Move::PageDown}, {Move::LineUp}}, 3},
    {"BottomAndTopMoveOneStep", {{Move::Bottom}, {Move::Bottom}, {Move::Top}}, 2},
    {"ThumbToSeven", {{Move::ThumbTo, 7}}, 7},
    {"ThumbBackToTwo", {{Move::ThumbTo, 9}, {Move::ThumbTo, 2}}, 2},
};

class PreferencesScroll : public PreferencesDialog, public testing::WithParamInterface<ScrollCase> {};

void apply(QScrollBar* bar, const ScrollStep& step) {
  switch (step.move) {
    case Move::LineUp: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Move::LineDown: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Move::PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Move::PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Move::Top: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Move::Bottom: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case Move::ThumbTo:
      bar->setSliderDown(true);
      bar->setSliderPosition(step.thumb);
      bar->setSliderDown(false);
      break;
  }
}

TEST_P(PreferencesScroll, FormMovesInTenSteps) {
  const ScrollCase& c = GetParam();
  run("manager", "work.ini", [&](TemplateDialog* dialog) {
    QScrollBar* bar = dialog->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(dialog->scrollPosition(), 1);
    QWidget* host = box(dialog, 1001);
    const int top = host->y();
    for (const ScrollStep& step : c.steps) apply(bar, step);
    const int step = dialog->unitsToPixelsY(365) / 10;
    EXPECT_EQ(dialog->scrollPosition(), c.position);
    EXPECT_EQ(host->y(), top - (c.position - 1) * step);
    press(dialog, "Cancel");
  });
}

INSTANTIATE_TEST_SUITE_P(Scrolling, PreferencesScroll, testing::ValuesIn(kScrollCases),
                         [](const testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

struct NumberCase {
  const char* name;
  QString text;
  int number;
  friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }
};

const NumberCase kNumberCases[] = {
    {"Plain", "5000", 5000},
    {"BlanksAndSign", "  +42", 42},
    {"Negative", "-3", -3},
    {"TrailingTextIgnored", "12ms", 12},
    {"NoNumberIsZero", "abc", 0},
    {"EmptyIsZero", "", 0},
    {"LoneSignIsZero", "-", 0},
    {"TooLargeIsTheLargestInt", "99999999999999999999", INT_MAX},
    {"TooSmallIsTheSmallestInt", "-99999999999999999999", INT_MIN},
    {"DigitsPast255CharactersAreNotRead", QString(254, u' ') + "12", 1},
};

class PreferencesNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(PreferencesNumber, ReadsLikeTheForm) {
  EXPECT_EQ(preferences_parse_number(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PreferencesNumber, testing::ValuesIn(kNumberCases),
                         [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

}  // namespace

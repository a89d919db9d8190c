// The preferences dialog over its template in a temporary program folder, driven through its
// real widgets: what it shows, the checks on OK, what it writes, the running settings of a
// client, the scrolling.
// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "client/client_state.h"
#include "client/profile_session.h"
#include "config/profile.h"
#include "ui/preferences_form.h"
#include "config/profile_values.h"
#include "irc/irc.h"
#include "profile_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/preferences_dialog.h"
#include "modal_watch.h"
#include "scratch_mount.h"

namespace {

// These helpers reach a control of the open dialog by its resource id, or a button by its caption,
// and use the result unchecked, so the id or caption must exist in the template. Tests call them
// inside the function given to run, while the dialog is up; what outlives the dialog is checked
// after run returns.
QLineEdit* box(TemplateDialog* dialog, int id) { return dialog->controlAs<QLineEdit>(id); }
QString text(TemplateDialog* dialog, int id) { return box(dialog, id)->text(); }
bool ticked(TemplateDialog* dialog, int id) { return dialog->controlAs<QCheckBox>(id)->isChecked(); }
QComboBox* encoding_list(TemplateDialog* dialog) {
  return dialog->controlAs<QComboBox>(PREF_ENCODING_ID);
}
// click() runs the button's handlers before it returns. An OK that is refused therefore opens its
// message box inside this call, which is why answer_box has to be set up before press and why the
// dialog can be inspected straight after it.
void press(TemplateDialog* dialog, const char* key) { find_button(dialog, key)->click(); }

// Splits at line feeds and drops one carriage return before each, so files with either line ending
// compare equal. Blank lines are kept and a final line break adds no extra entry: "a\r\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Gives each test a program folder holding a default work.ini and a client state that has been
// reset. The client state is reached through a global accessor, so settings that one test puts in
// force would otherwise be seen by the next.
class PreferencesDialog : public ProfileFolder {
 public:
  void SetUp() override {
    // The base comes first because the profile written below goes into the folder it sets up.
    ProfileFolder::SetUp();
    client_state_reset();
    // An assertion that fails in SetUp keeps the test body from running, so no test works on a
    // profile that was not written.
    ASSERT_EQ(profile_values_write(u"work.ini", &kProfileDefaults), 0);
    // Taken as raw bytes, so a later comparison also notices a file that was rewritten with the
    // same values in another layout.
    saved_before_ = read("work.ini");
  }

  // Opens the dialog for file and runs act on it once it is up; the dialog's result.
  int run(const QString& kind, const QString& file, std::function<void(TemplateDialog*)> act) {
    // The watcher has to be in place before the dialog opens, because the show call returns only
    // once the dialog is closed. The watcher's timer fires in the dialog's own event loop and runs
    // act there, so act must end with the dialog closed, by OK, Cancel or close(). The tests
    // expect 1 after a successful save and 0 otherwise.
    watch_template_dialog(kPreferencesDialog, std::move(act));
    return preferences_dialog_show(nullptr, kind, file);
  }

  // The bytes of work.ini as SetUp left them, for tests that expect the file untouched. A test
  // that writes its own work.ini must take its own copy for that check.
  std::string saved_before_;
};

// Ties the form to kProfileDefaults: work.ini holds exactly those values here, so a changed
// default or a box wired to the wrong key shows up as a wrong text. Cancel at the end must leave
// the file's bytes alone.
TEST_F(PreferencesDialog, NewProfileShowsEveryDefault) {
  struct Shown {
    int id;
    const char* text;
  };
  const Shown expected[] = {
      {PREF_PROFILE_ID, "work.ini"},
      {PREF_HOST_ID, "irc.libera.chat"},
      {PREF_PORT_ID, "6667"},
      {PREF_PASS_ID, ""},
      {PREF_USER_ID, "user"},
      {PREF_NAME_ID, "Real Name"},
      {PREF_NICK_ID, "change_me"},
      {PREF_PERFORM_ID, ""},
      {PREF_CHANNELS_ID, "#tarnwick"},
      {PREF_JOIN_DELAY_ID, "5000"},
      {PREF_RECONNECT_RETRIES_ID, "5"},
      {PREF_PART_ID, ""},
      {PREF_KICK_ID, ""},
      {PREF_QUIT_ID, "Tarnwick IRC client"},
      {PREF_BUBBLE_DURATION_ID, "0"},
      {PREF_LED_NUMBER_ID, "-1"},
      {PREF_LED_INTERVAL_ID, "500"},
      {PREF_CALLER_KIND_ID, "manager"},
  };
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    for (const Shown& shown : expected) EXPECT_EQ(text(dialog, shown.id), shown.text) << shown.id;
    EXPECT_TRUE(ticked(dialog, PREF_CONNECT_ON_STARTUP_ID)) << "Connect on Startup";
    EXPECT_FALSE(ticked(dialog, PREF_SOUNDS_ID)) << "Sounds";
    QComboBox* encoding = encoding_list(dialog);
    ASSERT_EQ(encoding->count(), 2);
    EXPECT_EQ(encoding->itemText(0), "Local");
    EXPECT_EQ(encoding->itemText(1), "UTF-8");
    EXPECT_EQ(encoding->currentText(), "UTF-8");
    EXPECT_FALSE(encoding->geometry().intersects(box(dialog, PREF_BUBBLE_DURATION_ID)->geometry()))
        << "the closed list leaves Bubble Duration uncovered";
    EXPECT_FALSE(box(dialog, PREF_PROFILE_ID)->isEnabled())
        << "the profile's name is shown, not edited";
    // isHidden() asks whether this box itself was hidden. isVisible() would also be false because
    // of a hidden parent and so would prove less.
    EXPECT_TRUE(box(dialog, PREF_CALLER_KIND_ID)->isHidden());
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read("work.ini"), saved_before_);
}

// Loads values that differ from the defaults, changes three of them and checks both the changed
// and the unchanged ones in the saved file. TLS is on and the login ends as external, so the check
// against a password in the clear does not stop the OK.
TEST_F(PreferencesDialog, SecureConnectionSettingsAreShownAndStored) {
  write("work.ini",
        "[server]\nhost=irc.example.net\nport=6697\ntls=1\ntls_verify=0\ntls_fingerprint=AB:CD:01\n"
        "tls_cert=me.pem\nsasl=plain\nsasl_user=renee\nsasl_pass=s3cret\n[client]\nnick=renee\n");
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    EXPECT_TRUE(ticked(dialog, PREF_TLS_ID)) << "TLS";
    EXPECT_FALSE(ticked(dialog, PREF_TLS_VERIFY_ID)) << "Verify Certificate";
    EXPECT_EQ(text(dialog, PREF_TLS_FINGERPRINT_ID), "AB:CD:01");
    EXPECT_EQ(text(dialog, PREF_TLS_CERT_ID), "me.pem");
    auto* sasl = dialog->controlAs<QComboBox>(PREF_SASL_ID);
    ASSERT_NE(sasl, nullptr);
    ASSERT_EQ(sasl->count(), 3);
    EXPECT_EQ(sasl->currentText(), "plain");
    EXPECT_EQ(text(dialog, PREF_SASL_USER_ID), "renee");
    // Masking affects what is drawn, while text() still returns the real password. That is why the
    // echo mode and the text are checked separately.
    EXPECT_EQ(box(dialog, PREF_SASL_PASS_ID)->echoMode(), QLineEdit::Password)
        << "the SASL password is masked";
    EXPECT_EQ(text(dialog, PREF_SASL_PASS_ID), "s3cret");
    EXPECT_FALSE(sasl->geometry().intersects(box(dialog, PREF_SASL_USER_ID)->geometry())) << "the closed list leaves SASL User uncovered";
    dialog->controlAs<QCheckBox>(PREF_TLS_VERIFY_ID)->setChecked(true);
    // The list's order is none, plain, external, so index 2 must be saved as "sasl=external".
    sasl->setCurrentIndex(2);
    box(dialog, PREF_TLS_FINGERPRINT_ID)->setText("");
    press(dialog, "OK");
  });
  EXPECT_EQ(result, 1);
  // Whole lines are compared because a substring search would be too weak: "tls_fingerprint="
  // would also be found in the old "tls_fingerprint=AB:CD:01", and the cleared box would go
  // unproved.
  const std::vector<std::string> lines = lines_of(read("work.ini"));
  for (const char* line : {"tls=1", "tls_verify=1", "tls_fingerprint=", "tls_cert=me.pem", "sasl=external",
                           "sasl_user=renee", "sasl_pass=s3cret"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// One combination of host, TLS and SASL choice, and whether OK must refuse it. The index follows
// the order of the dialog's list, so a reordered list changes what these rows mean.
struct ClearLoginCase {
  const char* name;
  const char* host;
  bool tls;
  int sasl_index;  // none, plain, external
  bool refused;
  // GoogleTest finds this function by argument lookup and prints the case by its name instead of
  // dumping the bytes of the struct.
  friend void PrintTo(const ClearLoginCase& c, std::ostream* out) { *out << c.name; }
};

// The first row is the refused one, and the others each change one condition of it: a loopback
// host in the second and third, TLS in the fourth, the SASL kind in the fifth. Together they show
// that the refusal needs all three conditions at once.
const ClearLoginCase kClearLoginCases[] = {
    {"PlainWithoutTlsElsewhereRefused", "irc.example.net", false, 1, true},
    {"PlainWithoutTlsToALoopbackAddress", "127.0.0.1", false, 1, false},
    {"PlainWithoutTlsToLocalhost", "localhost", false, 1, false},
    {"PlainWithTls", "irc.example.net", true, 1, false},
    {"ExternalWithoutTls", "irc.example.net", false, 2, false},
};

// Adds the parameter to the fixture in a class of its own, so that the plain TEST_F tests of
// PreferencesDialog stay without one.
class PreferencesClearLogin : public PreferencesDialog, public testing::WithParamInterface<ClearLoginCase> {};

TEST_P(PreferencesClearLogin, PasswordInTheClearToAnotherMachineIsRefusedOnOk) {
  const ClearLoginCase& c = GetParam();
  // Starts with TLS on and no SASL, which is a valid profile, so the combination under test comes
  // from the edits below. This replaces the file from SetUp, hence the separate copy in before.
  write("work.ini", "[server]\nhost=irc.example.net\nport=6667\ntls=1\nsasl=none\n[client]\nnick=renee\n");
  const std::string before = read("work.ini");
  SeenBox seen;
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    box(dialog, PREF_HOST_ID)->setText(c.host);
    dialog->controlAs<QCheckBox>(PREF_TLS_ID)->setChecked(c.tls);
    dialog->controlAs<QComboBox>(PREF_SASL_ID)->setCurrentIndex(c.sasl_index);
    // Armed for refused cases alone, since a watcher that finds no box to answer records a failure
    // once its time is up.
    if (c.refused) answer_box(&seen, "OK");
    press(dialog, "OK");
    // An accepted OK has already closed the dialog, so nothing is left to inspect or cancel.
    if (!c.refused) return;
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(dialog->focusWidget(), dialog->control(PREF_TLS_ID)) << "TLS is the box to correct";
    press(dialog, "Cancel");
  });
  if (!c.refused) {
    EXPECT_EQ(result, 1);
    EXPECT_NE(read("work.ini").find(std::string("host=") + c.host), std::string::npos) << read("work.ini");
    return;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.text, "SASL PLAIN sends the password in the clear: turn TLS on");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(read("work.ini"), before);
}

INSTANTIATE_TEST_SUITE_P(Checks, PreferencesClearLogin, testing::ValuesIn(kClearLoginCases),
                         [](const testing::TestParamInfo<ClearLoginCase>& info) { return info.param.name; });

// One change to one box. Typing sends real key events through the box's input handling, while
// setText puts the whole text in at once, so both ways of getting a bad value in are covered.
struct Edit {
  int id;
  const char* text;
  bool typed;  // typed key by key; else set as a paste would
};

// Edits to make in the given order, and the full text of the single message that OK must then
// show.
struct CheckCase {
  const char* name;
  std::vector<Edit> edits;
  const char* message;
  friend void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }
};

constexpr char kPortRange[] = "Port is invalid: it must be a number from 1 to 65535.";
constexpr char kDelayRange[] =
    "Auto-join Delay is invalid: it must be a number from 0 to 600000 milliseconds.";
constexpr char kRetriesRange[] = "Reconnect Retries is invalid: it must be a number from 0 to 100.";
constexpr char kBubbleRange[] =
    "Bubble Duration is invalid: it must be a number from 0 to 3600 seconds.";
constexpr char kLedNumberRange[] = "Led Number is invalid: it must be a number from -1 to 255.";
constexpr char kLedIntervalRange[] =
    "Led Interval is invalid: it must be a number from 0 to 60000 milliseconds.";

// An empty required box gets the short message, a filled one outside its range gets the message
// with the limits. Empty boxes are reported before bad ranges, and the form decides the order, not
// the order of editing: the bubble is set to -3 before the nick is emptied, yet the nick is named;
// retries are set to 101 before the port, yet the port is named.
const CheckCase kCheckCases[] = {
    {"EmptyHost", {{PREF_HOST_ID, "", false}}, "Host is invalid."},
    {"EmptyHostAndPortReportsHostOnly", {{PREF_HOST_ID, "", false}, {PREF_PORT_ID, "", false}},
     "Host is invalid."},
    {"EmptyPort", {{PREF_PORT_ID, "", false}}, "Port is invalid."},
    {"EmptyUser", {{PREF_USER_ID, "", false}}, "User is invalid."},
    {"EmptyName", {{PREF_NAME_ID, "", false}}, "Name is invalid."},
    {"EmptyNick", {{PREF_NICK_ID, "", false}}, "Nick is invalid."},
    {"NegativeDelay", {{PREF_JOIN_DELAY_ID, "-1", false}}, kDelayRange},
    {"NegativeRetries", {{PREF_RECONNECT_RETRIES_ID, "-2", false}}, kRetriesRange},
    {"TypedNegativeBubble", {{PREF_BUBBLE_DURATION_ID, "-3", true}}, kBubbleRange},
    {"NegativeLedInterval", {{PREF_LED_INTERVAL_ID, "-500", false}}, kLedIntervalRange},
    {"EmptyNickBeforeNegativeBubble",
     {{PREF_BUBBLE_DURATION_ID, "-3", true}, {PREF_NICK_ID, "", false}},
     "Nick is invalid."},
    // Regression: 99999 was saved, and a count past the int range became 2147483647 unasked.
    {"PortAboveTheRange", {{PREF_PORT_ID, "99999", true}}, kPortRange},
    {"PortZero", {{PREF_PORT_ID, "0", false}}, kPortRange},
    {"PortServiceName", {{PREF_PORT_ID, "ircd", false}}, kPortRange},
    {"PortWithASign", {{PREF_PORT_ID, "+6697", false}}, kPortRange},
    {"RetriesPastTheIntRange", {{PREF_RECONNECT_RETRIES_ID, "999999999999", true}}, kRetriesRange},
    {"RetriesAboveTheRange", {{PREF_RECONNECT_RETRIES_ID, "101", false}}, kRetriesRange},
    {"DelayAboveTheRange", {{PREF_JOIN_DELAY_ID, "600001", false}}, kDelayRange},
    {"BubbleAboveTheRange", {{PREF_BUBBLE_DURATION_ID, "3601", false}}, kBubbleRange},
    {"LedNumberBelowNone", {{PREF_LED_NUMBER_ID, "-2", false}}, kLedNumberRange},
    {"LedNumberPastTheIntRange", {{PREF_LED_NUMBER_ID, "99999999999", false}}, kLedNumberRange},
    {"LedIntervalAboveTheRange", {{PREF_LED_INTERVAL_ID, "60001", false}}, kLedIntervalRange},
    {"PortBeforeRetries",
     {{PREF_RECONNECT_RETRIES_ID, "101", false}, {PREF_PORT_ID, "99999", false}}, kPortRange},
};

class PreferencesCheck : public PreferencesDialog, public testing::WithParamInterface<CheckCase> {};

// Makes the edits, presses OK and expects one message, the input still in place and the file
// unchanged. The dialog is cancelled at the end, so the result is 0.
TEST_P(PreferencesCheck, FirstFailingCheckIsReportedAndNothingIsSaved) {
  const CheckCase& c = GetParam();
  SeenBox seen;
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    for (const Edit& edit : c.edits) {
      // Typed keys are added to the text already there: without clearing, typing 99999 into the
      // default port 6667 would give 666799999 or the like instead of the value under test.
      box(dialog, edit.id)->clear();
      if (edit.typed)
        QTest::keyClicks(box(dialog, edit.id), edit.text);
      else
        box(dialog, edit.id)->setText(edit.text);
    }
    answer_box(&seen, "OK");
    press(dialog, "OK");
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    // A refused OK must not correct or reset the input: "99999" is still in the port box
    // afterwards, for the user to mend.
    for (const Edit& edit : c.edits) EXPECT_EQ(text(dialog, edit.id), edit.text) << "input kept";
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  // One message even where two edits are bad, since checking stops at the first failure.
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.text, c.message);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.caption, QStringLiteral("Tarnwick")) << "no caption of its own";
  EXPECT_EQ(read("work.ini"), saved_before_);
}

INSTANTIATE_TEST_SUITE_P(Checks, PreferencesCheck, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

struct RangeEndCase {
  const char* name;
  int id;
  const char* typed;
  const char* saved_line;
  friend void PrintTo(const RangeEndCase& c, std::ostream* out) { *out << c.name; }
};

// The accepted side of the limits whose refused side is in kCheckCases: 100 retries pass and 101
// fail, 3600 seconds pass and 3601 fail, LED -1 passes and -2 fails. A limit that is changed has
// to be changed in both tables and in the message.
const RangeEndCase kRangeEnds[] = {
    {"LowestPort", PREF_PORT_ID, "1", "port=1"},
    {"HighestPort", PREF_PORT_ID, "65535", "port=65535"},
    {"LongestDelay", PREF_JOIN_DELAY_ID, "600000", "delay=600000"},
    {"NoRetries", PREF_RECONNECT_RETRIES_ID, "0", "reconnect_retries=0"},
    {"MostRetries", PREF_RECONNECT_RETRIES_ID, "100", "reconnect_retries=100"},
    {"LongestBubble", PREF_BUBBLE_DURATION_ID, "3600", "bubble=3600"},
    {"NoLed", PREF_LED_NUMBER_ID, "-1", "led_number=-1"},
    {"HighestLed", PREF_LED_NUMBER_ID, "255", "led_number=255"},
    {"LongestLedInterval", PREF_LED_INTERVAL_ID, "60000", "led_interval=60000"},
};

class PreferencesRangeEnd : public PreferencesDialog,
                            public testing::WithParamInterface<RangeEndCase> {};

// Saves a value that lies exactly on a limit and looks for its complete line in the file, as a
// substring "port=1" would also be found in "port=10".
TEST_P(PreferencesRangeEnd, EachEndOfTheRangeIsSaved) {
  const RangeEndCase& c = GetParam();
  // The filter is needed because the preferences dialog is itself a modal QDialog: a sentinel
  // without it would close the dialog under test. It lives until the end of the test, so an
  // unexpected message box is closed and recorded instead of blocking the run.
  ModalSentinel no_box([](QDialog* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    box(dialog, c.id)->setText(c.typed);
    press(dialog, "OK");
    // If the value was refused, the sentinel has closed the box but the dialog is still up, and
    // run would not return until something closes it.
    if (dialog->isVisible()) press(dialog, "Cancel");  // refused: not to be left open
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(no_box.seen().isEmpty()) << no_box.seen().join(" | ").toStdString();
  const std::vector<std::string> lines = lines_of(read("work.ini"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), c.saved_line), lines.end()) << read("work.ini");
}

INSTANTIATE_TEST_SUITE_P(Ranges, PreferencesRangeEnd, testing::ValuesIn(kRangeEnds),
                         [](const testing::TestParamInfo<RangeEndCase>& info) { return info.param.name; });

// Every text a box accepts is written and read back byte for byte; a text the profile file
// cannot hold as it is (the reader ends a value at ';' and at a line break and drops blanks at
// its ends) or that is longer than the setting keeps is refused, naming the field and the reason.
struct TextField {
  int id;
  const char* label;
  // The limit counts bytes and not characters, so a text with accents reaches it with fewer
  // characters than plain ASCII does.
  std::size_t limit;  // UTF-8 bytes
  const char* section;
  const char* key;
};

// The boxes that take free text, with the place in the file where each is kept. The order matters
// in one place: round_trip_cases takes Perform by its index 6, so a row added before it moves that
// index.
const TextField kTextFields[] = {
    {PREF_HOST_ID, "Host", 255, "server", "host"},
    {PREF_PORT_ID, "Port", 255, "server", "port"},
    {PREF_PASS_ID, "Pass", 255, "server", "pass"},
    {PREF_USER_ID, "User", 255, "client", "user"},
    {PREF_NAME_ID, "Name", 255, "client", "name"},
    {PREF_NICK_ID, "Nick", 255, "client", "nick"},
    {PREF_PERFORM_ID, "Perform", 511, "client", "perform"},
    {PREF_CHANNELS_ID, "Channels", 511, "autojoin", "channels"},
    {PREF_PART_ID, "Part", 255, "messages", "part"},
    {PREF_KICK_ID, "Kick", 255, "messages", "kick"},
    {PREF_QUIT_ID, "Quit", 255, "messages", "quit"},
};

// A text for one box together with the expected outcome. An empty refusal means that the text must
// come back unchanged; otherwise it is the exact message. The name is a std::string because it is
// put together at run time.
struct RoundTripCase {
  std::string name;
  TextField field;
  QString text;
  int encoding;     // the list's index: 0 "Local", 1 "UTF-8"
  QString refusal;  // empty: the text is kept
  friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }
};

// Each 'é' takes two bytes in UTF-8. For 255 this gives one 'a' and 127 accents, for 256 it gives
// 128 accents: both are 128 characters long, so a check that counted characters could not tell the
// text that fits from the one that does not.
QString accents_of(std::size_t bytes) {  // an ASCII letter when bytes is odd, then 'é's
  return QString(bytes % 2, u'a') + QString(static_cast<qsizetype>(bytes / 2), QChar(0xE9));
}

// Builds the same 16 cases for each of the 11 fields and adds four for Perform, 180 in all.
// GoogleTest needs distinct names made of letters, digits and underscores, so a case name joins
// the field's label, the kind of text and, where both encodings are tried, the encoding.
std::vector<RoundTripCase> round_trip_cases() {
  std::vector<RoundTripCase> cases;
  const char* encodings[] = {"Local", "Utf8"};
  for (const TextField& field : kTextFields) {
    const QString label = field.label;
    const auto add = [&](const std::string& what, QString text, QString refusal, int encoding = 1) {
      // The port is text in the file but must hold a port number: a text that could be kept is
      // refused by that check instead.
      if (refusal.isEmpty() && field.id == PREF_PORT_ID) refusal = kPortRange;
      // The port's replacement above applies to texts without a refusal of their own. A port of
      // "se;cret" still expects the semicolon message, so the checks on the text come before the
      // check of the number.
      cases.push_back({std::string(field.label) + "_" + what, field, std::move(text), encoding,
                       std::move(refusal)});
    };
    // The characters '=', '#' and '[' mean something elsewhere in a profile file, but inside a
    // value they have to survive as ordinary text.
    add("InnerBlanksEqualsAndAccents", QString::fromUtf8("a b=c #caf\xC3\xA9 [x]"), {});
    add("Semicolon", "se;cret", label + " cannot hold a semicolon (;).");
    add("LeadingBlanks", "  bye", label + " cannot begin or end with a blank.");
    add("TrailingBlank", "bye ", label + " cannot begin or end with a blank.");
    // Written as it is, the second half would stand on a line of its own in the file and be read
    // as another host key.
    add("PastedLineBreak", "pw1\nhost=evil.example", label + " cannot hold a line break.");
    add("CarriageReturn", "a\rb", label + " cannot hold a line break.");
    add("Tab", "a\tb", label + " cannot hold control characters.");
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x034red"
    // would start with the character 0x34, which is a plain '4', and the control character would
    // be gone.
    add("ColourCode", "\x03" "4red", label + " cannot hold control characters.");
    // A control character above the ASCII range, which a check for codes below 0x20 would miss. It
    // is added as a QChar because the lone byte 0x85 is not valid UTF-8.
    add("C1Control", QString("a") + QChar(0x85) + "b", label + " cannot hold control characters.");
    // Half of a surrogate pair has no UTF-8 form, so it could not be read back as it was typed.
    add("LoneSurrogate", QString("a") + QChar(0xD800), label + " holds a character that cannot be stored.");
    // The limits and the stored bytes are the same for both choices: the encoding setting does not
    // change how the profile itself is written, which is UTF-8 either way.
    for (int encoding : {0, 1}) {
      const std::string page = encodings[encoding];
      add("AccentsFillingTheLimit" + page, accents_of(field.limit), {}, encoding);
      add("AccentsOneByteOver" + page, accents_of(field.limit + 1),
          QStringLiteral("%1 is too long: it takes %2 bytes, at most %3 fit.")
              .arg(label).arg(field.limit + 1).arg(field.limit),
          encoding);
      // The emoji takes four bytes, so 251 letters and the emoji make exactly 255. A limit applied
      // by cutting too early would split the last character.
      add("EmojiEndingAtTheLimit" + page,
          QString(static_cast<qsizetype>(field.limit - 4), u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"),
          {}, encoding);
    }
  }
  const TextField& perform = kTextFields[6];
  // "PRIVMSG #caf" is 12 bytes, the accent 2 and " :hi," 5. With 490 letters and a final accent
  // that makes 19 + 490 + 2 = 511, which fits; one letter more makes 512, which does not.
  const QString start = QString::fromUtf8("PRIVMSG #caf\xC3\xA9 :hi,");  // 19 bytes
  cases.push_back({"Perform_IdentifyWithASemicolon", perform,
                   "PRIVMSG NickServ :IDENTIFY pw;x,JOIN #secret", 1,
                   "Perform cannot hold a semicolon (;)."});
  cases.push_back({"Perform_511BytesEndingInAnAccent", perform,
                   start + QString(490, u'a') + QChar(0xE9), 1, {}});
  cases.push_back({"Perform_512BytesEndingInAnAccent", perform,
                   start + QString(491, u'a') + QChar(0xE9), 1,
                   "Perform is too long: it takes 512 bytes, at most 511 fit."});
  // 505 letters and the 10 bytes of ",JOIN #xyz" make 515. The whole text is refused, so a command
  // list is not saved with its last command cut short.
  cases.push_back({"Perform_CommandsPastTheLimit", perform,
                   QString(505, u'a') + ",JOIN #xyz", 1,
                   "Perform is too long: it takes 515 bytes, at most 511 fit."});
  return cases;
}

class PreferencesRoundTrip : public PreferencesDialog,
                             public testing::WithParamInterface<RoundTripCase> {
 protected:
  // Reads the value back from the file with the profile loader instead of through the dialog, so
  // an error that the dialog makes both in writing and in reading cannot hide. The default
  // "<missing>" tells an absent key from an empty value. The value is copied into a string before
  // the store is destroyed. EXPECT is used because ASSERT cannot stand in a function that returns
  // a value.
  std::string stored(const TextField& field) {
    iniparser_t ini;
    EXPECT_EQ(iniparser_init(&ini), 0);
    EXPECT_EQ(profile_ini_load(&ini, u"work.ini"), 0);
    std::string value = iniparser_getstring(&ini, field.section, field.key, "<missing>");
    iniparser_destroy(&ini);
    return value;
  }
};

// Follows one of two paths by the case's refusal. A refused text must leave the dialog open, the
// box focused and in view, and the file untouched; an accepted one must be stored byte for byte
// and survive a second, unchanged save.
TEST_P(PreferencesRoundTrip, TextIsKeptExactlyOrRefusedWithItsReason) {
  const RoundTripCase& c = GetParam();
  SeenBox seen;
  bool focused = false;
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    encoding_list(dialog)->setCurrentIndex(c.encoding);
    box(dialog, c.field.id)->setText(c.text);
    if (!c.refusal.isEmpty()) answer_box(&seen, "OK");
    press(dialog, "OK");
    if (c.refusal.isEmpty()) return;
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(text(dialog, c.field.id), c.text) << "the input is kept for correction";
    // Noted while the dialog is still open, since the focus can no longer be asked for once it has
    // closed.
    focused = dialog->focusWidget() == box(dialog, c.field.id);
    // geometry() is given in the parent's coordinates, and the parent's rect() starts at 0,0 in
    // the same coordinates. The box lies within it only if the form was scrolled far enough to
    // show all of it.
    const QRect shown = box(dialog, c.field.id)->geometry();
    EXPECT_TRUE(box(dialog, c.field.id)->parentWidget()->rect().contains(shown)) << "scrolled into view";
    press(dialog, "Cancel");
  });
  if (!c.refusal.isEmpty()) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, c.refusal);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(focused) << "the refused box has the focus";
    EXPECT_EQ(read("work.ini"), saved_before_) << "nothing written";
    return;
  }
  // Stops here on failure, because the checks below need a file that was really saved.
  ASSERT_EQ(result, 1);
  const std::string bytes = c.text.toStdString();
  EXPECT_EQ(stored(c.field), bytes);
  // Edit and OK again, unchanged: the box shows the text as typed and the file stays the same.
  const std::string saved = read("work.ini");
  EXPECT_EQ(run("manager", "work.ini", [&](TemplateDialog* dialog) {
              EXPECT_EQ(text(dialog, c.field.id), c.text);
              press(dialog, "OK");
            }),
            1);
  EXPECT_EQ(read("work.ini"), saved);
}

INSTANTIATE_TEST_SUITE_P(Texts, PreferencesRoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST_F(PreferencesDialog, OkWritesTheCompleteProfileWithAnEmptyDelayAsZero) {
  // The comment and the [extra] section are there to be lost: OK writes the profile's own keys and
  // nothing else. Keys absent here, such as the port, come out with their defaults.
  write("work.ini", "; kept by hand\n[server]\nhost=irc.example.net\n[extra]\nkey=1\n");
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    // An empty delay is accepted, unlike an empty port, and is saved as 0 and not as the default
    // 5000.
    box(dialog, PREF_JOIN_DELAY_ID)->clear();
    box(dialog, PREF_NICK_ID)->setText(QString::fromUtf8("ren\xC3\xA9"));
    box(dialog, PREF_PERFORM_ID)->setText("MODE renee +i");
    dialog->controlAs<QCheckBox>(PREF_SOUNDS_ID)->setChecked(true);
    encoding_list(dialog)->setCurrentIndex(0);
    box(dialog, PREF_LED_NUMBER_ID)->setText("2");
    press(dialog, "OK");
  });
  EXPECT_EQ(result, 1);
  // The complete file in the order it is written, sections and keys alike. A new or moved key in
  // the profile has to be entered here at its place.
  const std::vector<std::string> expected = {
      "[server]", "sasl_pass=", "sasl_user=", "sasl=none", "tls_cert=", "tls_fingerprint=", "tls_verify=1", "tls=0", "pass=", "port=6667",
      "host=irc.example.net",
      "[client]", "logging=0", "ignore=", "highlight=", "stamps=utc", "perform=MODE renee +i", "nick=ren\xC3\xA9", "name=Real Name", "user=user",
      "[autojoin]", "delay=0", "channels=#tarnwick",
      "[connection]", "reconnect_retries=5", "connect_on_startup=1",
      "[messages]", "quit=Tarnwick IRC client", "kick=", "part=",
      "[miscellaneous]", "led_interval=500", "led_number=2", "sounds=1", "bubble_text=0", "bubble=0", "encoding=0",
  };
  EXPECT_EQ(lines_of(read("work.ini")), expected);
}

// The stamps' clock: the list shows the file's word (UTC for none or an unknown one), and OK
// writes the one chosen.
TEST_F(PreferencesDialog, TimeStampsListShowsAndWritesTheClock) {
  // What the file says, what the list must show, what is picked and the line that must be saved.
  // The second row has no stamps key and still expects one after OK, as the complete profile is
  // written.
  struct Case {
    const char* file;
    const char* shown;
    const char* chosen;  // null: left as shown
    const char* written;
  };
  for (const Case& c : {Case{"[client]\nstamps=local\n", "Local", nullptr, "stamps=local\n"},
                        Case{"[client]\nnick=me\n", "UTC", nullptr, "stamps=utc\n"},
                        Case{"[client]\nstamps=odd\n", "UTC", "Local", "stamps=local\n"},
                        Case{"[client]\nstamps=local\n", "Local", "UTC", "stamps=utc\n"}}) {
    write("work.ini", c.file);
    EXPECT_EQ(run("manager", "work.ini", [&](TemplateDialog* dialog) {
                auto* list = dialog->controlAs<QComboBox>(PREF_STAMPS_ID);
                EXPECT_EQ(list->currentText(), c.shown) << c.file;
                if (c.chosen != nullptr) list->setCurrentText(c.chosen);
                press(dialog, "OK");
              }),
              1);
    EXPECT_NE(read("work.ini").find(c.written), std::string::npos) << c.file << read("work.ini");
  }
}

// Opened from the client, the list shows the clock in force, and OK puts the chosen one in force.
TEST_F(PreferencesDialog, FromTheClientTheStampsClockInForceIsShownAndReplaced) {
  write("work.ini", "[client]\nstamps=utc\n");
  // Set against the file's "utc" on purpose: "Local" in the list can then come only from the
  // running client.
  client_state().settings.local_stamps = 1;
  QString shown;
  EXPECT_EQ(run("client", "work.ini", [&](TemplateDialog* dialog) {
              auto* list = dialog->controlAs<QComboBox>(PREF_STAMPS_ID);
              shown = list->currentText();
              list->setCurrentText("UTC");
              press(dialog, "OK");
            }),
            1);
  EXPECT_EQ(shown, "Local");
  EXPECT_EQ(client_state().settings.local_stamps, 0);
  EXPECT_NE(read("work.ini").find("stamps=utc\n"), std::string::npos) << read("work.ini");
}

// Log Conversations shows the file's [client] logging (off without the key) and OK writes the
// box; from the client it also puts the choice in force.
TEST_F(PreferencesDialog, LogConversationsBoxShowsAndWritesTheLoggingKey) {
  struct Case {
    const char* kind;
    const char* file;
    bool shown;
    const char* written;  // after the box is toggled
  };
  for (const Case& c : {Case{"manager", "[client]\nnick=me\n", false, "logging=1\n"},
                        Case{"manager", "[client]\nlogging=1\n", true, "logging=0\n"},
                        Case{"client", "[client]\nlogging=0\n", false, "logging=1\n"}}) {
    write("work.ini", c.file);
    // The running setting is made to agree with the file, so the box must show the same state
    // whichever of the two the dialog reads.
    client_state().settings.logging = c.shown ? 1 : 0;
    // Starts as the opposite of the expected state, so the check after the dialog fails if the
    // function never got to read the box.
    bool shown = !c.shown;
    EXPECT_EQ(run(c.kind, "work.ini", [&](TemplateDialog* dialog) {
                auto* box = dialog->controlAs<QCheckBox>(PREF_LOGGING_ID);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), "Log Conversations");
                shown = box->isChecked();
                box->setChecked(!shown);
                press(dialog, "OK");
              }),
              1);
    EXPECT_EQ(shown, c.shown) << c.file;
    EXPECT_NE(read("work.ini").find(c.written), std::string::npos) << c.file << read("work.ini");
  }
  // The last row is the client's and began with logging at 0, so the 1 found here was put in force
  // by its OK.
  EXPECT_EQ(client_state().settings.logging, 1) << "the client's OK puts logging in force";
}

// The keys the form has no box for keep what the file says, from the manager and the client
// alike.
TEST_F(PreferencesDialog, OkKeepsTheKeysTheFormHasNoBoxFor) {
  // The manager's turn comes first and leaves the running settings alone, so the values checked
  // after the loop were put in force by the client's turn.
  for (const char* kind : {"manager", "client"}) {
    write("work.ini",
          "[client]\nhighlight=build, on call\nignore=bob *!*@spam.example\n[miscellaneous]\nbubble_text=1\n");
    EXPECT_EQ(run(kind, "work.ini", [&](TemplateDialog* dialog) { press(dialog, "OK"); }), 1) << kind;
    const std::vector<std::string> lines = lines_of(read("work.ini"));
    for (const char* kept : {"highlight=build, on call", "ignore=bob *!*@spam.example", "bubble_text=1"})
      EXPECT_NE(std::find(lines.begin(), lines.end(), kept), lines.end()) << kind << ": " << kept;
  }
  // The client's OK puts them in force too.
  EXPECT_STREQ(client_state().settings.highlight, "build, on call");
  EXPECT_STREQ(client_state().settings.ignore, "bob *!*@spam.example");
  EXPECT_EQ(client_state().settings.bubble_text, 1);
}

// OK in a dialog opened by kind for file, after edit, fails to save: the dialog stays open, says
// so once, and is then cancelled.
void expect_failed_save(PreferencesDialog& test, const QString& kind, const QString& file,
                        std::function<void(TemplateDialog*)> edit) {
  SeenBox error;
  const int result = test.run(kind, file, [&](TemplateDialog* dialog) {
    // The edit runs after the dialog has loaded the file, so a test can also use it to make the
    // save fail, for example by removing the folder. It runs before the watcher for the error box
    // is set up, so it should open no message box itself.
    edit(dialog);
    answer_box(&error, "OK");
    press(dialog, "OK");
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error.count, 1);
  // Names the file that was asked for, even when the form could not load it and its profile box is
  // empty.
  EXPECT_EQ(error.text, QStringLiteral("The profile could not be saved: %1 cannot be written.").arg(file));
  EXPECT_EQ(error.icon, QMessageBox::Critical);
}

TEST_F(PreferencesDialog, FailedSaveSaysSoAndKeepsTheDialogOpen) {
  expect_failed_save(*this, "manager", "work.ini", [&](TemplateDialog*) {
    // Removed only now, with the dialog already filled from the file, so loading succeeds and it
    // is the save that fails.
    std::filesystem::remove_all(program_folder_);  // nowhere left to write
  });
}

TEST_F(PreferencesDialog, UnreadableProfileLeavesTheFormEmptyAndCannotBeSaved) {
  expect_failed_save(*this, "manager", "missing.ini", [&](TemplateDialog* dialog) {
    for (int id : {PREF_CALLER_KIND_ID, PREF_PROFILE_ID, PREF_HOST_ID, PREF_PORT_ID, PREF_NICK_ID,
                   PREF_JOIN_DELAY_ID, PREF_QUIT_ID, PREF_LED_INTERVAL_ID})
      EXPECT_EQ(text(dialog, id), "") << id;
    EXPECT_EQ(encoding_list(dialog)->count(), 0);
    // Fills the boxes that must not be empty. Otherwise OK would stop at "Host is invalid." and
    // the save would not be tried.
    for (int id : {PREF_HOST_ID, PREF_USER_ID, PREF_NAME_ID, PREF_NICK_ID}) box(dialog, id)->setText("x");
    box(dialog, PREF_PORT_ID)->setText("6667");
  });  // no file name to save to
  std::vector<std::string> files;
  // Lists the whole folder, so a leftover temporary file would be noticed as well as a new
  // missing.ini.
  for (const auto& entry : std::filesystem::directory_iterator(program_folder_))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"work.ini"}) << "nothing was written";
}

// A failed save from a running client leaves the client with the settings of the file it has.
TEST_F(PreferencesDialog, FailedSaveFromTheClientKeepsTheRunningSettings) {
  ClientState& state = client_state();
  // The running quit text differs from the one in the file, so the check at the end can tell kept
  // settings from reloaded ones.
  ASSERT_EQ(profile_settings_init(&state.settings, 1, 5, "", "", "running quit", CODE_PAGE_UTF8,
                                  0, 0, -1, 500),
            0);
  // The file can still be read, so the dialog fills as usual, but its owner has taken away the
  // right to write. The save must respect that although the folder would allow the file to be
  // replaced.
  ASSERT_EQ(chmod(file("work.ini").c_str(), 0400), 0);  // the user keeps it as it is
  expect_failed_save(*this, "client", "work.ini", [&](TemplateDialog* dialog) {
    box(dialog, PREF_QUIT_ID)->setText("new quit");
    box(dialog, PREF_RECONNECT_RETRIES_ID)->setText("9");
  });
  // The new settings may take effect only after the file is saved. Were they applied first, the
  // client would now run with "new quit" and 9 retries while the file said otherwise.
  EXPECT_STREQ(state.settings.quit, "running quit");
  EXPECT_EQ(state.settings.reconnect_retries, 5);
  EXPECT_EQ(read("work.ini"), saved_before_);
}

// Where the file system itself refuses: a folder that is read-only for real, and a full disk.
TEST_F(PreferencesDialog, ReadOnlyFolderSaysTheProfileCannotBeWritten) {
  ReadOnlyFolder read_only(program_folder_);
  // Where such a folder cannot be set up, the test is skipped with the reason instead of failing
  // for something the dialog did not do.
  if (!read_only.ready()) GTEST_SKIP() << read_only.why_not();
  expect_failed_save(*this, "manager", "work.ini", [](TemplateDialog* dialog) {
    box(dialog, PREF_HOST_ID)->setText("changed.example");
  });
  EXPECT_EQ(read("work.ini"), saved_before_);
}

TEST_F(PreferencesDialog, FullDiskSaysTheProfileCannotBeWritten) {
  // The mount covers the program folder, so the work.ini from SetUp is out of sight. The profile
  // is therefore written again, and its bytes are read into before.
  ScratchMount disk(program_folder_, 16 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  ASSERT_EQ(profile_values_write(u"work.ini", &kProfileDefaults), 0);
  const std::string before = read("work.ini");
  {
    // Fills the disk in blocks of 1024 bytes until one does not fit. The flush after each block
    // makes the failure show at once instead of staying in the stream's buffer, and the inner
    // scope closes the file before the dialog tries to save.
    std::ofstream filler(file("filler"), std::ios::binary);
    const std::string block(1024, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  expect_failed_save(*this, "manager", "work.ini", [](TemplateDialog* dialog) {
    // 500 bytes are within Perform's limit of 511, so the text passes the checks, yet the file
    // grows and needs room that the disk does not have.
    box(dialog, PREF_PERFORM_ID)->setText(QString(500, u'p'));
  });
  // The old profile must still be whole: a save that emptied the file before finding the disk full
  // would fail here.
  EXPECT_EQ(read("work.ini"), before);
}

TEST_F(PreferencesDialog, ClosingIsCancelling) {
  const int result = run("manager", "work.ini", [&](TemplateDialog* dialog) {
    box(dialog, PREF_HOST_ID)->setText("changed.example");
    // Closing the window counts as Cancel, so the changed host is dropped without a question or a
    // save.
    dialog->close();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read("work.ini"), saved_before_);
}

// A client's dialog shows the settings in force and puts the new ones in force at once; the
// server part reaches the session only when the profile is loaded again at the next connect.
TEST_F(PreferencesDialog, ClientModeShowsAndReplacesTheRunningSettings) {
  ClientState& state = client_state();
  // These values differ from the defaults in work.ini, so each box checked below shows whether it
  // was filled from the client or from the file.
  ASSERT_EQ(profile_settings_init(&state.settings, 0, 2, "p", "k", "running quit", CODE_PAGE_LOCAL,
                                  9, 1, 2, 300),
            0);
  std::strcpy(state.session.host, "running.example");
  const int result = run("client", "work.ini", [&](TemplateDialog* dialog) {
    EXPECT_EQ(text(dialog, PREF_HOST_ID), "irc.libera.chat") << "server part from the file";
    EXPECT_EQ(text(dialog, PREF_QUIT_ID), "running quit");
    EXPECT_EQ(text(dialog, PREF_RECONNECT_RETRIES_ID), "2");
    EXPECT_EQ(text(dialog, PREF_BUBBLE_DURATION_ID), "9");
    EXPECT_EQ(text(dialog, PREF_LED_NUMBER_ID), "2");
    EXPECT_EQ(text(dialog, PREF_LED_INTERVAL_ID), "300");
    EXPECT_FALSE(ticked(dialog, PREF_CONNECT_ON_STARTUP_ID));
    EXPECT_TRUE(ticked(dialog, PREF_SOUNDS_ID));
    EXPECT_EQ(encoding_list(dialog)->currentText(), "Local");
    EXPECT_EQ(text(dialog, PREF_CALLER_KIND_ID), "client");
    box(dialog, PREF_HOST_ID)->setText("new.example");
    // Two bytes each in UTF-8: 254 of the 255 bytes the client keeps.
    box(dialog, PREF_QUIT_ID)->setText(QString(127, QChar(0xE9)));
    encoding_list(dialog)->setCurrentIndex(1);
    press(dialog, "OK");
  });
  EXPECT_EQ(result, 1);
  std::string quit_kept;
  for (int i = 0; i < 127; ++i) quit_kept += "\xC3\xA9";
  EXPECT_EQ(std::string(state.settings.quit), quit_kept) << "kept whole";
  EXPECT_EQ(state.settings.code_page, CODE_PAGE_UTF8);
  // Boxes that were not touched carry the running values through the save: 2 retries and a bubble
  // of 9, where the file had 5 and 0.
  EXPECT_EQ(state.settings.reconnect_retries, 2);
  EXPECT_EQ(state.settings.bubble, 9);
  EXPECT_STREQ(state.session.host, "running.example") << "the session waits for the next connect";

  // Loads the profile into a fresh session, as the next connect would, to show that the new host
  // did reach the file while the running session kept its own.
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
    box(dialog, PREF_QUIT_ID)->setText("from the manager");
    press(dialog, "OK");
  });
  EXPECT_EQ(result, 1);
  // A dialog opened from the manager writes the file and nothing more, even when a client state
  // exists in the same process.
  EXPECT_STREQ(state.settings.quit, "in force");
}

enum class Move { LineUp, LineDown, PageUp, PageDown, Top, Bottom, ThumbTo };

// One action on the scroll bar. The thumb position is used by ThumbTo and ignored by the other
// moves.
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

// The bar runs from 1 to 10 and stops at its ends: twelve steps down from 1 give 10. A page counts
// as one step, so three pages down and one line up give 1 + 3 - 1 = 3. Bottom and Top also move by
// one step instead of jumping: 1 + 2 - 1 = 2.
const ScrollCase kScrollCases[] = {
    {"DownTwelveTimesStopsAtTen", repeated(Move::LineDown, 12), 10},
    {"UpAtTheTopDoesNothing", {{Move::LineUp}, {Move::PageUp}}, 1},
    {"PageDownThreeThenUpOne", {{Move::PageDown}, {Move::PageDown}, {Move::PageDown}, {Move::LineUp}}, 3},
    {"BottomAndTopMoveOneStep", {{Move::Bottom}, {Move::Bottom}, {Move::Top}}, 2},
    {"ThumbToSeven", {{Move::ThumbTo, 7}}, 7},
    {"ThumbBackToTwo", {{Move::ThumbTo, 9}, {Move::ThumbTo, 2}}, 2},
};

class PreferencesScroll : public PreferencesDialog, public testing::WithParamInterface<ScrollCase> {};

// triggerAction takes the path of a user's click or key and emits the action signal, which setting
// the value directly would not do.
void apply(QScrollBar* bar, const ScrollStep& step) {
  switch (step.move) {
    case Move::LineUp: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Move::LineDown: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Move::PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Move::PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Move::Top: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Move::Bottom: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case Move::ThumbTo:
      // A drag is pressing, moving and letting go. The last call is needed so that the bar does
      // not stay in the dragged state for the next step.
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
    QWidget* host = box(dialog, PREF_HOST_ID);
    // Noted before the first move, because the expected position is measured from where the box
    // started.
    const int top = host->y();
    for (const ScrollStep& step : c.steps) apply(bar, step);
    // The step is cut to whole pixels first and multiplied afterwards, and the order matters. If
    // the height came to 954 pixels, a step would be 95, and position 3 would move the form up by
    // 2 * 95 = 190 pixels.
    const int step = dialog->unitsToPixelsY(477) / 10;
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

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and a number too large or too small becomes the nearest int. In the last row 254 blanks and "12"
// make 256 characters; the first 255 end after the '1', so the result is 1.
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

// Calls the parser directly, so it needs neither the profile folder nor a dialog.
class PreferencesNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(PreferencesNumber, ReadsLikeTheForm) {
  EXPECT_EQ(preferences_parse_number(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PreferencesNumber, testing::ValuesIn(kNumberCases),
                         [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

}  // namespace

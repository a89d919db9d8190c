/*
 * Drives alert_raise, led_flash and the rule that turns chat events into alerts, then looks at
 * what reached the outside: calls on a fake notification service, brightness files in a temporary
 * folder, and the LED timer id in the shared client state. Which window is in front decides
 * whether a bubble is sent, while the LED follows the profile's number and interval either way.
 * The LED is lit before alert_raise returns, but bubbles are sent later from the event loop, so
 * the tests wait for those. A test that expects a bubble registers its server and settles the
 * front window before raising the alert.
 */
#include "client/alerts.h"

#include "client/client_state.h"
#include "client/screens.h"
#include "client/session_model.h"
#include "fake_notification_server.h"
#include "platform/led.h"
#include "platform/notification.h"
#include "session_bus_main.h"
#include "silence_check.h"
#include "ui/chat_screens.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Only fills the window title in the client's state; the bubbles are expected to carry their own
// summary and the application name, not this text.
constexpr char16_t title[] = u"Tarnwick - work";
const AlertBubbleText kBubble{QStringLiteral("bob in #c"), QString()};

// Cuts text that does not fit and always ends the field with a zero: with N = 4, "alert" gives
// count 3 and leaves "ale" plus the terminator. N is taken from the array itself, so a pointer
// cannot be passed by mistake.
template <size_t N> void copy_text(char16_t (&field)[N], std::u16string_view text)
{
  const size_t count = std::min(text.size(), N - 1);
  std::copy_n(text.data(), count, field);
  field[count] = 0;
}

// Gives an empty string when the file cannot be opened, so a missing brightness file matches
// neither "0" nor a lit value and fails the comparison.
std::string read_line(const fs::path& file)
{
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  return text;
}

// The client's state with a profile's alert settings, a client window, another window that can
// take the front, and LED class devices in a temporary folder: LED 0 "a-kbd", LED 1 "b-status".
class Alerts : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tarnwick-alerts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    add_led("a-kbd", "1");
    add_led("b-status", "255");
    // Read before the override below, because TearDown puts this value back for whatever runs next
    // in the process.
    previous_led_root_ = led_class_root();
    led_class_root_set(folder_ / "leds");

    // The reset comes before the title, sound path and profile are filled in; done later, it would
    // wipe them.
    client_state_reset();
    // The window's part of an alert is the screens'.
    client_screens_set(chat_screens());
    ClientState& state = client_state();
    copy_text(state.window_title, title);
    // No file is created at this path, so a profile with sounds on meets a missing alert.wav.
    const std::u16string sound = (folder_ / "alert.wav").u16string();
    copy_text(state.alert_sound_path, sound);
    // The starting profile: no sound, no LED (-1), a 500 ms interval and a bubble time of 0. A
    // test that needs more calls set_profile again.
    set_profile(0, -1, 500, 0);

    client_window_ = std::make_unique<QWidget>();
    other_window_ = std::make_unique<QWidget>();
    client_window_->show();
    other_window_->show();
  }

  void TearDown() override
  {
    // Has to come first: it needs the timer id and the lit LED still on record, and the temporary
    // LED folder still in place. A test may leave a 60-second flash running, which would otherwise
    // reach into the next test.
    led_flash_cancel();
    client_window_.reset();
    other_window_.reset();
    client_state_reset();
    // The root is put back before the folder goes, so the LED code is not left pointing at a
    // removed directory.
    led_class_root_set(previous_led_root_);
    fs::remove_all(folder_);
  }

  // led_interval is in milliseconds and bubble in seconds: 4 arrives at the service as a timeout
  // of 4000. A bubble of 0 does not turn bubbles off, as several tests below still expect one with
  // it. bubble_text is left as it was.
  void set_profile(int sounds, int led_number, int led_interval, int bubble)
  {
    ProfileSettings& settings = client_state().settings;
    settings.sounds = sounds;
    settings.led_number = led_number;
    settings.led_interval = led_interval;
    settings.bubble = bubble;
  }

  // Builds what the LED code reads and writes for one device. The maximum is the value expected
  // when lit, which is why the two LEDs get different ones, "1" and "255": a mix-up between them
  // shows in the number.
  void add_led(const std::string& name, const std::string& max_brightness)
  {
    const fs::path device = folder_ / "leds" / name;
    fs::create_directories(device);
    std::ofstream(device / "max_brightness") << max_brightness << '\n';
    std::ofstream(device / "brightness") << "0\n";
  }

  // The brightness as text, without its line break, so tests compare with "0", "1" or "255" and
  // can plant marker values of their own.
  std::string led(const std::string& name)
  {
    return read_line(folder_ / "leds" / name / "brightness");
  }

  // True once window is the active window.
  static bool bring_to_front(QWidget* window)
  {
    // activateWindow asks the window system, which may take its time or ignore it; setActiveWindow
    // tells Qt directly. The wait then covers either way, and its false on timeout is what callers
    // assert on.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
  }

  // Lets the window thread carry out what the alerts queued for it.
  static void settle() { QTest::qWait(50); }

  fs::path folder_;
  // The LED root in force before the test, held here from SetUp to TearDown.
  fs::path previous_led_root_;
  std::unique_ptr<QWidget> client_window_;
  std::unique_ptr<QWidget> other_window_;
};

QString bus_address()
{
  return QString::fromStdString(test_session_bus_address());
}

TEST_F(Alerts, WindowBehindSendsOneBubbleWithEveryValue)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  set_profile(0, -1, 500, 4);
  ASSERT_TRUE(bring_to_front(other_window_.get()));
  // The notifier outlives a single test, so an earlier one may have left an id behind. The first
  // bubble is compared with that id and not with 0.
  const uint32_t previous_bubble = session_notifier().last_id();

  alert_raise(client_window_.get(), kBubble);

  // The call arrives through the event loop, so the count is polled while events run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{1}; }));
  const NotifyCall& call = server.calls()[0];
  EXPECT_EQ(call.app_name, "Tarnwick");
  EXPECT_EQ(call.summary, "bob in #c");
  EXPECT_EQ(call.body, "");
  // The profile's 4 seconds in the milliseconds the notification service takes.
  EXPECT_EQ(call.expire_timeout, 4000);
  EXPECT_EQ(call.actions, (QStringList{"dismiss", "Dismiss"}));
  EXPECT_EQ(call.hints.value("suppress-sound"), QVariant(true));
  EXPECT_EQ(call.replaces_id, previous_bubble);

  // The next bubble replaces the one the service just showed.
  const uint32_t shown = server.calls()[0].returned_id;
  // The service's answer with the new id comes back after the call itself. Without this wait the
  // second alert could go out still carrying the previous id, and the last check would fail by
  // chance.
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_notifier().last_id() == shown; }));
  alert_raise(client_window_.get(), kBubble);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{2}; }));
  EXPECT_EQ(server.calls()[1].replaces_id, shown);
}

// An alert while the window is in front must send nothing; the alert after it, with the window
// behind, proves that the first one would have arrived by then.
TEST_F(Alerts, WindowInFrontSendsNoBubble)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  ASSERT_TRUE(bring_to_front(client_window_.get()));
  alert_raise(client_window_.get(), kBubble);
  // Whether the window is in front may be looked at only when the queued part runs. That part has
  // to run before the other window takes over, or the first alert would rightly send a bubble.
  settle();

  ASSERT_TRUE(bring_to_front(other_window_.get()));
  alert_raise(client_window_.get(), {QStringLiteral("second"), QString()});

  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{1}; }));
  // Gives a surplus call time to arrive; the wait above ends as soon as the first one is there.
  QTest::qWait(100);
  ASSERT_EQ(server.calls().size(), size_t{1});
  EXPECT_EQ(server.calls()[0].summary, "second");
}

// Dialogs of the client are windows of their own: the client window is then not in front.
TEST_F(Alerts, OwnDialogInFrontStillGetsABubble)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  // Its parent is the client window, yet it is a window of its own and becomes the active one in
  // its place.
  QWidget dialog(client_window_.get(), Qt::Dialog);
  dialog.show();
  ASSERT_TRUE(bring_to_front(&dialog));

  alert_raise(client_window_.get(), kBubble);

  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{1}; }));
}

// No fake server is created here, so the bubble has nobody to go to. The 60-second interval keeps
// the LED lit well past the 200 ms wait, and the silence check covers the time in which a failed
// call would be reported.
TEST_F(Alerts, NoNotificationServiceIsSilentAndTheLedStillFlashes)
{
  set_profile(0, 1, 60000, 0);
  ASSERT_TRUE(bring_to_front(other_window_.get()));
  SilenceCheck silence;

  alert_raise(client_window_.get(), kBubble);
  QTest::qWait(200);

  EXPECT_EQ(led("b-status"), "255");
  EXPECT_EQ(silence.said(), "");
}

// With the window in front, LED number -1 and sounds off, each kind of alert has its own reason to
// stay quiet; the checks go through bubble, timer, LEDs and output in turn.
TEST_F(Alerts, DefaultProfileInFrontRaisesNothing)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  ASSERT_TRUE(bring_to_front(client_window_.get()));
  SilenceCheck silence;

  alert_raise(client_window_.get(), kBubble);
  QTest::qWait(200);

  EXPECT_TRUE(server.calls().empty());
  EXPECT_EQ(client_state().led_timer, 0);
  EXPECT_EQ(led("a-kbd"), "0");
  EXPECT_EQ(led("b-status"), "0");
  EXPECT_EQ(silence.said(), "");
}

// The missing sound file must neither hold up the caller nor stop what follows it: the LED is read
// at once and the bubble is still awaited.
TEST_F(Alerts, SoundWithoutAlertWavIsSilentAndTheRestGoesOn)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  set_profile(1, 0, 60000, 0);
  ASSERT_TRUE(bring_to_front(other_window_.get()));
  SilenceCheck silence;

  const auto start = std::chrono::steady_clock::now();
  alert_raise(client_window_.get(), kBubble);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_LT(elapsed, 1s);
  EXPECT_EQ(led("a-kbd"), "1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == size_t{1}; }));
  EXPECT_EQ(silence.said(), "");
}

TEST_F(Alerts, LedIsLitForTheIntervalThenOff)
{
  set_profile(0, 1, 400, 0);
  ASSERT_TRUE(bring_to_front(client_window_.get()));

  // Taken before the alert, so the measured time includes the whole interval and the lower bound
  // below holds even when the machine is slow.
  const auto start = std::chrono::steady_clock::now();
  alert_raise(client_window_.get(), kBubble);
  // Read without running the event loop: the LED and the timer id must be set by the time
  // alert_raise returns.
  EXPECT_EQ(led("b-status"), "255");
  EXPECT_NE(client_state().led_timer, 0);
  EXPECT_EQ(led("a-kbd"), "0");

  ASSERT_TRUE(QTest::qWaitFor([&] { return led("b-status") == "0"; }));
  // The 50 ms below the profile's 400 leave room for a timer that fires slightly early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 350ms);
  EXPECT_EQ(client_state().led_timer, 0);
}

// A restarted interval would end 1500 ms after the first alert, an extended one later still.
TEST_F(Alerts, SecondAlertInsideTheIntervalNeitherRestartsNorExtendsIt)
{
  // The limit of 1400 ms at the end lies between the 1000 ms of an undisturbed interval and the
  // 1500 ms a restarted one would take.
  set_profile(0, 1, 1000, 0);
  ASSERT_TRUE(bring_to_front(client_window_.get()));

  const auto start = std::chrono::steady_clock::now();
  alert_raise(client_window_.get(), kBubble);
  const int first_timer = client_state().led_timer;
  QTest::qWait(500);
  alert_raise(client_window_.get(), kBubble);
  // The same id shows that the running timer was kept and not replaced by a new one.
  EXPECT_EQ(client_state().led_timer, first_timer);
  EXPECT_EQ(led("b-status"), "255");

  ASSERT_TRUE(QTest::qWaitFor([&] { return led("b-status") == "0"; }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
}

TEST_F(Alerts, AlertAfterTheIntervalLightsAgain)
{
  set_profile(0, 0, 100, 0);
  alert_raise(client_window_.get(), kBubble);
  // Waits for both signs of the end, since a timer id still on record would make the next alert
  // keep the old flash instead of lighting the LED again.
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return client_state().led_timer == 0 && led("a-kbd") == "0"; }));

  alert_raise(client_window_.get(), kBubble);
  EXPECT_EQ(led("a-kbd"), "1");
  EXPECT_NE(client_state().led_timer, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return led("a-kbd") == "0"; }));
}

// However short the interval, the timer's id is recorded before its routine clears it: a stale id
// would block every later flash.
TEST_F(Alerts, ZeroIntervalNeverLeavesAStaleTimer)
{
  set_profile(0, 1, 0, 0);
  for (int round = 0; round < 50; ++round) {
    // Calls the flash directly, leaving window and bubble out of it. Fifty rounds give the order
    // of timer and bookkeeping many chances to go wrong, and a stale id would stop a round at the
    // 2-second limit.
    led_flash();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return client_state().led_timer == 0 && led("b-status") == "0"; }, 2000))
        << "round " << round;
  }
}

TEST_F(Alerts, ShutdownWhileLitSwitchesOffAtOnce)
{
  set_profile(0, 1, 60000, 0);
  alert_raise(client_window_.get(), kBubble);
  ASSERT_EQ(led("b-status"), "255");

  // The checks that follow run no event loop, so the cancel itself has to write the 0 and clear
  // the timer id.
  led_flash_cancel();

  EXPECT_EQ(led("b-status"), "0");
  EXPECT_EQ(client_state().led_timer, 0);
  // A cancel is not final: a later flash lights the LED again, and TearDown switches that one off.
  led_flash();
  EXPECT_EQ(led("b-status"), "255");
}

TEST_F(Alerts, ShutdownWhileOffTouchesNothing)
{
  set_profile(0, 1, 60000, 0);
  // 9 is a value the LED code has no cause to write, so any write by the cancel, even of 0, would
  // show.
  std::ofstream(folder_ / "leds" / "b-status" / "brightness") << "9\n";
  led_flash_cancel();
  EXPECT_EQ(led("b-status"), "9");
}

TEST_F(Alerts, NegativeLedNumberTouchesNothing)
{
  // Uses -3 so that negative numbers in general mean no LED, not just the -1 of the starting
  // profile. The planted 7 would reveal a write to the first device.
  set_profile(0, -3, 500, 0);
  std::ofstream(folder_ / "leds" / "a-kbd" / "brightness") << "7\n";
  alert_raise(client_window_.get(), kBubble);
  settle();
  EXPECT_EQ(client_state().led_timer, 0);
  EXPECT_EQ(led("a-kbd"), "7");
  EXPECT_EQ(led("b-status"), "0");
}

// The LED switched off is the one that was lit, even when the profile names another meanwhile.
TEST_F(Alerts, LedChangedWhileLitSwitchesOffTheLitOne)
{
  set_profile(0, 0, 60000, 0);
  led_flash();
  ASSERT_EQ(led("a-kbd"), "1");
  // From here the profile names b-status while a-kbd is lit. A cancel that went by the profile
  // would turn the planted 9 into 0 and leave a-kbd at 1.
  client_state().settings.led_number = 1;
  std::ofstream(folder_ / "leds" / "b-status" / "brightness") << "9\n";

  led_flash_cancel();

  EXPECT_EQ(led("a-kbd"), "0");
  EXPECT_EQ(led("b-status"), "9");
}

// The window may be closed between the alert and the window thread's turn.
TEST_F(Alerts, WindowGoneBeforeItsTurnIsSafe)
{
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  set_profile(0, 1, 60000, 0);
  ASSERT_TRUE(bring_to_front(other_window_.get()));
  alert_raise(client_window_.get(), kBubble);
  // No events have run since the alert, so its queued window part is still waiting when the window
  // is destroyed. The wait below lets it run: it must notice the missing window and send nothing.
  client_window_.reset();
  QTest::qWait(200);
  EXPECT_TRUE(server.calls().empty());
}

// What the rule's bubble says for each event that alerts: who and where, and the message only
// with bubble_text, escaped for the service's markup; an event that names nobody sends nothing.
struct RuleBubbleCase {
  const char* description;
  EventKind kind;
  const char16_t* conversation;
  ConversationKind conversation_kind;
  const char16_t* text;
  std::uint8_t flags;
  int bubble_text;
  const char* summary;  // nullptr: no bubble
  // Not read when summary is nullptr, because the test returns before comparing it.
  const char* body;
};
// GoogleTest finds this by argument lookup and names a failing case by its description instead of
// dumping the struct's bytes.
void PrintTo(const RuleBubbleCase& c, std::ostream* out) { *out << c.description; }

// The markup case holds a literal "&amp;" to show that escaping does not spare text that looks
// escaped already: its ampersand becomes "&amp;" and the whole "&amp;amp;". Private messages alert
// with no flag set, notices and channel lines need EVENT_MENTIONS_ME, and EVENT_OWN silences even
// a private line.
const RuleBubbleCase kRuleBubbles[] = {
    {"ChannelMentionWithoutText", EventKind::Message, u"#c", ConversationKind::Channel,
     u"me: hi", EVENT_MENTIONS_ME, 0, "bob in #c", ""},
    {"ChannelMentionWithText", EventKind::Message, u"#c", ConversationKind::Channel,
     u"me: hi", EVENT_MENTIONS_ME, 1, "bob in #c", "me: hi"},
    {"MarkupEscaped", EventKind::Message, u"#c", ConversationKind::Channel,
     u"me <b>&amp;</b> \"q\" 'a'", EVENT_MENTIONS_ME, 1, "bob in #c",
     "me &lt;b&gt;&amp;amp;&lt;/b&gt; &quot;q&quot; &apos;a&apos;"},
    {"MarkupWithoutTextShowsNone", EventKind::Message, u"#c", ConversationKind::Channel,
     u"me <b>x</b>", EVENT_MENTIONS_ME, 0, "bob in #c", ""},
    {"FormattingRemoved", EventKind::Action, u"#c", ConversationKind::Channel,
     u"pokes \x02me\x02", EVENT_MENTIONS_ME, 1, "bob in #c", "pokes me"},
    {"PrivateAlwaysAlerts", EventKind::Message, u"bob", ConversationKind::Private, u"hello", 0, 0,
     "bob (private)", ""},
    {"PrivateWithText", EventKind::Message, u"bob", ConversationKind::Private, u"hello", 0, 1,
     "bob (private)", "hello"},
    {"NoticeNamingTheUser", EventKind::Notice, u".status", ConversationKind::Status, u"me?",
     EVENT_MENTIONS_ME, 0, "bob (private)", ""},
    {"ChannelLineNamingNobody", EventKind::Message, u"#c", ConversationKind::Channel,
     u"welcome home", 0, 1, nullptr, nullptr},
    {"PrivateNoticeNamingNobody", EventKind::Notice, u".status", ConversationKind::Status,
     u"hello", 0, 1, nullptr, nullptr},
    {"OwnPrivateEcho", EventKind::Message, u"bob", ConversationKind::Private, u"hello", EVENT_OWN,
     1, nullptr, nullptr},
};

// Alerts is already a test fixture, so only the parameter interface is added; TestWithParam would
// bring in a second testing::Test base.
class AlertRule : public Alerts, public ::testing::WithParamInterface<RuleBubbleCase> {};

TEST_P(AlertRule, BubbleSaysWhoAndWhereAndTheTextOnlyWhenAsked)
{
  const RuleBubbleCase& c = GetParam();
  FakeNotificationServer server(bus_address());
  ASSERT_TRUE(server.registered());
  ASSERT_TRUE(bring_to_front(other_window_.get()));
  client_state().settings.bubble_text = c.bubble_text;
  SessionModel model;
  // Attached before the event is applied, because the rule acts on what the model reports from
  // then on.
  alert_rule_attach(model, client_window_.get(), client_window_.get());
  const QString conversation = QString::fromUtf16(c.conversation);
  // The status conversation is the one not opened here; the channel or private one must exist
  // before an event is applied to it.
  if (c.conversation_kind != ConversationKind::Status) model.open(conversation, c.conversation_kind);
  const QString text = QString::fromUtf16(c.text);
  ChatEvent event;
  event.kind = c.kind;
  event.source = EventSource{u"bob", u"u", u"h", false};
  event.conversation = conversation;
  event.conversation_kind = c.conversation_kind;
  event.text = text;
  event.flags = c.flags;

  model.apply(event);
  // A later alert of a known summary shows that an earlier one would have arrived by then.
  alert_raise(client_window_.get(), {QStringLiteral("end"), QString()});

  // Looks at the last call and not at the count, since whether one or two calls come depends on
  // the case.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return !server.calls().empty() && server.calls().back().summary == "end";
  }));
  // One call means that just the closing "end" bubble came, so the event itself sent nothing.
  if (c.summary == nullptr) {
    EXPECT_EQ(server.calls().size(), size_t{1});
    return;
  }
  // Exactly two: the event's bubble first, then "end". Reading index 0 is right only because calls
  // are kept in the order they arrived.
  ASSERT_EQ(server.calls().size(), size_t{2});
  EXPECT_EQ(server.calls()[0].summary, QString::fromUtf8(c.summary));
  EXPECT_EQ(server.calls()[0].body, QString::fromUtf8(c.body));
}

// The descriptions become part of the test names, so a new row needs a unique one made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Events, AlertRule, ::testing::ValuesIn(kRuleBubbles),
                         [](const auto& info) { return std::string(info.param.description); });

} // namespace

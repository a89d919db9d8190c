// The connection flows against the scripted server: connect on start-up, failed connects, lost
// connections with and without retries, the question after a lost connection, the user's
// disconnect, a profile made invalid between connections, and the shutdown.
#include "client/connection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <thread>

#include "client/session_model.h"
#include "config/profile_folder.h"
#include "platform/line_edit.h"
#include "platform/soft_key_bar.h"
#include "ui/commands.h"
#include <QTest>
#include "platform/tab_control.h"
#include "loopback.h"
#include "qt_test_support.h"
#include "ui/client_widgets.h"
#include "session_fixture.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tarnwick::test::Script;

namespace {

// Records whether any modal box showed up (and closes it) for as long as it lives.
class ModalSpy {
 public:
  ModalSpy() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      seen = true;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
      modal->close();
    });
    poll_.start(10);
  }
  QString text;
  bool seen = false;

 private:
  QTimer poll_;
};

int quit_lines(const std::vector<std::string>& texts) {
  int quits = 0;
  for (const std::string& text : texts) quits += text.rfind("QUIT", 0) == 0 ? 1 : 0;
  return quits;
}

}  // namespace

class ConnectionTest : public SessionTest {};

struct StartupCase {
  const char* description;
  int connect_on_startup;
  bool online;
};

void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.description; }

class StartupTest : public SessionTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupTest, ConnectsByItselfOnlyWhenTheProfileSaysSo) {
  TestProfile profile;
  profile.connect_on_startup = GetParam().connect_on_startup;
  write_profile(profile);
  open_window();
  ASSERT_TRUE(window_->started());
  // Posted: the window exists before the connection starts.
  EXPECT_FALSE(connected());
  spin_for(300);
  EXPECT_EQ(connected(), GetParam().online);
  EXPECT_EQ(server_.connections(), GetParam().online ? 1 : 0);
  EXPECT_EQ(menu_bar_id(), GetParam().online ? kOnlineMenuBar : kOfflineMenuBar);
  EXPECT_EQ(lines_of(QStringLiteral(".status")),
            GetParam().online ? QStringList{QStringLiteral("CONNECTED")} : QStringList{});
}

const StartupCase kStartupCases[] = {
    {"OnStartup", 1, true},
    {"NotOnStartup", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Profiles, StartupTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ConnectionTest, UnreachableServerFailsOfflineWithTheCursorRestored) {
  // Held for the whole test: a port that was only free a moment ago may meanwhile be another
  // test's listener, which would then take this connect (and lose its own client to it).
  const tarnwick::test::RefusingPort refusing;
  TestProfile profile;
  profile.port = std::to_string(refusing.port);
  write_profile(profile);
  open_window();
  client_send_message(UM_CONNECT);
  EXPECT_FALSE(connected());
  const QStringList status = lines_of(QStringLiteral(".status"));
  ASSERT_EQ(status.size(), 2) << status.join(u'|').toStdString();
  EXPECT_EQ(without_stamp(status[0]), QStringLiteral("connection refused by 127.0.0.1:%1").arg(refusing.port));
  EXPECT_EQ(status[1], QStringLiteral("FAILED TO CONNECT")) << "on a new line without a stamp";
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

struct FailureCase {
  const char* description;
  std::string host;              // empty: 127.0.0.1
  tarnwick::test::Script script;  // what the scripted server does with the connection
  std::string server_keys;
  std::string reason;  // the line before "FAILED TO CONNECT"
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.description; }

class FailedConnectTest : public SessionTest, public ::testing::WithParamInterface<FailureCase> {};

// The reason comes from what the resolver, the socket and the server really did, once, in
// ".status" right before the failure.
TEST_P(FailedConnectTest, SaysWhyBeforeTheFailure) {
  const FailureCase& c = GetParam();
  // A server of its own: the fixture's welcomes its first connection.
  tarnwick::test::ScriptedServer server;
  server.add_script(c.script);
  TestProfile profile;
  if (!c.host.empty()) profile.host = c.host;
  profile.port = server.port_text();
  profile.server_keys = c.server_keys;
  write_profile(profile);
  open_window();
  client_send_message(UM_CONNECT);
  EXPECT_FALSE(connected());
  QStringList status;
  for (const QString& line : lines_of(u".status"_s)) status << without_stamp(line);
  EXPECT_EQ(status, (QStringList{QString::fromStdString(c.reason), u"FAILED TO CONNECT"_s})) << server.dump();
}

const FailureCase kFailureCases[] = {
    // The .invalid domain never resolves (RFC 2606).
    {"UnknownName", "badhost.invalid", {}, "", "no such host badhost.invalid"},
    {"TlsPortAnsweringInPlainText", "", {{"", {":irc.example NOTICE * :*** Looking up your hostname..."}}},
     "tls=1\n", "TLS port? the server answered in plain text"},
    {"TlsPortClosingDuringTheHandshake", "", {{"", {}, true}}, "tls=1\n",
     "TLS: handshake failed: connection closed during the handshake"},
    {"ClosedBeforeTheWelcome", "", {{"USER", {}, true}}, "", "the server closed the connection before its welcome"},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailedConnectTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ConnectionTest, ConnectWhileConnectedFailsAndStaysOnline) {
  write_profile({});
  open_window();
  connect_client();
  client_send_message(UM_CONNECT);
  EXPECT_TRUE(connected());
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_EQ(lines_of(QStringLiteral(".status")),
            (QStringList{QStringLiteral("CONNECTED"), QStringLiteral("FAILED TO CONNECT")}));
  EXPECT_EQ(menu_bar_id(), kOnlineMenuBar);
}

// The user's own Reconnect (closing ".status", then Yes) right after connecting is no failed
// attempt, whatever reconnect_retries says: the client connects again at once, without a pause.
class OwnReconnectTest : public SessionTest, public ::testing::WithParamInterface<int> {};

TEST_P(OwnReconnectTest, RightAfterConnectingReconnectsAtOnce) {
  TestProfile profile;
  profile.reconnect_retries = GetParam();
  connect_with(profile);
  answer_next_modal(u"Yes"_s);
  const auto asked = std::chrono::steady_clock::now();
  client_close_tab(window_.get(), 0);
  ASSERT_TRUE(spin_until([&] { return lines_of(u".status"_s).size() >= 3; }, 12000))
      << lines_of(u".status"_s).join(u'|').toStdString();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s) << "paused as after a failed attempt";
  EXPECT_EQ(lines_of(u".status"_s), (QStringList{u"CONNECTED"_s, u"DISCONNECTED"_s, u"CONNECTED"_s}));
  EXPECT_TRUE(connected());
  EXPECT_EQ(server_.connections(), 2) << server_.dump();
  EXPECT_EQ(quit_lines(server_.texts(1)), 1) << server_.dump();
}

INSTANTIATE_TEST_SUITE_P(Retries, OwnReconnectTest, ::testing::Values(0, 1, 3),
                         [](const auto& info) { return "Retries" + std::to_string(info.param); });

struct QuestionCase {
  const char* description;
  const char* answer;
  bool reconnects;
};

void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.description; }

class QuestionTest : public SessionTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(QuestionTest, LostConnectionWithoutRetriesAsksTheUser) {
  TestProfile profile;
  profile.reconnect_retries = 0;
  write_profile(profile);
  open_window();
  connect_client();
  QString asked;
  bool missing = false;
  answer_next_modal(QString::fromUtf8(GetParam().answer), &asked, &missing);
  server_.close_connection();
  ASSERT_TRUE(spin_until([&] { return !asked.isEmpty(); }));
  EXPECT_EQ(asked, QStringLiteral("Do you really want to reconnect?"));
  EXPECT_FALSE(missing);
  if (GetParam().reconnects) {
    ASSERT_TRUE(spin_until([&] { return connected(); }));
    EXPECT_EQ(server_.connections(), 2);
    EXPECT_EQ(menu_bar_id(), kOnlineMenuBar);
    EXPECT_EQ(lines_of(QStringLiteral(".status")),
              (QStringList{QStringLiteral("CONNECTED"), QStringLiteral("DISCONNECTED"),
                           QStringLiteral("CONNECTED")}));
  } else {
    spin_for(300);
    EXPECT_FALSE(connected());
    EXPECT_EQ(server_.connections(), 1);
    EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
    EXPECT_EQ(lines_of(QStringLiteral(".status")),
              (QStringList{QStringLiteral("CONNECTED"), QStringLiteral("DISCONNECTED")}));
  }
}

const QuestionCase kQuestionCases[] = {
    {"AnsweredNoStaysOffline", "No", false},
    {"AnsweredYesConnects", "Yes", true},
};

INSTANTIATE_TEST_SUITE_P(Answers, QuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ConnectionTest, UserDisconnectSendsQuitAndNeitherAsksNorReconnects) {
  TestProfile profile;
  profile.reconnect_retries = 0;  // a lost connection would ask
  write_profile(profile);
  open_window();
  connect_client();
  ModalSpy spy;
  client_send_message(UM_DISCONNECT);
  EXPECT_FALSE(connected());
  ASSERT_TRUE(server_.wait_for_close(1));
  EXPECT_EQ(server_.texts().back(), "QUIT :bye now");
  spin_for(500);
  EXPECT_FALSE(spy.seen) << spy.text.toStdString();
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_EQ(lines_of(QStringLiteral(".status")),
            (QStringList{QStringLiteral("CONNECTED"), QStringLiteral("DISCONNECTED")}));
}

TEST_F(ConnectionTest, DisconnectEmptiesEveryNickList) {
  write_profile({});
  open_window();
  connect_client();
  server_.send_line(":me!u@h JOIN :#c");
  server_.send_line(":srv 353 me = #c :@me a b");
  ASSERT_TRUE(sync_with_receive_thread());
  ASSERT_EQ(nicks_of(u"#c"_s).size(), 3);
  client_send_message(UM_DISCONNECT);
  EXPECT_TRUE(nicks_of(u"#c"_s).isEmpty());
  EXPECT_EQ(without_stamp(lines_of(u"#c"_s).back()), u"DISCONNECTED"_s);
}

struct InvalidProfileCase {
  const char* description;
  int message;
  QStringList status_lines;
};

void PrintTo(const InvalidProfileCase& c, std::ostream* out) { *out << c.description; }

class InvalidProfileTest : public SessionTest,
                           public ::testing::WithParamInterface<InvalidProfileCase> {};

TEST_P(InvalidProfileTest, SaysSoAndStaysOffline) {
  write_profile({});
  open_window();
  connect_client();
  if (GetParam().message == UM_CONNECT) client_send_message(UM_DISCONNECT);
  TestProfile broken;
  broken.host = "";
  write_profile(broken);
  QString shown;
  answer_next_modal(QStringLiteral("OK"), &shown);
  client_send_message(GetParam().message);
  EXPECT_EQ(shown, QStringLiteral("Config file is invalid."));
  EXPECT_FALSE(connected());
  EXPECT_EQ(menu_bar_id(), kOfflineMenuBar);
  EXPECT_EQ(lines_of(QStringLiteral(".status")), GetParam().status_lines);
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

const InvalidProfileCase kInvalidProfileCases[] = {
    {"AtConnect", UM_CONNECT, {u"CONNECTED"_s, u"DISCONNECTED"_s, u"FAILED TO CONNECT"_s}},
    {"AtReconnect", UM_RECONNECT, {u"CONNECTED"_s, u"DISCONNECTED"_s, u"FAILED TO RECONNECT"_s}},
};

INSTANTIATE_TEST_SUITE_P(Flows, InvalidProfileTest, ::testing::ValuesIn(kInvalidProfileCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ConnectionTest, ReconnectUsesTheProfileAsItIsNow) {
  write_profile({});
  open_window();
  connect_client();
  tarnwick::test::ScriptedServer second;
  second.add_script(tarnwick::test::welcome_script("other"));
  TestProfile changed;
  changed.port = second.port_text();
  changed.nick = "other";
  changed.channels = "#new";
  write_profile(changed);
  client_send_message(UM_RECONNECT);
  ASSERT_TRUE(connected());
  EXPECT_TRUE(second.wait_for_line("NICK other").has_value());
  EXPECT_TRUE(second.wait_for_line("JOIN :#new").has_value()) << second.dump();
  ASSERT_TRUE(server_.wait_for_close(1));
  EXPECT_EQ(quit_lines(server_.texts()), 1);
  close_window();
}

// Channels joined by hand come back after a reconnect, keys kept, beside the profile's own; one
// the server refuses says why in its own tab. A channel whose tab was closed stays left.
TEST_F(ConnectionTest, ReconnectRejoinsEveryChannelTheUserWasIn) {
  TestProfile profile;
  profile.channels = "#auto";
  write_profile(profile);
  open_window();
  connect_client();
  for (const char* typed : {"/join #owners sekrit", "/join #plain", "/join #closed"}) {
    client_widgets().input_line->setText(QString::fromLatin1(typed));
    QTest::keyClick(client_widgets().input_line, Qt::Key_Return);
  }
  ASSERT_TRUE(server_.wait_for_line("JOIN #owners sekrit").has_value()) << server_.dump();
  for (const char* channel : {"#auto", "#owners", "#plain", "#closed"})
    server_.send_line(std::string(":me!u@h JOIN :") + channel);
  ASSERT_TRUE(sync_with_receive_thread());
  client_close_tab(window_.get(), static_cast<int>(tab_names().indexOf(u"#closed"_s)));

  tarnwick::test::ScriptedServer second;
  second.add_script(tarnwick::test::welcome_script("me"));
  profile.port = second.port_text();
  write_profile(profile);
  client_send_message(UM_RECONNECT);
  ASSERT_TRUE(connected());
  // One JOIN for all of them: its keys pair with its channels by position, so the keyed go first.
  EXPECT_TRUE(second.wait_for_line("JOIN #owners,#auto,#plain sekrit").has_value()) << second.dump();
  second.send_line(":srv 475 me #owners :Cannot join channel (+k)");
  second.send_line(":srv 372 me :- after-refusal");
  ASSERT_TRUE(spin_until([&] { return text_of(u".status"_s).contains(u"after-refusal"_s); }));
  EXPECT_TRUE(text_of(u"#owners"_s).contains(u"Cannot join: Cannot join channel (+k)"_s));
  EXPECT_FALSE(text_of(u".status"_s).contains(u"Cannot join channel"_s));
  for (const std::string& line : second.texts())
    EXPECT_EQ(line.find("#closed"), std::string::npos) << line;
  close_window();
}

// Regression: with no folder for profiles the client said only "Config file is invalid.".
TEST_F(ConnectionTest, NoProfileFolderAtStartSaysWhy) {
  write_profile({});
  const std::filesystem::path not_a_folder = folder_ / "config";
  std::ofstream(not_a_folder) << "not a folder";
  const bool had_config_home = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  const QByteArray config_home = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(not_a_folder.string()));
  // Others may write the program's folder, so even root may not keep profiles there.
  std::filesystem::permissions(folder_ / "program", std::filesystem::perms::all,
                               std::filesystem::perm_options::replace);
  const bool refused = !profile_folder_decide();
  if (had_config_home) qputenv("XDG_CONFIG_HOME", config_home); else qunsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(refused);
  QString shown;
  answer_next_modal(QStringLiteral("OK"), &shown);
  open_window();
  profile_folder_set(u"");
  EXPECT_FALSE(window_->started());
  EXPECT_EQ(shown, QString::fromStdString("Config file is invalid.\n\nNo folder for profiles: " +
                                          not_a_folder.string() + " is not a folder."));
}

// A profile's entry may carry its key ("#k key"): it used to go out as "JOIN :#k key", a channel
// named with a blank, which every server refuses.
TEST_F(ConnectionTest, ProfileChannelsWithKeysJoinInOneLineKeyedFirst) {
  TestProfile profile;
  profile.channels = "#a, #k key,#open,#l  other";
  write_profile(profile);
  open_window();
  connect_client();
  ASSERT_TRUE(server_.wait_for_line("JOIN #k,#l,#a,#open key,other").has_value()) << server_.dump();
  for (const std::string& line : server_.texts())
    EXPECT_FALSE(line.starts_with("JOIN") && line != "JOIN #k,#l,#a,#open key,other") << line;
  close_window();
}

TEST_F(ConnectionTest, InvalidProfileAtStartEndsTheProgram) {
  TestProfile broken;
  broken.host = "";
  write_profile(broken);
  QString shown;
  answer_next_modal(QStringLiteral("OK"), &shown);
  open_window();
  EXPECT_FALSE(window_->started());
  EXPECT_EQ(shown, QStringLiteral("Config file is invalid."));
  EXPECT_EQ(quit_requests_, 1);
  EXPECT_EQ(client_widgets().menu_bar, nullptr);
  EXPECT_EQ(client_widgets().tab_control, nullptr);
  EXPECT_FALSE(client_state().receive_thread.joinable());
}

TEST_F(ConnectionTest, ShutdownWhileConnectedSendsQuitAndSwitchesTheLedOff) {
  TestProfile profile;
  profile.led_number = 0;
  profile.led_interval = 60000;
  write_profile(profile);
  open_window();
  connect_client();
  server_.send_line(":a!u@h PRIVMSG me :hello me");
  ASSERT_TRUE(sync_with_receive_thread());
  ASSERT_EQ(led_brightness(), "1");
  window_->close();
  EXPECT_EQ(quit_requests_, 1);
  ASSERT_TRUE(server_.wait_for_close(1));
  EXPECT_EQ(server_.texts().back(), "QUIT :bye now");
  EXPECT_EQ(led_brightness(), "0");
  EXPECT_FALSE(client_state().receive_thread.joinable());
  close_window();  // the destruction that follows a close finds nothing left to do
  EXPECT_EQ(quit_lines(server_.texts()), 1);
  EXPECT_EQ(quit_requests_, 2);
}

TEST_F(ConnectionTest, ShutdownWhileTheReceiveThreadWaitsForTheWindowThreadDoesNotHang) {
  write_profile({});
  open_window();
  connect_client();
  // Each line opens a tab: the receive thread is soon parked in a call to the window thread,
  // which does not serve it until the shutdown.
  for (int i = 0; i < 50; ++i) server_.send_line(":a" + std::to_string(i) + "!u@h PRIVMSG me :hi");
  std::this_thread::sleep_for(200ms);
  const auto started = std::chrono::steady_clock::now();
  close_window();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_TRUE(server_.wait_for_close(1));
  EXPECT_EQ(quit_lines(server_.texts()), 1);
}

// The number N of the last "a: line N" among lines, or -1.
int last_line_number(const QStringList& lines) {
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    const QString line = without_stamp(lines[i]);
    if (line.startsWith(u"a: line "_s)) return line.mid(8).toInt();
  }
  return -1;
}

// A connected client in #c, and a flood of "a: line N" into #c far longer than the client reads
// at once, sent from a thread of its own (its send ends when the client closes).
class FloodTest : public ConnectionTest {
 protected:
  // Returns once the first thousand lines are shown.
  void start_flood() {
    write_profile({});
    open_window();
    connect_client();
    server_.send_line(":me!u@h JOIN :#c");
    ASSERT_TRUE(sync_with_receive_thread());
    std::string flood;
    for (int i = 0; i < 200000; ++i)
      flood += ":a!u@h PRIVMSG #c :line " + std::to_string(i) + "\r\n";
    sender_ = std::thread([this, flood = std::move(flood)] { server_.send_raw(flood); });
    ASSERT_TRUE(spin_until([&] { return shown_through() >= 1000; }));
  }
  int shown_through() const { return last_line_number(lines_of(u"#c"_s)); }
  void TearDown() override {
    close_window();  // the client's close ends the send
    if (sender_.joinable()) sender_.join();
    ConnectionTest::TearDown();
  }
  std::thread sender_;
};

// The user disconnects while a flood is coming: of what the client had not read yet, no more than
// the batches already on their way is shown.
TEST_F(FloodTest, DisconnectReadsNoFurther) {
  start_flood();
  const int before = shown_through();
  client_send_message(UM_DISCONNECT);
  const int after = shown_through();
  std::cout << "shown after the disconnect: " << after - before << " lines\n";
  EXPECT_LE(after - before, 200);  // two batches of 64 at most: the one being run, the one filled
}

// The window closes while a flood is coming: what the receive thread had handed over is dropped,
// not shown to a window that is going away.
TEST_F(FloodTest, ShutdownDropsWhatWasQueued) {
  start_flood();
  int shown_after = 0;
  QObject counter;
  QObject::connect(&session_model(), &SessionModel::event, &counter, [&](const ChatEvent& e) {
    if (e.kind == EventKind::Message) ++shown_after;
  });
  close_window();
  EXPECT_EQ(shown_after, 0);
  ASSERT_TRUE(server_.wait_for_close(1));
  EXPECT_EQ(quit_lines(server_.texts()), 1);
}

TEST_F(ConnectionTest, CloseWhileTheReconnectQuestionIsUpDoesNotHang) {
  TestProfile profile;
  profile.reconnect_retries = 0;
  write_profile(profile);
  open_window();
  connect_client();
  bool asked = false;
  // As a termination signal would: the window is closed while the box waits for its answer.
  when_modal_shows([&](QWidget* modal) {
    asked = true;
    window_->close();
    if (QAbstractButton* no = find_button(modal, u"No"_s)) no->click();
  });
  server_.close_connection();
  ASSERT_TRUE(spin_until([&] { return quit_requests_ == 1; }));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(client_state().receive_thread.joinable());
  EXPECT_EQ(server_.connections(), 1);
}

// A lost connection and the user's own command at the same moment: the receive thread's message
// about the lost connection waits behind the user's command and finds its connection gone.
struct RaceCase {
  const char* description;
  int reconnect_retries;
  int users_message;  // what the user does first
  int connections;    // made in all
  std::vector<QString> status;
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.description; }

class RaceTest : public SessionTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(RaceTest, TheUsersCommandWinsAndNothingStaleFollows) {
  const RaceCase& c = GetParam();
  TestProfile profile;
  profile.reconnect_retries = c.reconnect_retries;
  write_profile(profile);
  open_window();
  connect_client();
  ModalSpy spy;
  server_.close_connection();
  // The receive thread has seen the end and waits for the window thread, which is busy.
  std::this_thread::sleep_for(200ms);
  client_send_message(c.users_message);
  spin_for(800);
  EXPECT_FALSE(spy.seen) << "asked: " << spy.text.toStdString();
  EXPECT_EQ(server_.connections(), c.connections) << server_.dump();
  EXPECT_EQ(lines_of(u".status"_s), QStringList(c.status.begin(), c.status.end()));
}

const RaceCase kRaceCases[] = {
    {"DisconnectWithoutRetriesAsksNothing", 0, UM_DISCONNECT, 1,
     {u"CONNECTED"_s, u"DISCONNECTED"_s}},
    {"DisconnectWithRetriesDoesNotReconnect", 5, UM_DISCONNECT, 1,
     {u"CONNECTED"_s, u"DISCONNECTED"_s}},
    {"OwnReconnectIsTheOnlyOne", 5, UM_RECONNECT, 2,
     {u"CONNECTED"_s, u"DISCONNECTED"_s, u"CONNECTED"_s}},
};

INSTANTIATE_TEST_SUITE_P(Races, RaceTest, ::testing::ValuesIn(kRaceCases),
                         [](const auto& info) { return std::string(info.param.description); });

// The reconnect question's Yes stands for the state it was asked in: answered after the user
// connected by other means, it does nothing.
TEST_F(ConnectionTest, StaleAnswerToTheReconnectQuestionDoesNothing) {
  write_profile({});
  open_window();
  const FlowStamp asked_in = client_state_stamp();
  connect_client();
  EXPECT_EQ(client_send_message(UM_CONNECT, static_cast<intptr_t>(asked_in)), 0);
  EXPECT_EQ(server_.connections(), 1);
  EXPECT_EQ(lines_of(u".status"_s), QStringList{u"CONNECTED"_s}) << "no FAILED TO CONNECT";
  const FlowStamp lost_on = client_connection_stamp();
  client_send_message(UM_DISCONNECT);
  EXPECT_EQ(client_send_message(UM_RECONNECT, static_cast<intptr_t>(lost_on)), 0);
  EXPECT_EQ(server_.connections(), 1);
  // A fresh answer still connects.
  EXPECT_EQ(client_send_message(UM_CONNECT, static_cast<intptr_t>(client_state_stamp())), 1);
  EXPECT_TRUE(connected());
}

// The receive thread reads the settings it decodes with as they were when the connection came
// up: a preferences dialog saving meanwhile changes nothing under it until the next connection.
TEST_F(ConnectionTest, ReceiveThreadReadsTheSettingsOfItsConnection) {
  TestProfile profile;
  profile.reconnect_retries = 0;
  write_profile(profile);
  open_window();
  connect_client();
  ClientState& state = client_state();
  const uint32_t code_page = state.reader_settings.code_page.load();
  state.settings.code_page = code_page == 0 ? 65001 : 0;
  state.settings.reconnect_retries = 4;
  EXPECT_EQ(state.reader_settings.code_page.load(), code_page);
  EXPECT_EQ(state.reader_settings.reconnect_retries.load(), 0);
  // The snapshot says no retries: the lost connection brings the question, not a reconnect.
  QString asked;
  answer_next_modal(u"No"_s, &asked);
  server_.close_connection();
  ASSERT_TRUE(spin_until([&] { return !asked.isEmpty(); }));
  EXPECT_EQ(server_.connections(), 1);
}

// Missed history on the whole client against a scripted server that offers chathistory: after a
// reconnect, a rejoin or a restart the client asks for what came after the last line it saw of
// the channel, and shows every line once however the answer overlaps what came live.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "qt_test_support.h"
#include "scripted_server.h"
#include "server_time_text.h"
#include "session_fixture.h"

namespace {

using namespace std::chrono;
using tarnwick::test::ScriptedServer;
using tarnwick::test::server_time_text;

// Registration with server-time, message-tags, batch and chathistory acknowledged; isupport is
// the 005 token that bounds a request ("" for none).
tarnwick::test::Script history_script(const std::string& isupport) {
  const std::string offered = "server-time message-tags batch chathistory";
  std::string welcome = ":srv 005 me CHANTYPES=# " + isupport + " :are supported by this server";
  return {{"USER", {":srv CAP * LS :" + offered}},
          {"CAP REQ :" + offered, {":srv CAP me ACK :" + offered}},
          {"CAP END", {":srv 001 me :Welcome", welcome}}};
}

// What another user said in #c, tagged as tags says, minutes_ago before now.
std::string said(const std::string& tags, int minutes_ago, const std::string& text) {
  const std::string time = server_time_text(system_clock::now() - minutes{minutes_ago}).tag;
  return "@" + tags + (tags.empty() ? "" : ";") + "time=" + time + " :other!u@h PRIVMSG #c :" + text;
}

class Chathistory : public SessionTest {
 protected:
  void connect_offering(const std::string& isupport = "CHATHISTORY=50") {
    irc_.add_script(history_script(isupport));
    TestProfile profile;
    profile.port = irc_.port_text();
    write_profile(profile);
    open_window();
    connect_client();
  }

  bool send(const std::string& line) { return irc_.send_line(line); }
  bool sync() {
    const std::string mark = "sync-" + std::to_string(++syncs_);
    return send(":srv 999 me :" + mark) && wait_for_line(QStringLiteral(".status"), QString::fromStdString(mark));
  }
  // The channel joined as the server confirms it, and the client's request for history that
  // follows, if any: the line asked, or "" when none came.
  std::string join_and_read_request() {
    const std::size_t before = irc_.lines().size();
    EXPECT_TRUE(send(":me!u@h JOIN :#c"));
    EXPECT_TRUE(sync());
    const std::optional<std::size_t> asked = irc_.wait_for_line("CHATHISTORY", 300ms, before);
    return asked ? irc_.lines()[*asked].text : std::string();
  }
  // How often #c shows text as a line of other's.
  int shown(const std::string& text) const {
    const QString line = u"other: "_qs + QString::fromStdString(text);
    int count = 0;
    for (const QString& each : lines_of(u"#c"_qs))
      if (without_stamp(each) == line) ++count;
    return count;
  }

  ScriptedServer irc_;
};

// The server closes the link while the other user goes on talking: the client comes back,
// rejoins, asks for what came after the last line it saw, and the answer (which repeats that
// line and one that meanwhile came live) leaves every line shown exactly once.
TEST_F(Chathistory, AReconnectFillsTheGapAndShowsNoLineTwice) {
  connect_offering();
  EXPECT_EQ(join_and_read_request(), "") << "nothing seen of #c yet, nothing to ask";
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(send(said("msgid=m" + std::to_string(i), 30 - i, "line " + std::to_string(i))));
  ASSERT_TRUE(sync());

  const std::size_t before = irc_.lines().size();
  irc_.close_connection();
  // The reconnect runs on this thread: its event loop has to turn while the test waits.
  ASSERT_TRUE(spin_until([&] { return irc_.connections() == 2 && connected(); })) << irc_.dump();
  ASSERT_TRUE(irc_.wait_for_line("JOIN :#c", 5s, before).has_value()) << irc_.dump();
  EXPECT_EQ(join_and_read_request(), "CHATHISTORY AFTER #c msgid=m3 50");
  // Line 5 comes live before the answer, which holds it too.
  ASSERT_TRUE(send(said("msgid=m5", 1, "line 5")));
  ASSERT_TRUE(send(":srv BATCH +h chathistory #c"));
  for (int i = 3; i <= 5; ++i)
    ASSERT_TRUE(send(said("batch=h;msgid=m" + std::to_string(i), 30 - i, "line " + std::to_string(i))));
  ASSERT_TRUE(send(":srv BATCH -h"));
  ASSERT_TRUE(send(said("msgid=m6", 0, "line 6")));
  ASSERT_TRUE(sync());
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(shown("line " + std::to_string(i)), 1) << i << "\n" << text_of(u"#c"_qs).toStdString();
}

struct ReferenceRow {
  const char* name;
  std::string tags;       // of the line seen before the rejoin, besides its time
  std::string isupport;   // the server's 005 token
  std::string reference;  // what the request names; "<time>" for the line's own time
  std::string limit;
};
void PrintTo(const ReferenceRow& row, std::ostream* out) { *out << row.name; }

const ReferenceRow kReferenceRows[] = {
    {"by_msgid", "msgid=abc", "CHATHISTORY=50", "msgid=abc", "50"},
    {"by_time_without_msgid", "", "", "timestamp=<time>", "1000"},
    {"bound_beyond_ours", "msgid=abc", "CHATHISTORY=0", "msgid=abc", "1000"},
};

class ChathistoryReference : public Chathistory, public ::testing::WithParamInterface<ReferenceRow> {};

// A rejoin asks after the last line seen, by its msgid, else its time, for as many lines as the
// server allows; the answer's copy of that line (the same msgid, or the same time, nick and text)
// is not shown again.
TEST_P(ChathistoryReference, ARejoinAsksAfterTheLastLineSeen) {
  const ReferenceRow& row = GetParam();
  connect_offering(row.isupport);
  join_and_read_request();
  const std::string seen = said(row.tags, 10, "seen before");
  ASSERT_TRUE(send(seen));
  ASSERT_TRUE(send(":me!u@h PART #c"));
  std::string reference = row.reference;
  const std::size_t at = reference.find("<time>");
  if (at != std::string::npos) reference.replace(at, 6, seen.substr(seen.find("time=") + 5, 24));
  EXPECT_EQ(join_and_read_request(), "CHATHISTORY AFTER #c " + reference + " " + row.limit);
  ASSERT_TRUE(send(":srv BATCH +h chathistory #c"));
  ASSERT_TRUE(send("@batch=h;" + seen.substr(1)));
  ASSERT_TRUE(send(said("batch=h", 5, "missed")));
  ASSERT_TRUE(send(":srv BATCH -h"));
  ASSERT_TRUE(sync());
  EXPECT_EQ(shown("seen before"), 1);
  EXPECT_EQ(shown("missed"), 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChathistoryReference, ::testing::ValuesIn(kReferenceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The last line seen is kept beside the profile, for its owner only, and a restarted client asks
// after it.
TEST_F(Chathistory, TheLastLineSeenOutlivesARestart) {
  connect_offering();
  join_and_read_request();
  ASSERT_TRUE(send(said("msgid=m1", 3, "first")));
  ASSERT_TRUE(send(said("msgid=m2", 2, "second")));
  ASSERT_TRUE(sync());
  close_window();

  const std::filesystem::path file = folder_ / "program" / "test.ini.history";
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::ifstream in(file);
  const std::string kept{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(kept.find("#c\tm2\t"), std::string::npos) << kept;

  open_window();
  connect_client();
  EXPECT_EQ(join_and_read_request(), "CHATHISTORY AFTER #c msgid=m2 50");
}

// The resident memory of this process, in KiB, as the kernel counts it.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// An answer of 100,000 lines: every one is handled (the last shows), memory grows by far less
// than the answer would take if kept whole, and the window keeps turning its event loop.
TEST_F(Chathistory, AHundredThousandLineAnswerKeepsMemoryBoundedAndTheWindowTurning) {
  connect_offering();
  join_and_read_request();
  ASSERT_TRUE(send(said("msgid=s", 30, "seen")));
  ASSERT_TRUE(send(":me!u@h PART #c"));
  ASSERT_EQ(join_and_read_request(), "CHATHISTORY AFTER #c msgid=s 50");

  constexpr int kLines = 100000;
  const std::string time = server_time_text(system_clock::now() - minutes{20}).tag;
  std::string answer = ":srv BATCH +h chathistory #c\r\n";
  for (int i = 0; i < kLines; ++i)
    answer += "@batch=h;msgid=h" + std::to_string(i) + ";time=" + time + " :other!u@h PRIVMSG #c :history " +
              std::to_string(i) + "\r\n";
  answer += ":srv BATCH -h\r\n";
  [[maybe_unused]] const long before = resident_kib();

  QElapsedTimer since_tick;
  qint64 longest_pause = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest_pause = std::max(longest_pause, since_tick.restart());
  });
  since_tick.start();
  tick.start(20);
  // From a thread of its own: the socket fills long before the client has read the answer, and
  // this thread has to go on showing what it reads.
  std::thread sender([&] { EXPECT_TRUE(irc_.send_raw(answer)); });
  const bool shown = wait_for_line(u"#c"_qs, u"other: history 99999"_qs, 60000);
  tick.stop();
  sender.join();
  ASSERT_TRUE(shown) << lines_of(u"#c"_qs).size();

  EXPECT_LT(longest_pause, 1000) << "ms without a turn of the event loop";
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer holds freed memory back (its quarantine, 256 MiB), so only a plain build
  // can tell what the client keeps.
  EXPECT_LT(resident_kib() - before, long{static_cast<long>(answer.size() / 1024)}) << "KiB grown";
#endif
  EXPECT_TRUE(sync());
}

}  // namespace

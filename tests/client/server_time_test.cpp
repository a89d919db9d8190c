// Server time on the whole client against a scripted server: the capability comes with CAP NEW,
// a line's stamp is its own time where the server gave a sound one and its arrival otherwise,
// and replayed history (a chathistory batch, or what was said before the connect) raises no
// alert and marks no tab as having news.
#include <QString>
#include <chrono>
#include <ostream>
#include <string>

#include "irc/irc.h"
#include "platform/tab_control.h"
#include "server_time_text.h"
#include "session_fixture.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"

namespace {

using namespace std::chrono;

using tarnwick::test::server_time_text;

// A server-time tag value and the stamp it shows as (UTC, the profile's default).
struct Stamped {
  std::string tag;
  QString stamp;
};

Stamped stamped_at(system_clock::time_point time) {
  const tarnwick::test::ServerTimeText text = server_time_text(time);
  return {text.tag, QString::fromStdString(text.stamp)};
}

class ServerTime : public SessionTest {
 protected:
  // Connected, server-time and batch acknowledged after CAP NEW, in #c and #d with #d selected.
  void SetUp() override {
    SessionTest::SetUp();
    TestProfile profile;
    profile.led_number = 0;
    profile.led_interval = 60000;
    connect_with(profile);
    ASSERT_TRUE(server_.send_line(":srv CAP me NEW :server-time batch away-notify"));
    ASSERT_TRUE(server_.wait_for_line("CAP REQ :server-time batch")) << server_.dump();
    ASSERT_TRUE(server_.send_line(":srv CAP me ACK :server-time batch"));
    ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#c"));
    ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#d"));
    ASSERT_TRUE(sync_with_receive_thread());
    ASSERT_EQ(irc_get_capabilities(&client_state().session), uint32_t{IRC_CAP_SERVER_TIME | IRC_CAP_BATCH});
    TabControl* tabs = client_widgets().tab_control;
    chat_window_select(tabs, chat_window_find(tabs, u"#d"));
  }

  // The last line of #c, and whether the tab got a news mark or the alert came.
  struct Outcome {
    QString line;
    bool marked;
    bool alerted;
  };
  Outcome send_to_c(const std::string& line) {
    EXPECT_TRUE(server_.send_line(line));
    EXPECT_TRUE(sync_with_receive_thread());
    TabControl* tabs = client_widgets().tab_control;
    const int c = chat_window_find(tabs, u"#c");
    const QStringList lines = lines_of(u"#c"_qs);
    return {lines.isEmpty() ? QString() : lines.back(), tabs->isHighlighted(c) || tabs->isMentioned(c),
            led_brightness() == "1"};
  }
};

struct ClockRow {
  const char* name;
  std::string tag;  // the time tag's value; "" for one two seconds ago
  bool own_time;    // the stamp is the tag's, else the arrival's (the test clock's)
};
void PrintTo(const ClockRow& row, std::ostream* out) { *out << row.name; }

const ClockRow kClockRows[] = {
    {"sound_time", "", true},
    {"garbage", "soon", false},
    {"before_1970", "1969-12-31T23:59:59.000Z", false},
    {"a_day_ahead", "future", false},
};

class ServerTimeStamp : public ServerTime, public ::testing::WithParamInterface<ClockRow> {};

TEST_P(ServerTimeStamp, ShowsTheLinesOwnTimeOnlyWhenItIsSound) {
  // Nearer than any replay: said just now, as the server saw it.
  const Stamped just_now = stamped_at(system_clock::now() - seconds{2});
  std::string tag = GetParam().tag.empty() ? just_now.tag : GetParam().tag;
  if (tag == "future") tag = stamped_at(system_clock::now() + hours{24}).tag;
  const Outcome seen = send_to_c("@time=" + tag + " :a!u@h PRIVMSG #c :hi me");
  const QString stamp = GetParam().own_time ? just_now.stamp : QString::fromUtf16(kStamp);
  EXPECT_EQ(seen.line, stamp + u"a: hi me"_qs);
  // Not replayed: news, and it names the user.
  EXPECT_TRUE(seen.marked);
  EXPECT_TRUE(seen.alerted);
}

INSTANTIATE_TEST_SUITE_P(Lines, ServerTimeStamp, ::testing::ValuesIn(kClockRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerTime, AChathistoryBatchIsShownWithItsStampsAndRaisesNothing) {
  const Stamped hour_ago = stamped_at(system_clock::now() - hours{1});
  ASSERT_TRUE(server_.send_line(":srv BATCH +h1 chathistory #c"));
  ASSERT_TRUE(server_.send_line("@batch=h1;time=" + hour_ago.tag + " :a!u@h PRIVMSG #c :hi me"));
  // The batch's lines are handed on once it has ended.
  const Outcome seen = send_to_c(":srv BATCH -h1");
  EXPECT_EQ(seen.line, hour_ago.stamp + u"a: hi me"_qs);
  EXPECT_FALSE(seen.marked);
  EXPECT_FALSE(seen.alerted);
}

TEST_F(ServerTime, WhatWasSaidBeforeTheConnectIsHistoryWithoutABatch) {
  const Stamped day_ago = stamped_at(system_clock::now() - hours{24});
  const Outcome seen = send_to_c("@time=" + day_ago.tag + " :a!u@h PRIVMSG me :hi me");
  EXPECT_FALSE(seen.alerted);
  const QStringList lines = lines_of(u"a"_qs);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.back(), day_ago.stamp + u"a: hi me"_qs);
}

}  // namespace

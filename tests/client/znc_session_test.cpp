// The whole client behind a real ZNC in front of a real ngircd: what the channel said while the
// client was away, the bouncer plays back on connect; it shows with the stamps the bouncer kept
// and, though it names the user, raises no alert and gives the tab no news mark.
#include <QString>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "client/event_tags.h"
#include "ngircd_server.h"
#include "platform/tab_control.h"
#include "qt_test_support.h"
#include "raw_user.h"
#include "server_time_text.h"
#include "session_fixture.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "znc_server.h"

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

class ZncSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    try {
      ngircd_ = std::make_unique<tarnwick::test::NgircdServer>();
      // The other user is in the channel first, so the bouncer's arrival tells it is there.
      ASSERT_TRUE(other_.connect_as(ngircd_->port(), "other")) << other_.dump();
      other_.send_line("JOIN #c");
      ASSERT_TRUE(other_.wait_for("JOIN")) << other_.dump();
      znc_ = std::make_unique<tarnwick::test::ZncServer>(ngircd_->port(), "me", "#c");
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << error.what();
    }
    ASSERT_TRUE(other_.wait_for(":me!", 15s)) << other_.dump() << znc_->log();
  }
  void TearDown() override {
    SessionTest::TearDown();
    znc_.reset();
    ngircd_.reset();
  }

  // The profile of the bouncer's network, with its login as the server password.
  void connect_through_bouncer() {
    TestProfile profile;
    profile.port = znc_->port_text();
    profile.led_number = 0;
    profile.led_interval = 60000;
    write_profile(profile);
    std::ifstream in(folder_ / "program" / "test.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string written = text.str();
    written.replace(written.find("pass=\n"), 6, "pass=" + tarnwick::test::ZncServer::client_password() + "\n");
    std::ofstream(folder_ / "program" / "test.ini", std::ios::trunc) << written;
    open_window();
    connect_client();
  }

  std::unique_ptr<tarnwick::test::NgircdServer> ngircd_;
  std::unique_ptr<tarnwick::test::ZncServer> znc_;
  RawIrcUser other_;
};

TEST_F(ZncSessionTest, TheBouncersPlaybackShowsWithItsOwnStampsAndRaisesNothing) {
  const system_clock::time_point said_at = system_clock::now();
  other_.send_line("PRIVMSG #c :me: while you were away");
  // Older than the server's ordinary delay by the time the client comes.
  std::this_thread::sleep_for(kHistoryAge + 1s);
  connect_through_bouncer();
  ASSERT_TRUE(wait_for_line(u"#c"_s, u"other: me: while you were away"_s, 10000)) << znc_->log();

  const QString line = lines_of(u"#c"_s).filter(u"while you were away"_s).front();
  const QString stamps[] = {QString::fromStdString(tarnwick::test::server_time_text(said_at).stamp),
                            QString::fromStdString(tarnwick::test::server_time_text(said_at + 1s).stamp)};
  EXPECT_TRUE(line.startsWith(stamps[0]) || line.startsWith(stamps[1])) << line.toStdString();
  TabControl* tabs = client_widgets().tab_control;
  const int c = chat_window_find(tabs, u"#c");
  EXPECT_FALSE(tabs->isHighlighted(c) || tabs->isMentioned(c));
  EXPECT_NE(led_brightness(), "1");
}

}  // namespace

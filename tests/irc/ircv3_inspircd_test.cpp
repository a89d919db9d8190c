// The negotiation against a real InspIRCd 3 with its IRCv3 modules: what the engine asks for and
// gets of the capabilities the server offers, and the tags of a line from a second user.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "inspircd_server.h"
#include "irc/irc.h"
#include "irc/tags.h"
#include "raw_user.h"

namespace tarnwick::test {
namespace {

TEST(InspircdCapabilities, RegistersWithWhatItHandlesAndReadsTheServerTimeOfAnotherUsersLine) {
  InspircdServer server;
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "bobuser", "Bob Smith", "bob", "", "#c", 0), 0);
  ASSERT_EQ(irc_connect(&irc), 0) << server.log();
  // Everything of its offer that the client reads is asked for.
  EXPECT_EQ(irc_get_capabilities(&irc),
            uint32_t{IRC_CAP_MULTI_PREFIX | IRC_CAP_SERVER_TIME | IRC_CAP_MESSAGE_TAGS | IRC_CAP_BATCH |
                     IRC_CAP_CAP_NOTIFY | IRC_CAP_ECHO_MESSAGE | IRC_CAP_LABELED_RESPONSE |
                     IRC_CAP_USERHOST_IN_NAMES | IRC_CAP_AWAY_NOTIFY | IRC_CAP_ACCOUNT_NOTIFY |
                     IRC_CAP_EXTENDED_JOIN | IRC_CAP_CHGHOST | IRC_CAP_INVITE_NOTIFY});
  RawIrcUser alice;
  ASSERT_TRUE(alice.connect_as(server.port(), "alice"));
  ASSERT_TRUE(alice.send_line("JOIN #c"));
  ASSERT_TRUE(alice.wait_for("JOIN"));
  ASSERT_TRUE(alice.send_line("PRIVMSG #c :hello from alice"));
  const auto sent_at = std::chrono::system_clock::now();
  char *params[6];
  int count = 0;
  for (int kind = 0; kind != IRC_RECV_PRIVMSG;) {
    kind = irc_recv_message(&irc, params, &count);
    ASSERT_NE(kind, -1) << server.log();
  }
  EXPECT_STREQ(params[0], "alice");
  EXPECT_STREQ(params[4], "hello from alice");
  const std::string_view tags(irc.recv_tags, static_cast<std::size_t>(irc.recv_tags_size));
  const std::optional<std::string_view> time = irc::find_tag(tags, "time");
  ASSERT_TRUE(time.has_value()) << "tags: " << std::string(tags);
  const std::optional<std::int64_t> stamp = irc::parse_server_time(*time);
  ASSERT_TRUE(stamp.has_value()) << *time;
  const auto said = std::chrono::system_clock::time_point{std::chrono::milliseconds{*stamp}};
  EXPECT_LT(std::chrono::abs(said - sent_at), std::chrono::seconds(5)) << *time;
  EXPECT_TRUE(irc::find_tag(tags, "msgid").has_value()) << "message-tags brings msgid";
  EXPECT_EQ(irc.recv_replayed, 0);
  irc_disconnect(&irc, nullptr);
}

}  // namespace
}  // namespace tarnwick::test

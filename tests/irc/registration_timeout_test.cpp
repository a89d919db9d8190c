// The real 30-second limits: a server that accepts and never speaks, a port that neither accepts
// nor refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "irc/irc.h"
#include "loopback.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

using namespace std::chrono_literals;

// irc_connect fails after the 30-second limit, with everything released.
void expect_fails_after_thirty_seconds(irc_t &irc) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(irc_connect(&irc), -1);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 29s);
  EXPECT_LT(waited, 35s);
  EXPECT_EQ(irc.net.host, nullptr);
  EXPECT_EQ(irc.buf.data, nullptr);
}

TEST(RegistrationTimeout, SilentServerFailsAfterThirtySecondsWithTheSocketClosed) {
  ScriptedServer server;
  server.add_script({});
  irc_t irc;
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "u", "r", "bob", "", "#a", 0), 0);
  expect_fails_after_thirty_seconds(irc);
  EXPECT_TRUE(server.wait_for_close(1)) << server.dump();
  EXPECT_FALSE(server.wait_for_line("JOIN", 10ms)) << server.dump();
}

TEST(ConnectTimeout, FullBacklogFailsAfterThirtySecondsLikeAnUnreachableHost) {
  FullBacklog backlog;
  irc_t irc;
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", std::to_string(backlog.port).c_str(), "", "u", "r", "bob", "", "", 0), 0);
  expect_fails_after_thirty_seconds(irc);
}

}  // namespace
}  // namespace tarnwick::test

// The server's keep-alive PING is answered by the reading loop itself (takes about 12 s: ngircd
// pings after at least 5 s of silence and waits at least 5 s for the answer).
#include <gtest/gtest.h>

#include <thread>

#include "irc/irc.h"
#include "ngircd_server.h"
#include "ngircd_session.h"

namespace tarnwick::test {
namespace {

TEST(NgircdPing, AnsweredSoTheServerKeepsTheSession) {
  NgircdOptions options;
  options.ping_timeout = 5;
  options.pong_timeout = 5;
  NgircdServer server(options);
  Session alice(server, "alice", "");
  ASSERT_TRUE(alice.connected) << server.log();
  alice.read_timeout(20s);
  // Stay silent past the PING and the server's patience, then ask for something.
  std::thread later([&] {
    std::this_thread::sleep_for(12s);
    alice.send(IRC_SEND_JOIN, {"#still"});
  });
  const Message join = alice.await(IRC_RECV_JOIN);
  later.join();
  ASSERT_EQ(join.kind, IRC_RECV_JOIN) << server.log();
  EXPECT_EQ(join.entries.back(), "#still");
}

}  // namespace
}  // namespace tarnwick::test

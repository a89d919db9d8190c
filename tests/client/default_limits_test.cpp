// The time limits the program runs with when nothing overrides them. Most tests shorten a limit
// through its seam so as not to wait it out, so none of them would notice a changed default; this
// table does. The engine's limits are read from the session the client window connected with.
#include <gtest/gtest.h>

#include <chrono>

#include "client/client_state.h"
#include "client/connection.h"
#include "client/names_requests.h"
#include "irc/connect.h"
#include "irc/session_side.h"
#include "net/tcp_limits.h"
#include "session_fixture.h"

using namespace std::chrono_literals;

namespace {

struct DefaultLimit {
  const char* what;
  std::chrono::milliseconds used;
  std::chrono::milliseconds expected;
};

}  // namespace

class DefaultLimitsTest : public SessionTest {};

TEST_F(DefaultLimitsTest, EveryLimitKeepsItsDefault) {
  connect_with({});
  const tarnwick::irc::SessionLimits engine = tarnwick::irc::session_limits(client_state().session);
  const DefaultLimit limits[] = {
      {"lookup and TCP connect of the transport's connect_tcp", tarnwick::net::kConnectLimit, 30s},
      {"a transport send that the peer takes nothing of", tarnwick::net::SendLimit{}.stall, 30s},
      {"lookup and TCP connect of a session's attempt", engine.connect, 30s},
      {"a session's send that the peer takes nothing of", engine.send, 30s},
      {"a quiet link before the client's own PING", engine.idle, 120s},
      {"after that PING, until the link counts as lost", engine.reply, 60s},
      {"the registration's wait for the welcome", tarnwick::irc::kRegistrationTimeLimit, 30s},
      {"the pause after a failed reconnect attempt", kReconnectPause, 7500ms},
      {"a session this short was a failed attempt", kShortSession, 30s},
      {"a NAMES request's wait for its reply", names_requests_answer_limit(), 30s},
  };
  for (const DefaultLimit& limit : limits)
    EXPECT_EQ(limit.used.count(), limit.expected.count()) << limit.what << " (ms)";
}

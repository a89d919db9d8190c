// A registered engine session on the test ngircd, for tests that drive the engine end to end.
#ifndef TARNWICK_TESTS_IRC_NGIRCD_SESSION_H
#define TARNWICK_TESTS_IRC_NGIRCD_SESSION_H

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <string>
#include <vector>

#include "irc/irc.h"
#include "ngircd_server.h"

namespace tarnwick::test {

using namespace std::chrono_literals;

struct Message {
  int kind = -1;
  std::vector<std::string> entries;
};

// One registered session whose reads give up after a few seconds instead of hanging the test.
class Session {
 public:
  Session(const NgircdServer &server, const char *nick, const char *channels) {
    if (irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "tester", "Tarnwick Tester", nick, "",
                 channels, 0) != 0)
      return;
    connected = irc_connect(&irc) == 0;
    if (connected) read_timeout(5s);
  }
  ~Session() {
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }

  void read_timeout(std::chrono::seconds limit) {
    timeval tv{static_cast<time_t>(limit.count()), 0};
    setsockopt(irc.net.socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }

  // The next message of the given kind; messages of other kinds on the way are dropped.
  Message await(int kind) {
    for (;;) {
      char *params[6];
      int count = 0;
      const int got = irc_recv_message(&irc, params, &count);
      if (got == -1) return {};
      if (got == kind) return {got, std::vector<std::string>(params, params + count)};
    }
  }

  int send(int code, std::vector<std::string> args) {
    std::vector<char *> pointers;
    for (std::string &arg : args) pointers.push_back(arg.data());
    return irc_send_message(&irc, code, pointers.data(), static_cast<int>(pointers.size()));
  }

  irc_t irc{};
  bool connected = false;
};

}  // namespace tarnwick::test

#endif

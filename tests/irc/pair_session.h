// An irc_t connected through a socketpair: the engine's end sits in net.socket, the test holds
// the other end and reads exactly the bytes the engine put on the wire (or writes the server's).
#ifndef TARNWICK_TESTS_IRC_PAIR_SESSION_H
#define TARNWICK_TESTS_IRC_PAIR_SESSION_H

#include <chrono>
#include <string>
#include <string_view>

#include "irc/irc.h"

namespace tarnwick::test {

class PairSession {
 public:
  PairSession();
  ~PairSession();
  PairSession(const PairSession &) = delete;
  PairSession &operator=(const PairSession &) = delete;

  irc_t &irc() { return irc_; }
  // Everything the engine sent and the test has not read yet (waits briefly for it).
  std::string sent();
  // Bytes as the server would send them.
  void deliver(std::string_view bytes);
  // deliver, but false once the engine has taken nothing for stall (its reader does not read).
  bool deliver_within(std::string_view bytes, std::chrono::milliseconds stall);
  // The engine's end takes at most about this many bytes before a send blocks.
  void shrink_engine_send_buffer(int bytes);
  // The server's end goes away.
  void close_peer();

 private:
  irc_t irc_;
  int peer_ = -1;
};

}  // namespace tarnwick::test

#endif

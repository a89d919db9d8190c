// Why the last irc_connect of a record failed, as the transport, the handshake and the server
// answered it: what the client tells the user, in its own words, beside "FAILED TO CONNECT".
#ifndef TARNWICK_IRC_ATTEMPT_FAILURE_H
#define TARNWICK_IRC_ATTEMPT_FAILURE_H

#include <chrono>

#include "irc/irc.h"
#include "net/tcp_limits.h"

namespace tarnwick::irc {

struct AttemptFailure {
  enum class Step {
    none,          // no failure (or no connect yet)
    transport,     // the name lookup or the TCP connect: see transport
    tls,           // the handshake (its report: irc_get_tls_report)
    registration,  // the link was up, the welcome never came
    after_welcome,  // the perform commands, the join delay or the joins: the link went
    login,         // refused before or during the login (irc_get_login_failure)
    secure_upgrade,  // a plain link was told to come back with TLS (irc_get_sts)
    aborted,       // irc_abort ended it
    setup,         // nothing reached the network: a resource of this machine failed
  };
  Step step = Step::none;
  net::ConnectFailure transport;
  bool plain_text = false;             // tls: the server answered with a line of text
  bool timed_out = false;              // registration: the limit ran out before the welcome
  std::chrono::milliseconds limit{0};  // the limit of the step that failed
};

// What the record's last irc_connect left; Step::none after a success and after irc_init.
AttemptFailure attempt_failure(const irc_t &irc);

}  // namespace tarnwick::irc

#endif

// What the engine keeps for a session beside its record, whose layout is fixed: whether it was
// aborted, the descriptors other threads may wake (never close), the time limits, the watch
// over a link that has gone quiet, the own nick's lock and the outgoing queue. Kept per record
// address until the next irc_init (the queue for the record's lifetime).
#ifndef TARNWICK_IRC_SESSION_SIDE_H
#define TARNWICK_IRC_SESSION_SIDE_H

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "irc/attempt_failure.h"
#include "irc/irc.h"
#include "irc/secure.h"

namespace tarnwick::irc {

using Clock = std::chrono::steady_clock;

struct SessionLimits {
  std::chrono::milliseconds connect{30000};  // name lookup and TCP connect of one attempt
  std::chrono::milliseconds send{30000};     // a peer that takes nothing this long has ended the link
  std::chrono::milliseconds idle{120000};    // no line for this long: ask with a PING of our own
  std::chrono::milliseconds reply{60000};    // then no line for this long: the link is lost
};

// A test seam: limits for one record until its next irc_init.
void set_session_limits(const irc_t &irc, const SessionLimits &limits);
SessionLimits session_limits(const irc_t &irc);

// irc_init: not aborted, the default limits, a fresh watch, no TLS.
void reset_session_side(const irc_t &irc);

// The TLS settings of irc_set_tls and the outcome of the last handshake.
void set_session_tls(const irc_t &irc, const irc_tls_t &tls);
irc_tls_t session_tls(const irc_t &irc);
void set_tls_report(const irc_t &irc, const irc_tls_report_t &report);
irc_tls_report_t tls_report(const irc_t &irc);
// The SASL settings of irc_set_sasl and why the last login failed (empty when it did not).
void set_session_sasl(const irc_t &irc, const irc_sasl_t &sasl);
irc_sasl_t session_sasl(const irc_t &irc);
void set_login_failure(const irc_t &irc, const std::string &reason);
std::string login_failure(const irc_t &irc);

// What the last registration's sts offer said (irc/sts.h).
void set_session_sts(const irc_t &irc, const irc_sts_t &sts);
irc_sts_t session_sts(const irc_t &irc);

// Why the last irc_connect failed (attempt_failure in irc/attempt_failure.h reads it).
void set_attempt_failure(const irc_t &irc, const AttemptFailure &failure);

// Held while the own nick is renamed or copied into a line; never across a wait.
std::mutex &own_nick_lock(const irc_t &irc);

class Outbox;
// The record's outgoing queue (outbox.h), made at first use.
Outbox &session_outbox(const irc_t &irc);

bool session_aborted(const irc_t &irc);
// irc_abort: marks the record, wakes a connect in progress and shuts the published link down.
void abort_session(const irc_t &irc);

// A descriptor that is readable while the record is aborted, for the steps of irc_connect that
// wait on something other than the link (the name lookup, the TCP connect, the join delay).
// Exists for the lifetime of this object.
class ConnectWake {
 public:
  explicit ConnectWake(const irc_t &irc);
  ~ConnectWake();
  ConnectWake(const ConnectWake &) = delete;
  ConnectWake &operator=(const ConnectWake &) = delete;
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  const irc_t &irc_;
  int fd_;
};

// The link's socket as other threads may reach it: only to shut it down, which wakes every
// reader and sender and keeps the number taken until the owner withdraws and closes it.
// Publishing on an aborted record shuts the socket down at once.
void publish_link(const irc_t &irc, int fd);
void withdraw_link(const irc_t &irc);
void shut_link(const irc_t &irc);

// The reader's view of a quiet link. Only the reader touches it once the link is up.
struct LinkWatch {
  Clock::time_point last_heard{};
  bool asked = false;            // our PING is out and no line came since
  Clock::time_point asked_at{};
  unsigned serial = 0;
  char token[32] = {};           // the token of our last PING; empty before the first
  bool discarding = false;       // inside a tagged line past the limits, until its CR LF

  void heard(Clock::time_point now) {
    last_heard = now;
    asked = false;
  }
  Clock::time_point deadline(const SessionLimits &limits) const {
    return asked ? asked_at + limits.reply : last_heard + limits.idle;
  }
};

LinkWatch &link_watch(const irc_t &irc);
// A new link: heard from just now, nothing asked, no capability and no batch.
void restart_link_watch(const irc_t &irc);

// A batch the server has opened and not yet closed.
struct OpenBatch {
  std::string reference;
  bool replay = false;  // replayed history (chathistory, a bouncer's playback), or inside one
  std::string root;     // the outermost open batch it is inside: its own reference when none
  std::string told;     // its type and parameters, as irc_t::recv_batch gives them
  uint32_t serial = 0;  // irc_t::recv_batch_serial of its lines
  // For a root: what its tree holds back, and whether it went past the bound and passes its
  // lines on as they come.
  int held_lines = 0;
  std::size_t held_bytes = 0;
  bool passing = false;
  std::string label;  // the label of a labeled-response batch, or of one it is inside
};

// A line inside a batch, kept until its outermost batch ends, with what its batch said of it.
struct HeldLine {
  std::string root;
  std::string line;  // without tags and CR LF
  std::string tags;  // as irc_t::recv_tags
  std::string told;
  uint32_t serial = 0;
  bool replayed = false;
};

// The reader's side of IRCv3 while the link is up: the capabilities asked for and not yet
// answered, the open batches, the lines they hold back and those released to be handed on.
// Only the reader touches it once the link is up.
struct Ircv3Reading {
  uint32_t requested = 0;
  std::vector<OpenBatch> batches;
  std::deque<HeldLine> held;
  std::deque<HeldLine> released;
  uint32_t serials = 0;
};

Ircv3Reading &ircv3_reading(const irc_t &irc);

}  // namespace tarnwick::irc

#endif

/*
 * Keeps state for each session in a process-wide map keyed by the record's address, and lets one
 * thread interrupt another's wait. Settings and results are copied in and out under the entry's
 * mutex, while the watch, the IRCv3 reading, the nick lock and the outbox are handed out by
 * reference. An abort sets a flag, signals the connect's eventfd and shuts the published socket
 * down; ConnectWake and publish_link check the flag as they register, so an abort that came first
 * still takes effect.
 */
#include "irc/session_side.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "irc/outbox.h"
#include "net/tcp_limits.h"

namespace tarnwick::irc {

namespace {

struct Side {
  std::mutex mutex;
  bool aborted = false;
  int wake_fd = -1;  // while irc_connect runs
  int link_fd = -1;  // while the link is up
  SessionLimits limits;
  LinkWatch watch;
  Ircv3Reading ircv3;
  irc_tls_t tls{};
  irc_tls_report_t tls_report{};
  irc_sts_t sts{};
  irc_sasl_t sasl{};
  std::string login_failure;
  AttemptFailure attempt_failure;
  std::mutex own_nick;
  std::unique_ptr<Outbox> outbox;
};

struct Sides {
  std::mutex mutex;
  std::map<const irc_t *, std::unique_ptr<Side>> by_record;
};

// Never destroyed, and entries are never removed: a reference handed out stays valid, also for
// a thread that is still leaving a call while the process exits.
Side &side_of(const irc_t &irc) {
  static Sides *sides = new Sides;
  // Covers only the lookup and creation. The entry's own mutex is taken after this one is
  // released, so work on one session does not hold up lookups for others.
  std::lock_guard lock(sides->mutex);
  std::unique_ptr<Side> &side = sides->by_record[&irc];
  if (side == nullptr) side = std::make_unique<Side>();
  return *side;
}

void signal_wake(int fd) {
  if (fd >= 0) (void)::eventfd_write(fd, 1);
}

// Runs action on the record's side state under its lock.
template <typename Action>
auto with_side(const irc_t &irc, Action action) {
  // The mutex is not recursive: an action must not call anything that comes back here for the same
  // record. Results are returned by value, so nothing refers to the entry once the lock is gone.
  Side &side = side_of(irc);
  std::lock_guard lock(side.mutex);
  return action(side);
}

}  // namespace

void set_session_limits(const irc_t &irc, const SessionLimits &limits) {
  with_side(irc, [&](Side &side) { side.limits = limits; });
}

SessionLimits session_limits(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.limits; });
}

void reset_session_side(const irc_t &irc) {
  with_side(irc, [](Side &side) {
    side.aborted = false;
    side.limits = SessionLimits{};
    side.watch = LinkWatch{};
    // A fresh LinkWatch has last_heard at the clock's epoch, which would put its idle deadline in
    // the past on a machine that has been up for a while.
    side.watch.heard(Clock::now());
    side.tls = irc_tls_t{};
    side.tls_report = irc_tls_report_t{};
    side.sts = irc_sts_t{};
    side.sasl = irc_sasl_t{};
    side.login_failure.clear();
    side.attempt_failure = AttemptFailure{};
  });
}

void set_session_sasl(const irc_t &irc, const irc_sasl_t &sasl) {
  with_side(irc, [&](Side &side) { side.sasl = sasl; });
}

irc_sasl_t session_sasl(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.sasl; });
}

void set_login_failure(const irc_t &irc, const std::string &reason) {
  with_side(irc, [&](Side &side) { side.login_failure = reason; });
}

std::string login_failure(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.login_failure; });
}

void set_session_tls(const irc_t &irc, const irc_tls_t &tls) {
  with_side(irc, [&](Side &side) { side.tls = tls; });
}

irc_tls_t session_tls(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.tls; });
}

void set_tls_report(const irc_t &irc, const irc_tls_report_t &report) {
  with_side(irc, [&](Side &side) { side.tls_report = report; });
}

irc_tls_report_t tls_report(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.tls_report; });
}

void set_session_sts(const irc_t &irc, const irc_sts_t &sts) {
  with_side(irc, [&](Side &side) { side.sts = sts; });
}

irc_sts_t session_sts(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.sts; });
}

void set_attempt_failure(const irc_t &irc, const AttemptFailure &failure) {
  with_side(irc, [&](Side &side) { side.attempt_failure = failure; });
}

AttemptFailure attempt_failure(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.attempt_failure; });
}

std::mutex &own_nick_lock(const irc_t &irc) { return side_of(irc).own_nick; }

Outbox &session_outbox(const irc_t &irc) {
  Side &side = side_of(irc);
  // Held through the creation, so two threads asking first get the same queue.
  std::lock_guard lock(side.mutex);
  if (side.outbox == nullptr) side.outbox = std::make_unique<Outbox>();
  return *side.outbox;
}

bool session_aborted(const irc_t &irc) {
  return with_side(irc, [](Side &side) { return side.aborted; });
}

void abort_session(const irc_t &irc) {
  with_side(irc, [](Side &side) {
    side.aborted = true;
    signal_wake(side.wake_fd);
    net::shutdown_socket(side.link_fd);
  });
}

ConnectWake::ConnectWake(const irc_t &irc) : irc_(irc), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  with_side(irc_, [this](Side &side) {
    side.wake_fd = fd_;
    // An abort before this point found no wake_fd to signal; the descriptor is made readable here
    // instead.
    if (side.aborted) signal_wake(fd_);
  });
}

ConnectWake::~ConnectWake() {
  with_side(irc_, [this](Side &side) {
    side.wake_fd = -1;
    // Closed under the lock, with wake_fd already cleared, so abort_session cannot write to a
    // number the system has since given to something else.
    if (fd_ >= 0) ::close(fd_);
  });
}

void publish_link(const irc_t &irc, int fd) {
  with_side(irc, [fd](Side &side) {
    side.link_fd = fd;
    if (side.aborted) net::shutdown_socket(fd);
  });
}

// Has to run before the owner closes the socket; otherwise a later abort could shut down an
// unrelated one that got the same number.
void withdraw_link(const irc_t &irc) {
  with_side(irc, [](Side &side) { side.link_fd = -1; });
}

// Ends the link without marking the record aborted, so a later connect is not stopped by it.
void shut_link(const irc_t &irc) {
  with_side(irc, [](Side &side) { net::shutdown_socket(side.link_fd); });
}

LinkWatch &link_watch(const irc_t &irc) { return side_of(irc).watch; }

// Leaves the abort flag and the watch's serial and token alone. The IRCv3 reading is replaced
// whole, so batches and held lines of the previous link do not carry over.
void restart_link_watch(const irc_t &irc) {
  with_side(irc, [](Side &side) {
    side.watch.heard(Clock::now());
    side.watch.discarding = false;
    side.ircv3 = Ircv3Reading{};
  });
}

Ircv3Reading &ircv3_reading(const irc_t &irc) { return side_of(irc).ircv3; }

}  // namespace tarnwick::irc

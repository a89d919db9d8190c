#include "irc/connect.h"

#include "irc/answers.h"
#include "irc/capabilities.h"
#include "irc/join_list.h"
#include "irc/link.h"
#include "irc/link_timer.h"
#include "irc/outbox.h"
#include "irc/readers.h"
#include "irc/sasl.h"
#include "irc/send.h"
#include "irc/session_side.h"
#include "irc/tags.h"
#include "irc/text.h"
#include "net/tcp_limits.h"

namespace tarnwick::irc {

namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr int kInitialCapacity = 8192;
// The protocol's line limit: a peer that sends more without CR LF is not an IRC server.
constexpr int kLineLimit = 512;
// A line may begin with IRCv3 tags before those 512 bytes; one that sends more still is skipped
// alone (irc/recv.cpp).
constexpr int kTaggedLineLimit = static_cast<int>(kMostTagBytes) + kLineLimit;
// The profile's lists are short by design; longer ones are cut rather than flooding the server.
constexpr int kMostListEntries = 10;
// A disconnect says goodbye only as long as the user would not notice the wait.
constexpr std::chrono::milliseconds kQuitLimit{1000};

int send_one(irc_t *irc, int code, const char *argument) {
  char *args[] = {const_cast<char *>(argument)};
  return irc_send_message(irc, code, args, 1);
}

int64_t milliseconds_since_1970() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Waits for 001, answering 433 with random nicks. 0 with irc->nick set to the registered nick.
int await_welcome(irc_t *irc) {
  char *params[6];
  int count = 0;
  for (;;) {
    const int kind = irc_recv_message(irc, params, &count);
    if (kind == -1) return -1;
    if (kind == IRC_RECV_NICK_IN_USE && answer_nick_in_use(irc) != 0) return -1;
    if (kind != IRC_RECV_WELCOME) continue;
    if (count > 1) copy_bounded(irc->nick, params[1]);
    return 0;
  }
}


void release_connection(irc_t *irc) {
  set_link_open(*irc, false);
  shut_link(*irc);
  session_outbox(*irc).stop();
  withdraw_link(*irc);
  close_tcp(&irc->net);
  buffer_destroy(&irc->buf);
  pthread_mutex_destroy(&irc->send_lock);
}

using Step = AttemptFailure::Step;

AttemptFailure failure_at(Step step, std::chrono::milliseconds limit = {}) {
  AttemptFailure failure;
  failure.step = step;
  failure.limit = limit;
  return failure;
}

// Records why the attempt failed; -1. An attempt that was ended on purpose failed for no other
// reason.
int failed(irc_t *irc, AttemptFailure failure) {
  if (session_aborted(*irc) || failure.transport.woken) failure.step = Step::aborted;
  set_attempt_failure(*irc, failure);
  return -1;
}

int failed(irc_t *irc, Step step) { return failed(irc, failure_at(step)); }

// A registration that did not end in the welcome: the limit ran out, the login was refused, or
// the server (or the network) ended the link first.
int registration_failed(irc_t *irc, bool timed_out, std::chrono::milliseconds limit) {
  if (!login_failure(*irc).empty()) return failed(irc, Step::login);
  if (!timed_out && session_sts(*irc).upgrade_port != 0) return failed(irc, Step::secure_upgrade);
  AttemptFailure failure = failure_at(Step::registration, limit);
  failure.timed_out = timed_out;
  return failed(irc, failure);
}

// The name lookup or the TCP connect failed: why, as the transport found it.
int transport_failed(irc_t *irc, const net::ConnectFailure &transport, std::chrono::milliseconds limit) {
  AttemptFailure failure = failure_at(Step::transport, limit);
  failure.transport = transport;
  return failed(irc, failure);
}

int handshake_failed(irc_t *irc, bool plain_text, std::chrono::milliseconds limit) {
  AttemptFailure failure = failure_at(Step::tls, limit);
  failure.plain_text = plain_text;
  return failed(irc, failure);
}

// PASS first: a bouncer reads its password before anything else. CAP LS before NICK and USER, so
// that a server that knows CAP holds the registration until CAP END.
int send_registration(irc_t *irc) {
  char *user_args[] = {irc->user, irc->realname};
  // An empty PASS is a command without its parameter: servers answer it with 461.
  if (irc->password[0] != '\0' && send_one(irc, IRC_SEND_PASS, irc->password) != 0) return -1;
  if (open_negotiation(irc) != 0) return -1;
  if (send_one(irc, IRC_SEND_NICK, irc->nick) != 0) return -1;
  return irc_send_message(irc, IRC_SEND_USER, user_args, 2);
}

// The negotiation, then the welcome unless the negotiation already took it.
int negotiate_and_await_welcome(irc_t *irc) {
  bool welcomed = false;
  if (negotiate_capabilities(irc, &welcomed) != 0) return -1;
  return welcomed ? 0 : await_welcome(irc);
}

int register_session(irc_t *irc, std::chrono::milliseconds welcome_limit) {
  if (send_registration(irc) != 0) return registration_failed(irc, false, welcome_limit);
  LinkTimer timer(irc, welcome_limit);
  if (!timer.armed()) return failed(irc, Step::setup);
  // The negotiation and the login hold the welcome back, so they count against the same limit.
  const int welcomed = negotiate_and_await_welcome(irc);
  timer.cancel();
  if (welcomed == 0) irc->registered_at = milliseconds_since_1970();
  // A welcome taken just as the time-out fired arrived on a link that is already shut.
  if (timer.fired()) return registration_failed(irc, true, welcome_limit);
  return welcomed == 0 ? 0 : registration_failed(irc, false, welcome_limit);
}

// The join delay; false when the record was aborted during it.
bool wait_join_delay(const irc_t *irc, const ConnectWake &wake) {
  const auto end = Clock::now() + std::chrono::milliseconds(irc->autojoin_delay);
  return !net::wait_for_wake(wake.fd(), end);
}

// The link is up and the buffer and lock exist from here on.
int register_and_join(irc_t *irc, std::chrono::milliseconds welcome_limit, const ConnectWake &wake) {
  if (register_session(irc, welcome_limit) != 0) return -1;
  // Past the welcome only the link itself can fail (or the attempt be ended).
  if (send_list(irc, irc->perform, IRC_SEND_RAW) != 0 || !wait_join_delay(irc, wake) ||
      send_joins(irc, join_lines(parse_channel_list(irc->channels))) != 0 || session_aborted(*irc))
    return failed(irc, Step::after_welcome);
  return 0;
}

// QUIT goes behind the lines the user queued before it, which are the user's last words.
void say_goodbye(irc_t *irc, const char *message) {
  char *args[] = {const_cast<char *>(message)};
  char line[sizeof irc->send_line];
  const long length = build_message(irc, IRC_SEND_QUIT, args, message == nullptr ? 0 : 1, line);
  if (length < 0) return;
  Outbox &outbox = session_outbox(*irc);
  const auto end = Clock::now() + kQuitLimit;
  if (outbox.push(*irc, std::string(line, static_cast<std::size_t>(length)), true) == Queued::yes) {
    outbox.wait_until_empty(end);
  } else {
    send_built_line(irc, line, length, end);
  }
}

}  // namespace

int send_joins(irc_t *irc, const std::vector<std::string> &lines) {
  for (const std::string &line : lines)
    if (send_one(irc, IRC_SEND_RAW, line.c_str()) != 0) return -1;
  return 0;
}

int send_list(irc_t *irc, const char *list, int code) {
  // A copy: the record keeps the whole list for the next connect.
  char copy[sizeof irc_t::perform];
  copy_bounded(copy, list);
  char *entries[kMostListEntries];
  int count = 0;
  tokenize(copy, ',', kMostListEntries, entries, &count);
  for (int i = 0; i < count; ++i)
    if (send_one(irc, code, entries[i]) != 0) return -1;
  return 0;
}

int connect_within(irc_t *irc, std::chrono::milliseconds welcome_limit) {
  set_attempt_failure(*irc, AttemptFailure{});
  if (session_aborted(*irc)) return failed(irc, Step::aborted);
  set_tls_report(*irc, irc_tls_report_t{});
  set_session_sts(*irc, irc_sts_t{});
  set_login_failure(*irc, {});
  set_capabilities(*irc, 0);
  irc->registered_at = 0;
  irc->chathistory_limit = 0;
  if (refuse_login_in_the_clear(irc) != 0) return failed(irc, Step::login);
  const ConnectWake wake(*irc);
  if (!wake.ok()) return failed(irc, Step::setup);
  if (buffer_init(&irc->buf, kLineBreak, 2, kInitialCapacity, kLineLimit) != 0)
    return failed(irc, Step::setup);
  buffer_allow_long_messages(&irc->buf, '@', kTaggedLineLimit);
  // The handshake shares the connect's time limit: to the user it is part of getting through.
  const auto connect_limit = session_limits(*irc).connect;
  const auto connect_end = Clock::now() + connect_limit;
  net::ConnectFailure transport;
  if (net::connect_tcp_within(&irc->net, irc->host, irc->port, connect_limit, wake.fd(), &transport) != 0) {
    buffer_destroy(&irc->buf);
    return transport_failed(irc, transport, connect_limit);
  }
  bool plain_text = false;
  if (secure_link(irc, connect_end, wake.fd(), &plain_text) != 0) {
    close_tcp(&irc->net);
    buffer_destroy(&irc->buf);
    return handshake_failed(irc, plain_text, connect_limit);
  }
  pthread_mutex_init(&irc->send_lock, nullptr);
  set_link_open(*irc, true);
  restart_link_watch(*irc);
  publish_link(*irc, irc->net.socket);
  if (register_and_join(irc, welcome_limit, wake) != 0) {
    release_connection(irc);
    return -1;
  }
  return 0;
}

}  // namespace tarnwick::irc

using namespace tarnwick::irc;

extern "C" {

int irc_connect(irc_t *irc) { return connect_within(irc, kRegistrationTimeLimit); }

void irc_abort(irc_t *irc) { abort_session(*irc); }

void irc_disconnect(irc_t *irc, const char *message) {
  set_link_open(*irc, false);
  if (irc->buf.delimiter == nullptr) return;
  say_goodbye(irc, message);
  // Wakes a reader blocked in a receive or in a send (a PONG to a peer that takes nothing) and
  // the queue's sender; the socket is closed only once the reader is out.
  shut_link(*irc);
  session_outbox(*irc).stop();
  wait_for_readers(*irc);
  // A sender still inside was woken by the shutdown too: the lock comes free at once.
  if (pthread_mutex_lock(&irc->send_lock) != 0) return;
  withdraw_link(*irc);
  close_tcp(&irc->net);
  buffer_destroy(&irc->buf);
  pthread_mutex_unlock(&irc->send_lock);
  pthread_mutex_destroy(&irc->send_lock);
}

}  // extern "C"

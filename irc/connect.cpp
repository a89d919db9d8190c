#include "irc/connect.h"

#include <thread>

#include "irc/link.h"
#include "irc/readers.h"
#include "irc/text.h"
#include "platform/timer.h"

using tarnwick::platform::TimerId;

namespace tarnwick::irc {

namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr int kInitialCapacity = 8192;
// The protocol's line limit: a peer that sends more without CR LF is not an IRC server.
constexpr int kLineLimit = 512;
// The profile's lists are short by design; longer ones are cut rather than flooding the server.
constexpr int kMostListEntries = 10;

int send_one(irc_t *irc, int code, const char *argument) {
  char *args[] = {const_cast<char *>(argument)};
  return irc_send_message(irc, code, args, 1);
}

int send_registration(irc_t *irc) {
  char *user_args[] = {irc->user, irc->realname};
  if (send_one(irc, IRC_SEND_PASS, irc->password) != 0) return -1;
  if (send_one(irc, IRC_SEND_NICK, irc->nick) != 0) return -1;
  return irc_send_message(irc, IRC_SEND_USER, user_args, 2);
}

// Runs on the timer's thread: stop the reader and unblock its receive.
void connect_timeout(irc_t *irc) {
  set_link_open(*irc, false);
  close_tcp(&irc->net);
}

// The timer is always cancelled (and a running routine waited for) before the record's parts
// are released, so a late time-out can never close a newer connection.
class RegistrationTimer {
 public:
  RegistrationTimer(irc_t *irc, std::chrono::milliseconds limit)
      : id_(platform::timer_start(limit, [irc](TimerId) { connect_timeout(irc); })) {}
  ~RegistrationTimer() { cancel(); }
  RegistrationTimer(const RegistrationTimer &) = delete;
  RegistrationTimer &operator=(const RegistrationTimer &) = delete;
  bool armed() const { return id_ != 0; }
  void cancel() {
    if (id_ != 0) platform::timer_cancel(id_);
    id_ = 0;
  }

 private:
  TimerId id_;
};

// Waits for 001, answering 433 with random nicks. 0 with irc->nick set to the registered nick.
int await_welcome(irc_t *irc) {
  char *params[6];
  int count = 0;
  for (;;) {
    const int kind = irc_recv_message(irc, params, &count);
    if (kind == -1) return -1;
    if (kind == IRC_RECV_NICK_IN_USE && irc_send_message(irc, IRC_SEND_NICK, nullptr, 0) != 0)
      return -1;
    if (kind != IRC_RECV_WELCOME) continue;
    if (count > 1) copy_bounded(irc->nick, params[1]);
    return 0;
  }
}

// Sends one command per comma-separated entry of a copy of list, so the record keeps the whole
// list for the next connect.
int send_each(irc_t *irc, const char (&list)[1024], int code) {
  char copy[sizeof list];
  copy_bounded(copy, list);
  char *entries[kMostListEntries];
  int count = 0;
  tokenize(copy, ',', kMostListEntries, entries, &count);
  for (int i = 0; i < count; ++i)
    if (send_one(irc, code, entries[i]) != 0) return -1;
  return 0;
}

void release_connection(irc_t *irc) {
  set_link_open(*irc, false);
  close_tcp(&irc->net);
  buffer_destroy(&irc->buf);
  pthread_mutex_destroy(&irc->send_lock);
}

int register_session(irc_t *irc, std::chrono::milliseconds welcome_limit) {
  if (send_registration(irc) != 0) return -1;
  RegistrationTimer timer(irc, welcome_limit);
  if (!timer.armed()) return -1;
  const int welcomed = await_welcome(irc);
  timer.cancel();
  return welcomed;
}

}  // namespace

int connect_within(irc_t *irc, std::chrono::milliseconds welcome_limit) {
  if (buffer_init(&irc->buf, kLineBreak, 2, kInitialCapacity, kLineLimit) != 0) return -1;
  if (connect_tcp(&irc->net, irc->host, irc->port) != 0) {
    buffer_destroy(&irc->buf);
    return -1;
  }
  pthread_mutex_init(&irc->send_lock, nullptr);
  set_link_open(*irc, true);
  if (register_session(irc, welcome_limit) != 0 || send_each(irc, irc->perform, IRC_SEND_RAW) != 0) {
    release_connection(irc);
    return -1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(irc->autojoin_delay));
  if (send_each(irc, irc->channels, IRC_SEND_JOIN) != 0) {
    release_connection(irc);
    return -1;
  }
  return 0;
}

}  // namespace tarnwick::irc

extern "C" {

int irc_connect(irc_t *irc) { return tarnwick::irc::connect_within(irc, tarnwick::irc::kRegistrationTimeLimit); }

void irc_disconnect(irc_t *irc, const char *message) {
  tarnwick::irc::set_link_open(*irc, false);
  char *args[] = {const_cast<char *>(message)};
  irc_send_message(irc, IRC_SEND_QUIT, args, message == nullptr ? 0 : 1);
  if (irc->buf.delimiter == nullptr || pthread_mutex_lock(&irc->send_lock) != 0) return;
  // Closing under the send lock: no other thread's send is halfway through the socket.
  close_tcp(&irc->net);
  pthread_mutex_unlock(&irc->send_lock);
  // The closed socket ends a read on another thread; its buffer is freed only once it is out
  // (a PING answer it still sends needs the lock, hence the lock is not held while waiting).
  tarnwick::irc::wait_for_readers(*irc);
  pthread_mutex_lock(&irc->send_lock);
  buffer_destroy(&irc->buf);
  pthread_mutex_unlock(&irc->send_lock);
  pthread_mutex_destroy(&irc->send_lock);
}

}  // extern "C"

#include "client/receive_thread.h"

#include <sys/socket.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>

#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/connection.h"
#include "client/dispatch.h"
#include "client/message_hold.h"
#include "client/names_requests.h"
#include "base/event.h"
#include "platform/message_box.h"
#include "platform/window_thread.h"

namespace {

// Whether the thread is inside its reading phase, where it uses the session. Taken together with
// the connected flag, so a disconnect either sees the reader inside or keeps it out.
std::mutex session_use_lock;
bool reader_in_session = false;

bool enter_session() {
  std::lock_guard guard(session_use_lock);
  ClientState& state = client_state();
  if (state.running.load() == 0 || state.connected.load() == 0) return false;
  reader_in_session = true;
  return true;
}

void leave_session() {
  std::lock_guard guard(session_use_lock);
  reader_in_session = false;
}

bool reader_is_in_session() {
  std::lock_guard guard(session_use_lock);
  return reader_in_session;
}

// A reader that has not left the session this long after its receiving half was shut is blocked
// in a send (a PING answer to a peer that stopped reading).
constexpr auto kReaderStuckLimit = std::chrono::milliseconds(300);

// Only the receiving half: the reader's blocked receive ends, the QUIT can still be sent.
void shut_receiving_half() {
  irc_t& session = client_state().session;
  if (session.net.host != nullptr) ::shutdown(session.net.socket, SHUT_RD);
}

// Messages that arrived together are handed to the window thread together, up to this many: one
// wake-up of the window thread per message was most of a busy channel's cost.
constexpr int kBatchSize = 64;

// One received message, with its own copy of the line its parameters point into.
struct HeldMessage {
  char line[sizeof(irc_t::recv_line)];
  char* params[kMostParams];
  int count;
  char16_t wide_text[kWideLineSize];
};

struct Batch {
  HeldMessage held[kBatchSize];
  // Apart from the messages: the views are constructed with the batch, and the rows of the
  // messages are only ever touched by the messages that fill them.
  QStringView wide[kBatchSize][kMostParams];
  IncomingMessage messages[kBatchSize];
  int size = 0;
  bool on_window_thread = false;  // handed over and not yet run
};

// Two batches: while the window thread works one off, this thread reads into the other. A
// batch handed over waits in the window thread's queue, and what runs it marks it done.
struct ReceiveScratch {
  Batch batches[2];
  int filling = 0;
  std::mutex lock;
  std::condition_variable ran;

  Batch& current() { return batches[filling]; }

  void mark_ran(Batch& batch) {
    {
      std::lock_guard guard(lock);
      batch.on_window_thread = false;
    }
    ran.notify_one();
  }

  void wait_until_ran(const Batch& batch) {
    std::unique_lock guard(lock);
    ran.wait(guard, [&] { return !batch.on_window_thread; });
  }
};

// Keeps the message that the engine has just returned, so the engine can read the next line.
void hold(Batch& batch, int kind, const irc_t& session) {
  HeldMessage& copy = batch.held[batch.size];
  std::memcpy(copy.line, session.recv_line, sizeof copy.line);
  for (int i = 0; i < copy.count && i < kMostParams; ++i) {
    const std::ptrdiff_t offset = copy.params[i] - session.recv_line;
    if (offset >= 0 && offset < static_cast<std::ptrdiff_t>(sizeof copy.line))
      copy.params[i] = copy.line + offset;
  }
  QStringView* wide = batch.wide[batch.size];
  convert_params(copy.params, copy.count, copy.wide_text, wide);
  batch.messages[batch.size++] = IncomingMessage{kind, copy.count, copy.params, wide};
}

// The NAMES requests that the messages shown so far asked for; from here, not from the window
// thread, whose sends must never wait for the server.
void send_names_requests() { names_requests_send(client_state().session); }

// Hands the batch being filled over without waiting for it to run, and goes on with the other
// one once the window thread has run that.
void hand_over(QWidget* window, ReceiveScratch& scratch) {
  Batch& batch = scratch.current();
  if (batch.size == 0) return;
  {
    std::lock_guard guard(scratch.lock);
    batch.on_window_thread = true;
  }
  post_to_window_thread([window, &scratch, &batch] {
    run_messages(window, batch.messages, batch.size);
    scratch.mark_ran(batch);
  });
  scratch.filling = 1 - scratch.filling;
  Batch& next = scratch.current();
  scratch.wait_until_ran(next);
  next.size = 0;
  send_names_requests();
}

// Every message handed over has been shown: the engine may act on the session again.
void hand_over_and_wait(QWidget* window, ReceiveScratch& scratch) {
  hand_over(window, scratch);
  for (const Batch& batch : scratch.batches) scratch.wait_until_ran(batch);
}

// Waits for a message, then takes whatever else has arrived without waiting, and hands them over
// in batches, reading on while the window thread works; so a lone message is shown at once and
// a burst keeps both threads busy. Before the engine may wait or act on the session (a PING is
// answered only once every line before it is shown), everything handed over has run.
void read_messages(QWidget* window, ReceiveScratch& scratch) {
  irc_t& session = client_state().session;
  for (;;) {
    HeldMessage* slot = &scratch.current().held[0];
    int kind = irc_recv_message(&session, slot->params, &slot->count);
    while (kind > 0) {
      hold(scratch.current(), kind, session);
      if (scratch.current().size == kBatchSize) hand_over(window, scratch);
      slot = &scratch.current().held[scratch.current().size];
      kind = irc_recv_arrived_message(&session, slot->params, &slot->count);
    }
    hand_over_and_wait(window, scratch);
    send_names_requests();
    if (kind == -1) return;
  }
}

// Shown on the window thread, where widgets live; a shutdown that began meanwhile answers No.
// The state stamp of the moment of asking, or 0 for No.
FlowStamp user_wants_reconnect(QWidget* window) {
  FlowStamp asked_in = 0;
  QPointer<QWidget> owner(window);
  run_on_window_thread([&] {
    ReceiveThreadCall call;
    if (client_state().running.load() == 0 || !owner) return;
    const FlowStamp stamp = client_state_stamp();
    if (message_box(owner, QString::fromUtf16(kReconnectQuestion),
                    QString::fromUtf16(kReconnectCaption), MessageIcon::Question,
                    MessageButtons::YesNo, MessageAnswer::No) == MessageAnswer::Yes)
      asked_in = stamp;
  });
  return asked_in;
}

// Still connected after a failed read: the server or the network ended the connection. The
// messages name the connection (and the question's answer the state) they are about, so that
// whatever the user did meanwhile wins.
void check_connection(QWidget* window, FlowStamp connection) {
  ClientState& state = client_state();
  if (state.connected.load() == 0) return;
  if (state.reader_settings.reconnect_retries.load() != 0) {
    client_send_message(UM_RECONNECT, static_cast<intptr_t>(connection));
    return;
  }
  if (client_send_message(UM_DISCONNECT, static_cast<intptr_t>(connection)) == 0) return;
  if (state.running.load() == 0) return;
  if (const FlowStamp asked_in = user_wants_reconnect(window))
    client_send_message(UM_CONNECT, static_cast<intptr_t>(asked_in));
}

}  // namespace

int receive_thread(QWidget* window) {
  ClientState& state = client_state();
  // Not zeroed: only the rows a message fills are ever touched.
  auto scratch = std::make_unique_for_overwrite<ReceiveScratch>();
  while (state.running.load() != 0) {
    state.wake_event->wait();
    const FlowStamp connection = state.reader_settings.connection.load();
    if (enter_session()) {
      names_requests_reset();
      read_messages(window, *scratch);
      leave_session();
    }
    check_connection(window, connection);
  }
  return 0;
}

void receive_thread_release_session() {
  ClientState& state = client_state();
  bool reading;
  {
    std::lock_guard guard(session_use_lock);
    state.connected.store(0);
    reading = reader_in_session;
  }
  if (!reading) return;
  shut_receiving_half();
  const auto limit = std::chrono::steady_clock::now() + kReaderStuckLimit;
  wait_serving_window_calls(
      [&] { return !reader_is_in_session() || std::chrono::steady_clock::now() >= limit; });
  if (!reader_is_in_session()) return;
  // Stuck in a send to a peer that reads no more: no QUIT could follow it anyway.
  irc_abort(&state.session);
  wait_serving_window_calls([] { return !reader_is_in_session(); });
}

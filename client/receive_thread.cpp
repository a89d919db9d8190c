#include "client/receive_thread.h"

#include <sys/socket.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>

#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/dispatch.h"
#include "client/message_hold.h"
#include "platform/event.h"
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

// Messages that arrived together are handed to the window thread together, up to this many: one
// wake-up of the window thread per message was most of a busy channel's cost.
constexpr int kBatchSize = 32;

// One received message, with its own copy of the line its parameters point into.
struct HeldMessage {
  char line[sizeof(irc_t::recv_line)];
  char* params[kMostParams];
  int count;
  char16_t wide[kMostParams][kWideParamSize];
};

// The per-thread working storage: one set, reused for every batch.
struct ReceiveScratch {
  HeldMessage held[kBatchSize];
  IncomingMessage batch[kBatchSize];
  int size = 0;
};

// Keeps the message that the engine has just returned, so the engine can read the next line.
void hold(ReceiveScratch& scratch, int kind, const irc_t& session) {
  HeldMessage& copy = scratch.held[scratch.size];
  std::memcpy(copy.line, session.recv_line, sizeof copy.line);
  for (int i = 0; i < copy.count && i < kMostParams; ++i) {
    const std::ptrdiff_t offset = copy.params[i] - session.recv_line;
    if (offset >= 0 && offset < static_cast<std::ptrdiff_t>(sizeof copy.line))
      copy.params[i] = copy.line + offset;
  }
  convert_params(copy.params, copy.count, copy.wide);
  scratch.batch[scratch.size++] = IncomingMessage{kind, copy.count, copy.params, copy.wide};
}

void flush(QWidget* window, ReceiveScratch& scratch) {
  if (scratch.size > 0) dispatch_messages(window, scratch.batch, scratch.size);
  scratch.size = 0;
}

// Waits for a message, then takes whatever else the engine can give without waiting, and hands
// them over; so a lone message is shown at once and a burst goes over in batches.
void read_messages(QWidget* window, ReceiveScratch& scratch) {
  irc_t& session = client_state().session;
  for (;;) {
    HeldMessage* slot = &scratch.held[0];
    int kind = irc_recv_message(&session, slot->params, &slot->count);
    while (kind > 0) {
      hold(scratch, kind, session);
      if (scratch.size == kBatchSize) break;
      slot = &scratch.held[scratch.size];
      kind = irc_recv_buffered_message(&session, slot->params, &slot->count);
    }
    flush(window, scratch);
    if (kind == -1) return;
  }
}

// Shown on the window thread, where widgets live; a shutdown that began meanwhile answers No.
bool user_wants_reconnect(QWidget* window) {
  bool yes = false;
  QPointer<QWidget> owner(window);
  run_on_window_thread([&] {
    ReceiveThreadCall call;
    if (client_state().running.load() == 0 || !owner) return;
    yes = message_box(owner, QString::fromUtf16(kReconnectQuestion),
                      QString::fromUtf16(kReconnectCaption), MessageIcon::Question,
                      MessageButtons::YesNo, MessageAnswer::No) == MessageAnswer::Yes;
  });
  return yes;
}

// Still connected after a failed read: the server or the network ended the connection.
void check_connection(QWidget* window) {
  ClientState& state = client_state();
  if (state.connected.load() == 0) return;
  if (state.settings.reconnect_retries != 0) {
    client_send_message(UM_RECONNECT);
    return;
  }
  client_send_message(UM_DISCONNECT);
  if (state.running.load() != 0 && user_wants_reconnect(window)) client_send_message(UM_CONNECT);
}

}  // namespace

int receive_thread(QWidget* window) {
  ClientState& state = client_state();
  // Not zeroed: only the rows a message fills are ever touched.
  auto scratch = std::make_unique_for_overwrite<ReceiveScratch>();
  while (state.running.load() != 0) {
    state.wake_event->wait();
    if (enter_session()) {
      read_messages(window, *scratch);
      leave_session();
    }
    check_connection(window);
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
  // Only the receiving half: the reader's blocked receive ends, the QUIT can still be sent.
  if (state.session.net.host != nullptr) ::shutdown(state.session.net.socket, SHUT_RD);
  wait_serving_window_calls([] { return !reader_is_in_session(); });
}

#include "client/receive_thread.h"

#include <sys/socket.h>

#include <QPointer>
#include <QString>
#include <QWidget>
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

// The per-thread working storage: one set, reused for every message.
struct ReceiveScratch {
  char* params[kMostParams] = {};
  int count = 0;
  char16_t wide[kMostParams][kWideParamSize] = {};
};

void read_messages(QWidget* window, ReceiveScratch& scratch) {
  irc_t& session = client_state().session;
  for (;;) {
    const int kind = irc_recv_message(&session, scratch.params, &scratch.count);
    if (kind == -1) return;
    convert_params(scratch.params, scratch.count, scratch.wide);
    IncomingMessage message{kind, scratch.count, scratch.params, scratch.wide};
    dispatch_message(window, message);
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
  auto scratch = std::make_unique<ReceiveScratch>();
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

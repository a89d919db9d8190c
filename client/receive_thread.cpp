#include "client/receive_thread.h"

#include <sys/socket.h>

#include <QString>
#include <algorithm>
#include <atomic>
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
#include "client/screens.h"
#include "base/event.h"
#include "client/window_thread.h"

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

// Room of one message's copies, in UTF-16 units: its line, the wide text of its parameters, its
// tags and its batch.
constexpr std::size_t kMostCopyUnits =
    (sizeof(irc_t::recv_line) + sizeof(irc_t::recv_tags) + sizeof(irc_t::recv_batch)) / sizeof(char16_t) +
    kWideLineSize + 2;

struct Batch {
  // The messages' copies, packed one after another: only as much of it is ever touched as they
  // fill, a few hundred bytes for each short line of a flood.
  char16_t copies[kBatchSize * kMostCopyUnits];
  std::size_t copied = 0;  // units of copies in use
  char* params[kBatchSize][kMostParams];
  int counts[kBatchSize];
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

bool inside_line(const char* param, const irc_t& session) {
  return param >= session.recv_line && param < session.recv_line + sizeof session.recv_line;
}

// The bytes of the engine's line that the parameters use: up to the end of the last one.
std::size_t used_length(char* const* params, int count, const irc_t& session) {
  std::size_t used = 0;
  for (int i = 0; i < count; ++i)
    if (inside_line(params[i], session))
      used = std::max(used, static_cast<std::size_t>(params[i] - session.recv_line) +
                                std::strlen(params[i]) + 1);
  return used;
}

// The message's batch, copied to at; empty (and nothing copied) outside a batch, which is every
// line of a server without batches.
std::string_view copy_batch(char* at, const irc_t& session) {
  if (session.recv_batch_serial == 0) return {};
  const std::size_t size = std::strlen(session.recv_batch);
  std::memcpy(at, session.recv_batch, size);
  return std::string_view(at, size);
}

// Keeps the message that the engine has just returned, so the engine can read the next line.
void hold(Batch& batch, int kind, const irc_t& session) {
  const int at = batch.size;
  char** params = batch.params[at];
  const int count = std::min(batch.counts[at], kMostParams);
  char* line = reinterpret_cast<char*>(batch.copies + batch.copied);
  const std::size_t line_size = used_length(params, count, session);
  std::memcpy(line, session.recv_line, line_size);
  for (int i = 0; i < count; ++i)
    if (inside_line(params[i], session)) params[i] = line + (params[i] - session.recv_line);
  char16_t* wide_text = batch.copies + batch.copied + (line_size + 1) / sizeof(char16_t);
  const std::size_t units = convert_params(params, count, wide_text, batch.wide[at]);
  char* tags = reinterpret_cast<char*>(wide_text + units);
  const auto tags_size = static_cast<std::size_t>(session.recv_tags_size);
  std::memcpy(tags, session.recv_tags, tags_size);
  const std::string_view told = copy_batch(tags + tags_size, session);
  batch.copied = static_cast<std::size_t>(wide_text + units - batch.copies) +
                 (tags_size + told.size() + 2) / sizeof(char16_t);
  batch.messages[batch.size++] = IncomingMessage{kind,
                                                 batch.counts[at],
                                                 params,
                                                 batch.wide[at],
                                                 other_message_command(kind, params, count),
                                                 std::string_view(tags, tags_size),
                                                 session.recv_replayed != 0,
                                                 told,
                                                 session.recv_batch_serial};
}

// The NAMES requests that the messages shown so far asked for; from here, not from the window
// thread, whose sends must never wait for the server.
void send_names_requests() { names_requests_send(client_state().session); }

// Hands the batch being filled over without waiting for it to run, and goes on with the other
// one once the window thread has run that.
void hand_over(ReceiveScratch& scratch) {
  Batch& batch = scratch.current();
  if (batch.size == 0) return;
  {
    std::lock_guard guard(scratch.lock);
    batch.on_window_thread = true;
  }
  post_to_window_thread(
      [&scratch, &batch] {
        run_messages(batch.messages, batch.size);
        scratch.mark_ran(batch);
      },
      [&scratch, &batch] { scratch.mark_ran(batch); });
  scratch.filling = 1 - scratch.filling;
  Batch& next = scratch.current();
  scratch.wait_until_ran(next);
  next.size = 0;
  next.copied = 0;
  send_names_requests();
}

// Every message handed over has been shown: the engine may act on the session again.
void hand_over_and_wait(ReceiveScratch& scratch) {
  hand_over(scratch);
  for (const Batch& batch : scratch.batches) scratch.wait_until_ran(batch);
}

// Waits for a message, then takes whatever else has arrived without waiting, and hands them over
// in batches, reading on while the window thread works; so a lone message is shown at once and
// a burst keeps both threads busy. Before the engine may wait or act on the session (a PING is
// answered only once every line before it is shown), everything handed over has run.
//
// Once the window thread asks for the session back (a disconnect or the shutdown), what is still
// buffered is left unread: a flood in the socket would otherwise keep the reader, and the window
// thread serving it, busy for as long as it lasts.
void read_messages(ReceiveScratch& scratch) {
  irc_t& session = client_state().session;
  const std::atomic<int>& connected = client_state().connected;
  while (connected.load() != 0) {
    Batch* batch = &scratch.current();
    int kind = irc_recv_message(&session, batch->params[0], &batch->counts[0]);
    while (kind > 0) {
      hold(*batch, kind, session);
      if (batch->size == kBatchSize) hand_over(scratch);
      if (connected.load() == 0) {
        kind = -1;
        break;
      }
      batch = &scratch.current();
      kind = irc_recv_arrived_message(&session, batch->params[batch->size],
                                      &batch->counts[batch->size]);
    }
    hand_over_and_wait(scratch);
    send_names_requests();
    if (kind == -1) return;
  }
}

// Asked on the window thread, where widgets live; a shutdown that began meanwhile, or the client
// window gone, answers No. The state stamp of the moment of asking, or 0 for No.
FlowStamp user_wants_reconnect() {
  FlowStamp asked_in = 0;
  run_on_window_thread([&] {
    ReceiveThreadCall call;
    if (client_state().running.load() == 0) return;
    const FlowStamp stamp = client_state_stamp();
    if (client_screens().ask(QString::fromUtf16(kReconnectQuestion),
                             QString::fromUtf16(kReconnectCaption), QuestionDefault::No))
      asked_in = stamp;
  });
  return asked_in;
}

// Still connected after a failed read: the server or the network ended the connection. The
// messages name the connection (and the question's answer the state) they are about, so that
// whatever the user did meanwhile wins.
void check_connection(FlowStamp connection) {
  ClientState& state = client_state();
  if (state.connected.load() == 0) return;
  if (state.reader_settings.reconnect_retries.load() != 0) {
    client_send_message(UM_RECONNECT, static_cast<intptr_t>(connection));
    return;
  }
  if (client_send_message(UM_DISCONNECT, static_cast<intptr_t>(connection)) == 0) return;
  if (state.running.load() == 0) return;
  if (const FlowStamp asked_in = user_wants_reconnect())
    client_send_message(UM_CONNECT, static_cast<intptr_t>(asked_in));
}

}  // namespace

int receive_thread() {
  ClientState& state = client_state();
  // Not zeroed: only what the messages fill is ever touched.
  auto scratch = std::make_unique_for_overwrite<ReceiveScratch>();
  while (state.running.load() != 0) {
    state.wake_event->wait();
    const FlowStamp connection = state.reader_settings.connection.load();
    if (enter_session()) {
      names_requests_reset();
      read_messages(*scratch);
      leave_session();
    }
    check_connection(connection);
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

#include "irc/outbox.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

#include "irc/link.h"
#include "irc/send.h"
#include "irc/session_side.h"
#include "net/tcp_limits.h"

namespace tarnwick::irc {

Queued Outbox::push(irc_t &irc, std::string line, bool past_limit) {
  std::lock_guard lock(mutex_);
  if (!past_limit && lines_.size() >= kOutboxLines) return Queued::full;
  if (!sender_.joinable()) {
    try {
      sender_ = std::thread([this, record = &irc] { send_lines(record); });
    } catch (const std::system_error &) {
      return Queued::failed;
    }
  }
  lines_.push_back(std::move(line));
  changed_.notify_all();
  return Queued::yes;
}

bool Outbox::wait_until_empty(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline, [this] { return lines_.empty() && !sending_; });
}

void Outbox::stop() {
  std::unique_lock lock(mutex_);
  if (!sender_.joinable()) return;
  stopping_ = true;
  changed_.notify_all();
  std::thread sender = std::move(sender_);
  lock.unlock();
  sender.join();
  lock.lock();
  lines_.clear();
  stopping_ = false;
}

// A failed send means the link is gone (or the send limit shut it down, and the reader sees the
// connection end): the lines behind it can never arrive and are dropped, not each tried and
// reported. Lines queued after that are tried, as any send on a record not yet disconnected.
void Outbox::send_lines(irc_t *irc) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
    if (stopping_) return;
    const std::string line = std::move(lines_.front());
    lines_.pop_front();
    sending_ = true;
    lock.unlock();
    const int sent = send_built_line(irc, line.data(), static_cast<long>(line.size()), net::kNoDeadline);
    lock.lock();
    if (sent != 0) lines_.clear();
    sending_ = false;
    changed_.notify_all();
  }
}

}  // namespace tarnwick::irc

using namespace tarnwick::irc;

namespace {

bool is_label(std::string_view label) {
  if (label.empty()) return false;
  return std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The line with "@label=<label> " before it while the whole still fits the send line.
std::string labeled(std::string line, std::string_view label) {
  const std::string tag = "@label=" + std::string(label) + ' ';
  if (tag.size() + line.size() + 2 > sizeof irc_t::send_line) return line;
  return tag + line;
}

int queue_line(irc_t *irc, int code, char **args, int argc, std::string_view label) {
  char line[512];
  const long length = build_message(irc, code, args, argc, line);
  if (length < 0 || irc->buf.delimiter == nullptr || !link_is_open(*irc)) return -1;
  std::string built(line, static_cast<std::size_t>(length));
  if (!label.empty()) built = labeled(std::move(built), label);
  switch (session_outbox(*irc).push(*irc, std::move(built))) {
    case Queued::yes: return 0;
    case Queued::full: return IRC_QUEUE_FULL;
    case Queued::failed: break;
  }
  return -1;
}

}  // namespace

extern "C" int irc_queue_message(irc_t *irc, int code, char **args, int argc) {
  return queue_line(irc, code, args, argc, {});
}

extern "C" int irc_queue_labeled_message(irc_t *irc, const char *label, int code, char **args, int argc) {
  if (label == nullptr || !is_label(label)) return -1;
  return queue_line(irc, code, args, argc, label);
}

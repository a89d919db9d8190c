#include "client/names_requests.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ChannelRequests {
  bool outstanding = false;  // sent, and its reply has not ended yet
  bool wanted = false;       // a change came since the last request went out
  Clock::time_point sent_at;
  std::string name;  // as the latest change wrote it
};

std::mutex requests_lock;
std::chrono::milliseconds answer_limit = kNamesAnswerLimit;
// By channel name with ASCII letters lowered, as the server compares them.
std::map<std::string, ChannelRequests> requests;
// The channel whose reply lines (353) are arriving. A reply ends with its 366, which reaches the
// client only as an untyped line; but the server writes the whole reply at once, so the first
// line after the channel's 353s that is not one of them is its end.
std::string replying;

void end_reply() {
  const auto found = requests.find(replying);
  if (found != requests.end()) found->second.outstanding = false;
  replying.clear();
}

std::string key_of(const char* channel) {
  std::string key(channel);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

bool due(const ChannelRequests& entry, Clock::time_point now) {
  return entry.wanted && (!entry.outstanding || now - entry.sent_at >= answer_limit);
}

// The channels whose request goes out now; marked as sent.
std::vector<std::string> take_due() {
  std::vector<std::string> channels;
  const Clock::time_point now = Clock::now();
  std::lock_guard guard(requests_lock);
  for (auto& item : requests) {
    ChannelRequests& entry = item.second;
    if (!due(entry, now)) continue;
    entry.outstanding = true;
    entry.wanted = false;
    entry.sent_at = now;
    channels.push_back(entry.name);
  }
  return channels;
}

}  // namespace

void names_requests_reset() {
  std::lock_guard guard(requests_lock);
  requests.clear();
  replying.clear();
}

void names_request(const char* channel) {
  std::lock_guard guard(requests_lock);
  ChannelRequests& entry = requests[key_of(channel)];
  entry.wanted = true;
  entry.name = channel;
}

bool names_request_outstanding(const char* channel) {
  std::lock_guard guard(requests_lock);
  const auto found = requests.find(key_of(channel));
  return found != requests.end() && found->second.outstanding;
}

void names_reply_seen(const char* channel) {
  std::lock_guard guard(requests_lock);
  std::string key = key_of(channel);
  if (!replying.empty() && replying != key) end_reply();
  replying = std::move(key);
}

void names_other_message_seen() {
  std::lock_guard guard(requests_lock);
  if (!replying.empty()) end_reply();
}

void names_requests_send(irc_t& session) {
  for (std::string& channel : take_due()) {
    char* args[] = {channel.data()};
    irc_send_message(&session, IRC_SEND_NAMES, args, 1);
  }
}

void names_requests_answer_limit_set(std::chrono::milliseconds limit) {
  std::lock_guard guard(requests_lock);
  answer_limit = limit;
}

std::chrono::milliseconds names_requests_answer_limit() {
  std::lock_guard guard(requests_lock);
  return answer_limit;
}

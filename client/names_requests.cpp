#include "client/names_requests.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ChannelRequests {
  bool outstanding = false;  // sent, no reply yet
  bool wanted = false;       // a change came since the last request went out
  Clock::time_point sent_at;
  std::string name;  // as the latest change wrote it
};

std::mutex requests_lock;
std::chrono::milliseconds answer_limit = kNamesAnswerLimit;
// By channel name with ASCII letters lowered, as the server compares them.
std::map<std::string, ChannelRequests> requests;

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
}

void names_request(const char* channel) {
  std::lock_guard guard(requests_lock);
  ChannelRequests& entry = requests[key_of(channel)];
  entry.wanted = true;
  entry.name = channel;
}

void names_reply_seen(const char* channel) {
  std::lock_guard guard(requests_lock);
  const auto found = requests.find(key_of(channel));
  if (found != requests.end()) found->second.outstanding = false;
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

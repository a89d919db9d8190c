// The server lines of a flood: channel talk from many nicks (80-byte texts, one in a hundred
// naming the user, a few with links), the user's own joins with NAMES replies, and a channel life
// of joins, parts, quits and nick changes that keeps every channel's membership at its size.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tarnwick::flood {

// The user's nick in every flood; no generated text contains it by chance.
inline constexpr const char *kOwnNick = "zqme";

// The user's JOIN of channel, a NAMES reply listing members (with a few '@' and '+' prefixes)
// in lines of at most 512 bytes, and its end (366).
std::string join_with_names(const std::string &channel, const std::vector<std::string> &members);

// The lines of burst, each with the tags a server that has server-time and message-tags on puts
// before it: "@time=<now, in ms>;msgid=<a 16-character id> ".
std::string with_tags(const std::string &burst);

// Nicks "<stem>0" .. "<stem><count - 1>".
std::vector<std::string> numbered_nicks(const std::string &stem, int count);

// Channel talk: PRIVMSGs from the given speakers to the channels in turn.
class Talk {
 public:
  Talk(std::vector<std::string> channels, std::vector<std::string> speakers, std::uint32_t seed = 1);
  // Appends n lines to out.
  void append(std::size_t n, std::string &out);
  // One PRIVMSG of speaker to channel: an 80-byte text.
  void append_line(const std::string &speaker, const std::string &channel, std::string &out);

 private:
  std::string text();

  std::vector<std::string> channels_;
  std::vector<std::string> speakers_;
  std::mt19937 random_;
  std::uint64_t lines_ = 0;
};

// Channels whose members talk and come and go: every `event_every`-th line is a part, a quit or a
// nick change, each at once balanced by a join of a new nick, so every channel keeps its size.
class ChannelLife {
 public:
  ChannelLife(int channels, int members, int event_every, std::uint32_t seed = 7);
  // The user's joins of every channel with their NAMES replies.
  std::string joins() const;
  // Appends n talk lines (and the events among them) to out.
  void append(std::size_t n, std::string &out);

 private:
  void append_event(std::size_t channel, std::string &out);
  std::string fresh_nick(std::size_t channel);

  std::vector<std::string> names_;
  std::vector<std::vector<std::string>> members_;
  int event_every_;
  std::mt19937 random_;
  Talk talk_;
  std::uint64_t lines_ = 0;
  std::uint64_t nicks_made_ = 0;
};

}  // namespace tarnwick::flood

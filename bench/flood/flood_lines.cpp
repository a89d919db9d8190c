/*
 * Builds the text of server lines, ended by CR LF, and sends nothing itself: callers collect it in
 * a string and play that as a burst. A join reply introduces a channel and its members, talk lines
 * then fill it, and tags go before finished lines as a last step. The channel life keeps its
 * member lists in step with the lines it writes and uses an inner talk generator for the texts.
 * Line counts and seeded generators carry on between calls, so the same calls in the same order
 * give the same talk.
 */
#include "flood_lines.h"

#include <chrono>
#include <cstdio>
#include <string_view>

namespace tarnwick::flood {
namespace {

constexpr std::string_view kWords[] = {
    "hello", "there", "anyone", "seen", "the", "build", "today", "works", "for", "bit",
    "slow", "again", "lunch", "later", "patch", "looks", "good", "to", "land", "thanks",
    "ship", "it", "coffee", "first", "review", "queue", "green", "red", "flaky", "test"};
constexpr std::size_t kTextBytes = 80;

std::string user_prefix(const std::string &nick) { return ":" + nick + "!" + nick + "@host.flood.test"; }

// The server's stamp of this moment, as server-time writes it.
std::string time_tag_now() {
  using namespace std::chrono;
  // Floored to the millisecond and then to the day, so the rest is never negative and stays under
  // 24 hours.
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lld.%03lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
  return text;
}

}  // namespace

// The clock is read once, so the lines of one call share a stamp. The serial starts over with each
// call, so two calls give the same ids.
std::string with_tags(const std::string &burst) {
  const std::string time = "@time=" + time_tag_now() + ";msgid=";
  std::string tagged;
  tagged.reserve(burst.size() + (burst.size() / 100 + 1) * (time.size() + 17));
  std::size_t serial = 0;
  for (std::size_t at = 0; at < burst.size();) {
    const std::size_t end = burst.find("\r\n", at);
    // A last piece without CR LF is tagged too and stays without one.
    const std::size_t next = end == std::string::npos ? burst.size() : end + 2;
    char id[24];
    // The odd multiplier keeps the ids of one call distinct and the padding fills 16 hex digits:
    // serial 1 gives 000000009e3779b1.
    std::snprintf(id, sizeof id, "%016zx ", ++serial * 2654435761u);
    tagged.append(time).append(id).append(burst, at, next - at);
    at = next;
  }
  return tagged;
}

std::vector<std::string> numbered_nicks(const std::string &stem, int count) {
  std::vector<std::string> nicks;
  for (int i = 0; i < count; ++i) nicks.push_back(stem + std::to_string(i));
  return nicks;
}

std::string join_with_names(const std::string &channel, const std::vector<std::string> &members) {
  std::string out = user_prefix(kOwnNick) + " JOIN :" + channel + "\r\n";
  const std::string head = ":flood.test 353 " + std::string(kOwnNick) + " = " + channel + " :";
  // The user's own nick comes first, so an empty member list still gives one 353 line.
  std::string line = head + "@" + kOwnNick;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Index 0 gets '@' and 7 gets '+'; 140 divides by both and gets '@', as that test comes first.
    const std::string entry = (i % 20 == 0 ? "@" : i % 7 == 0 ? "+" : "") + members[i];
    // 510 leaves room for CR LF within 512 bytes, and the 1 is the space before the entry.
    if (line.size() + 1 + entry.size() > 510) {
      out += line + "\r\n";
      line = head + entry;
    } else {
      line += " " + entry;
    }
  }
  out += line + "\r\n";
  out += ":flood.test 366 " + std::string(kOwnNick) + " " + channel + " :End of /NAMES list.\r\n";
  return out;
}

Talk::Talk(std::vector<std::string> channels, std::vector<std::string> speakers, std::uint32_t seed)
    : channels_(std::move(channels)), speakers_(std::move(speakers)), random_(seed) {}

// Both lists must be non-empty, since their sizes are divisors. The turn carries over: with 3
// channels, 4 lines end on the first and the next call starts on the second.
void Talk::append(std::size_t n, std::string &out) {
  for (std::size_t i = 0; i < n; ++i)
    append_line(speakers_[random_() % speakers_.size()], channels_[lines_ % channels_.size()], out);
}

void Talk::append_line(const std::string &speaker, const std::string &channel, std::string &out) {
  out += user_prefix(speaker);
  out += " PRIVMSG ";
  out += channel;
  out += " :";
  out += text();
  out += "\r\n";
  ++lines_;
}

// One in a hundred texts names the user and two in a hundred carry a link.
std::string Talk::text() {
  std::string text;
  if (lines_ % 100 == 0) text = std::string(kOwnNick) + ": ";
  if (lines_ % 50 == 25) text += "see https://example.org/notes/" + std::to_string(lines_) + " ";
  while (text.size() < kTextBytes) {
    text += kWords[random_() % std::size(kWords)];
    text += ' ';
  }
  text.resize(kTextBytes);
  return text;
}

// talk_ gets filler lists because only its append_line is used here, which takes speaker and
// channel from the caller. event_every is a divisor and must not be zero.
ChannelLife::ChannelLife(int channels, int members, int event_every, std::uint32_t seed)
    : event_every_(event_every), random_(seed), talk_({"#x"}, {"x"}, seed) {
  for (int c = 0; c < channels; ++c) {
    names_.push_back("#soak" + std::to_string(c));
    members_.push_back(numbered_nicks("c" + std::to_string(c) + "u", members));
  }
}

// Lists the members as they are now, so take it before append to match the lines that follow.
std::string ChannelLife::joins() const {
  std::string out;
  for (std::size_t c = 0; c < names_.size(); ++c) out += join_with_names(names_[c], members_[c]);
  return out;
}

void ChannelLife::append(std::size_t n, std::string &out) {
  for (std::size_t i = 0; i < n; ++i, ++lines_) {
    const std::size_t channel = lines_ % names_.size();
    // The event comes on top of the n talk lines and goes first, so a nick that has just left is
    // not picked to speak.
    if (lines_ % event_every_ == 0) append_event(channel, out);
    const auto &members = members_[channel];
    talk_.append_line(members[random_() % members.size()], names_[channel], out);
  }
}

// The "n" keeps new nicks apart from the starting ones, which have a "u", and the shared count
// never gives one twice.
std::string ChannelLife::fresh_nick(std::size_t channel) {
  return "c" + std::to_string(channel) + "n" + std::to_string(++nicks_made_);
}

// Every member belongs to one channel, so a quit or a nick change touches that channel alone.
void ChannelLife::append_event(std::size_t channel, std::string &out) {
  auto &members = members_[channel];
  const std::size_t pick = random_() % members.size();
  const std::string leaving = members[pick];
  const std::string arriving = fresh_nick(channel);
  switch ((lines_ / event_every_) % 3) {
    case 0:
      out += user_prefix(leaving) + " PART " + names_[channel] + " :later\r\n";
      out += user_prefix(arriving) + " JOIN :" + names_[channel] + "\r\n";
      break;
    case 1:
      out += user_prefix(leaving) + " QUIT :Quit: gone\r\n";
      out += user_prefix(arriving) + " JOIN :" + names_[channel] + "\r\n";
      break;
    default:
      out += user_prefix(leaving) + " NICK :" + arriving + "\r\n";
      break;
  }
  members[pick] = arriving;
}

}  // namespace tarnwick::flood

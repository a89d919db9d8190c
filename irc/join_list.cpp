#include "irc/join_list.h"

#include <algorithm>
#include <utility>

namespace tarnwick::irc {

namespace {

// 512 bytes per line, CR LF included, on both sides of the link.
constexpr std::size_t kLineRoom = 510;
constexpr std::size_t kMostEntries = 10;

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

JoinEntry parse_entry(std::string_view entry) {
  const std::size_t blank = entry.find(' ');
  if (blank == std::string_view::npos) return {std::string(entry), {}};
  return {std::string(entry.substr(0, blank)), std::string(trim_blanks(entry.substr(blank)))};
}

// One JOIN under construction.
class JoinLine {
 public:
  bool empty() const { return channels_.empty(); }
  void add(const JoinEntry& entry) {
    if (!empty()) channels_ += ',';
    channels_ += entry.channel;
    if (entry.key.empty()) return;
    if (!keys_.empty()) keys_ += ',';
    keys_ += entry.key;
  }
  // Keys are a middle parameter unless they begin with ':', which would make them the trailing
  // one; without keys the channels are the trailing parameter, as a single JOIN always was.
  std::string text() const {
    if (keys_.empty()) return "JOIN :" + channels_;
    return "JOIN " + channels_ + (keys_.front() == ':' ? " :" : " ") + keys_;
  }

 private:
  std::string channels_;
  std::string keys_;
};

}  // namespace

std::vector<JoinEntry> parse_channel_list(std::string_view list) {
  std::vector<JoinEntry> entries;
  while (!list.empty() && entries.size() < kMostEntries) {
    const std::size_t comma = list.find(',');
    const std::string_view entry = trim_blanks(list.substr(0, comma));
    if (!entry.empty()) entries.push_back(parse_entry(entry));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return entries;
}

std::vector<std::string> join_lines(const std::vector<JoinEntry>& entries) {
  std::vector<JoinEntry> ordered = entries;
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const JoinEntry& entry) { return !entry.key.empty(); });
  std::vector<std::string> lines;
  JoinLine line;
  for (const JoinEntry& entry : ordered) {
    JoinLine wider = line;
    wider.add(entry);
    if (line.empty() || wider.text().size() <= kLineRoom) {
      line = std::move(wider);
      continue;
    }
    lines.push_back(line.text());
    line = JoinLine();
    line.add(entry);
  }
  if (!line.empty()) lines.push_back(line.text());
  return lines;
}

}  // namespace tarnwick::irc

// The JOIN lines for a list of channels, each with the key it needs, if any.
//
//   JOIN #keyed1,#keyed2,#open1,#open2 key1,key2
//
// A JOIN pairs its keys with its channels by position, so within one line every channel with a
// key comes before every channel without one, and its keys follow in the same order.
#ifndef TARNWICK_IRC_JOIN_LIST_H
#define TARNWICK_IRC_JOIN_LIST_H

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::irc {

struct JoinEntry {
  std::string channel;
  std::string key;  // empty: the channel needs none
};

// A profile's channel list: entries separated by ',', each "CHANNEL" or "CHANNEL KEY", blanks
// around the words dropped. Empty entries are skipped; only the first ten are taken, as of every
// list the engine sends after the welcome.
std::vector<JoinEntry> parse_channel_list(std::string_view list);

// The lines (without CR LF) that join every entry in the fewest JOINs of at most 510 bytes, the
// entries' order kept apart from the keyed ones going first. A line without keys reads
// "JOIN :#a,#b". An entry too long for a line of its own still gets one, which the engine's send
// refuses like any line over the limit.
std::vector<std::string> join_lines(const std::vector<JoinEntry>& entries);

}  // namespace tarnwick::irc

#endif

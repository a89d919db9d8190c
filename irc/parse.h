// Classification of one server line, without sockets: the prefix split, the command match, the
// parameter layout of each kind and the learning of the 005 naming rules. irc_recv_message is the
// loop around it; tests, fuzzers and benchmarks drive it directly.
#ifndef TARNWICK_IRC_PARSE_H
#define TARNWICK_IRC_PARSE_H

#include <string_view>

#include "irc/irc.h"

namespace tarnwick::irc {

// Results besides the IRC_RECV_* kinds and -1.
inline constexpr int kLineSkipped = 0;  // nothing for the caller: read the next line
inline constexpr int kLinePing = 1;     // a PING to answer; *ping_parameter is its parameter

// Whether line (NUL-terminated, CR LF removed) is a PING, with or without a prefix: its command
// word begins with "PING". *parameter is then everything after the blank that ends the command,
// or NULL when none follows.
bool find_ping(char *line, char **parameter);
// Where the command word of line begins: at the start, or past the prefix and its blanks; npos
// for a prefix without a command.
std::size_t command_start(std::string_view line);
// The same test on a line not split yet, without its parameter.
bool is_ping(std::string_view line);

// Classifies one NUL-terminated line (CR LF already removed), splitting it in place.
//  - kLinePing: a PING (find_ping); *ping_parameter is its parameter. params and *count are
//    left alone.
//  - kLineSkipped: a line without a prefix, a known command without parameters, a 005 line (its
//    naming rules are stored in irc), a 353 reply without its three words.
//  - an IRC_RECV_* kind: *count entries in params (room for 6), pointing into line.
//  - -1: a prefixed line without a command word.
// Besides 005, a NICK of the own nick (exact case) updates irc->nick.
int classify_line(irc_t *irc, char *line, char **params, int *count, char **ping_parameter);

}  // namespace tarnwick::irc

#endif

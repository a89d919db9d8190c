/*
 * Turns the words of a 005 reply into limits and character sets on the irc record, which
 * irc_validate_channel and irc_get_nick consult later. learn_isupport cuts the line into words and
 * each word at its '='; learn_token then picks the field by key. Values accumulate across lines, a
 * later one replacing an earlier.
 */
#include "irc/isupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "irc/text.h"

namespace tarnwick::irc {

namespace {

// A 005 line carries at most 13 tokens by the protocol; words beyond the 15th are ignored.
constexpr int kMostWords = 15;

// The decimal value of the leading digits, 0 without any, capped so it cannot overflow.
int32_t leading_number(const char *text) {
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Tested after each digit, so value stays far inside 64 bits: "2147483648" returns 2147483647.
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// PREFIX=(modes)symbols, taken only when both halves have the same length.
void learn_prefix(irc_t &irc, const char *value) {
  // An empty value has no character to step over; modes would start past the terminator.
  if (*value == '\0') return;
  const char *modes = value + 1;
  const char *close = std::strchr(modes, ')');
  if (close == nullptr) return;
  const std::string_view mode_list(modes, static_cast<std::size_t>(close - modes));
  const char *symbols = close + 1;
  // "(ov)@+" gives 2 and 2 and is stored; "(ov)@" gives 2 and 1, leaving the previous pair intact.
  if (mode_list.size() != std::strlen(symbols)) return;
  const std::size_t kept = std::min(mode_list.size(), sizeof irc.prefix_modes - 1);
  std::memcpy(irc.prefix_modes, mode_list.data(), kept);
  irc.prefix_modes[kept] = '\0';
  copy_bounded(irc.prefix_symbols, symbols);
}

// Matches exactly, case included; an unknown name falls back to ASCII.
int32_t casemapping_of(std::string_view name) {
  if (name == "rfc1459") return IRC_CASEMAPPING_RFC1459;
  if (name == "strict-rfc1459") return IRC_CASEMAPPING_STRICT_RFC1459;
  if (name == "rfc7613") return IRC_CASEMAPPING_RFC7613;
  return IRC_CASEMAPPING_ASCII;
}

// NICKLEN and MAXNICKLEN share one field, so whichever comes last wins.
void learn_token(irc_t &irc, std::string_view key, const char *value) {
  if (key.starts_with("CHANTYPES"))
    copy_bounded(irc.chantypes, value);
  else if (key.starts_with("PREFIX"))
    learn_prefix(irc, value);
  else if (key.starts_with("CHANNELLEN"))
    irc.channellen = leading_number(value);
  else if (key.starts_with("NICKLEN") || key.starts_with("MAXNICKLEN"))
    irc.nicklen = leading_number(value);
  else if (key == "CASEMAPPING")
    irc.casemapping = casemapping_of(value);
  else if (key == "MODES" && leading_number(value) > 0)
    irc.modes = leading_number(value);
  else if (key == "STATUSMSG")
    copy_bounded(irc.statusmsg, value);
  else if (key == "CHATHISTORY")
    irc.chathistory_limit = leading_number(value);
}

}  // namespace

void learn_isupport(irc_t &irc, char *rest) {
  char *words[kMostWords];
  int count = 0;
  tokenize(rest, ' ', kMostWords, words, &count);
  // words[0] is the own nick.
  for (int i = 1; i < count; ++i) {
    char *equals = std::strchr(words[i], '=');
    // Skips bare keys and the closing "are supported by this server".
    if (equals == nullptr) continue;
    *equals = '\0';
    learn_token(irc, words[i], equals + 1);
  }
}

}  // namespace tarnwick::irc

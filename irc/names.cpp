#include <cstring>

#include "irc/irc.h"
#include "irc/text.h"

namespace {

// Lengths are compared as unsigned numbers, as the limits were always meant to be non-negative.
bool longer_than(const char *text, int32_t limit) {
  return std::strlen(text) > static_cast<std::size_t>(static_cast<uint32_t>(limit));
}

// Enough for any names reply: a 512-byte line holds fewer than 256 blank-separated entries.
constexpr int kNicklistBudget = 256;

}  // namespace

extern "C" {

int irc_validate_channel(const irc_t *irc, const char *name) {
  if (name == nullptr || longer_than(name, irc->channellen) || std::strlen(name) < 2) return -1;
  return std::strchr(irc->chantypes, name[0]) != nullptr ? 0 : -1;
}

// The server's nick length limits the nick itself: its mode prefix comes on top, so a member
// whose nick has the full length still has a bare nick.
char *irc_get_nick(const irc_t *irc, char *entry) {
  if (entry == nullptr || *entry == '\0') return nullptr;
  char *nick = entry;
  while (*nick != '\0' && std::strchr(irc->prefix_symbols, *nick) != nullptr) ++nick;
  return longer_than(nick, irc->nicklen) ? nullptr : nick;
}

void irc_tokenize_nicklist(const irc_t *, char *list, char **out, int *count) {
  tarnwick::irc::tokenize(list, ' ', kNicklistBudget, out, count);
}

// Every line of a busy channel is searched for the own nick: only a position holding the word's
// first letter is compared further.
char *find_nocase(const char *text, const char *word) {
  using tarnwick::irc::upper_ascii;
  const std::size_t length = std::strlen(word);
  if (length == 0) return *text != '\0' ? const_cast<char *>(text) : nullptr;
  const unsigned char first = upper_ascii(static_cast<unsigned char>(word[0]));
  for (const char *at = text; *at != '\0'; ++at)
    if (upper_ascii(static_cast<unsigned char>(*at)) == first &&
        tarnwick::irc::compare_nocase(at + 1, word + 1, length - 1) == 0)
      return const_cast<char *>(at);
  return nullptr;
}

}  // extern "C"

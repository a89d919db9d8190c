/*
 * Reads server lines and names lists through views and never writes to the text. LineCursor does
 * the reading, words_of collects its words, and NamingRules::learn takes a 005 reply apart with
 * them. NamingRules::of copies a session's rules into strings of their own, so the copy stays as
 * it was when the session changes. The views handed out point into the caller's text, which must
 * outlive them.
 */
#include "fuzz/irc_reference.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::fuzz {

namespace {

// Looks no further than the array, so a text without a terminator gives all 256 characters.
std::string field(const char (&text)[256]) { return std::string(text, strnlen(text, sizeof text)); }

// Leading decimal digits; the engine caps the value so that a huge number cannot overflow.
std::int32_t leading_number(std::string_view text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Capping at each digit keeps the next multiplication far inside 64 bits: "4294967296" gives
    // 2147483647. "50x" gives 50, and a text without leading digits gives 0.
    value = std::min<std::int64_t>(value * 10 + (c - '0'), INT32_MAX);
  }
  return static_cast<std::int32_t>(value);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

NamingRules NamingRules::of(const irc_t &irc) {
  return {field(irc.prefix_modes), field(irc.prefix_symbols), field(irc.chantypes), irc.channellen,
          irc.nicklen};
}

bool NamingRules::is_channel(std::string_view name) const {
  name = name.substr(0, name.find('\0'));
  // The length includes the channel sign, so "#" alone is no channel. Testing the size first also
  // keeps front() off an empty name.
  return name.size() >= 2 && name.size() <= static_cast<std::uint32_t>(channellen) &&
         chantypes.find(name.front()) != std::string::npos;
}

std::optional<std::string_view> NamingRules::bare_nick(std::string_view entry) const {
  if (entry.empty()) return std::nullopt;
  const std::size_t skipped = entry.find_first_not_of(prefix_symbols);
  // With the symbols "@+", "@+bob" gives "bob" and "@+" gives an empty nick. That empty view still
  // lies at the entry's end, so the number of skipped characters can be told from the sizes.
  const std::string_view nick =
      skipped == std::string_view::npos ? entry.substr(entry.size()) : entry.substr(skipped);
  if (nick.size() > static_cast<std::uint32_t>(nicklen)) return std::nullopt;
  return nick;
}

void NamingRules::learn(std::string_view rest) {
  // At most 15 words are read and the first, the addressed nick, is passed over, so one reply sets
  // 14 tokens at most.
  const std::vector<std::string_view> words = words_of(rest, 15);
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = words[i].substr(0, equals);
    const std::string_view value = words[i].substr(equals + 1);
    // Keys are matched by their beginning, so a longer key that starts with CHANTYPES sets it too.
    if (key.starts_with("CHANTYPES")) {
      chantypes = value.substr(0, 255);
    } else if (key.starts_with("PREFIX")) {
      if (value.empty()) continue;
      // The first character is taken for the opening bracket without a look. For "(ov)@+" close is
      // 3, the modes are "ov" and the symbols "@+".
      const std::size_t close = value.find(')', 1);
      if (close == std::string_view::npos) continue;
      const std::string_view modes = value.substr(1, close - 1);
      const std::string_view symbols = value.substr(close + 1);
      // Modes and symbols pair up by position, so uneven lists leave the old pair untouched.
      if (modes.size() != symbols.size()) continue;
      prefix_modes = modes.substr(0, 255);
      prefix_symbols = symbols.substr(0, 255);
    } else if (key.starts_with("CHANNELLEN")) {
      // A value without digits gives 0, after which no name is a channel.
      channellen = leading_number(value);
    } else if (key.starts_with("NICKLEN") || key.starts_with("MAXNICKLEN")) {
      nicklen = leading_number(value);
    }
  }
}

std::optional<std::string_view> LineCursor::word() {
  if (!open_) return std::nullopt;
  const std::size_t start = rest_.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    open_ = false;
    return std::nullopt;
  }
  const std::size_t end = rest_.find(' ', start);
  // Without a closing blank the count is huge and substr stops at the end of the text.
  const std::string_view found = rest_.substr(start, end - start);
  // "a" closes the cursor, but "a " leaves it open on an empty rest, so trailing then gives an
  // empty text instead of nothing.
  if (end == std::string_view::npos)
    open_ = false;
  else
    rest_ = rest_.substr(end + 1);
  return found;
}

std::optional<std::string_view> LineCursor::trailing() const {
  if (!open_) return std::nullopt;
  return rest_.starts_with(':') ? rest_.substr(1) : rest_;
}

std::unique_ptr<irc_t> new_session() {
  auto irc = std::make_unique<irc_t>();
  if (irc_init(irc.get(), "irc.example.net", "6667", "", "tarnwick", "Tarnwick", "tarnwick", "", "",
               0) != 0)
    return nullptr;
  return irc;
}

std::vector<std::string_view> words_of(std::string_view text, std::size_t budget) {
  std::vector<std::string_view> words;
  LineCursor cursor(text);
  while (words.size() < budget)
    if (auto word = cursor.word())
      words.push_back(*word);
    else
      break;
  return words;
}

std::optional<std::size_t> find_without_case(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view here = text.substr(at, word.size());
    // Near the end substr returns less than asked. Without the size test "ab" at the end of "xab"
    // would pass for "abc".
    if (here.size() == word.size() &&
        std::equal(here.begin(), here.end(), word.begin(),
                   [](char a, char b) { return upper(a) == upper(b); }))
      return at;
  }
  return std::nullopt;
}

}  // namespace tarnwick::fuzz

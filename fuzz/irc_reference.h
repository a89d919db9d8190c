// A second, deliberately plain reading of the server-line grammar and the naming rules, written
// over std::string_view without splitting anything in place. The fuzz checks compare the engine
// with it line by line.
#ifndef TARNWICK_FUZZ_IRC_REFERENCE_H
#define TARNWICK_FUZZ_IRC_REFERENCE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "irc/irc.h"

namespace tarnwick::fuzz {

// The naming rules a session holds.
struct NamingRules {
  std::string prefix_modes;
  std::string prefix_symbols;
  std::string chantypes;
  std::int32_t channellen = 0;
  std::int32_t nicklen = 0;

  static NamingRules of(const irc_t &irc);
  bool operator==(const NamingRules &) const = default;

  bool is_channel(std::string_view name) const;
  // The entry without its leading prefix symbols, or nothing when it is empty or that nick is
  // longer than nicklen.
  std::optional<std::string_view> bare_nick(std::string_view entry) const;
  // The rules after a 005 reply whose text after "005 " is rest.
  void learn(std::string_view rest);
};

// The rest of a line, read word by word as the engine reads it: a word is the next run of
// non-blanks after skipping blanks; a trailing text is everything after the blank that ended the
// previous word, with one leading ':' removed. Once a word ends the line, nothing follows.
class LineCursor {
 public:
  LineCursor() = default;
  explicit LineCursor(std::string_view rest) : rest_(rest), open_(true) {}

  bool open() const { return open_; }
  std::optional<std::string_view> word();
  std::optional<std::string_view> trailing() const;
  // What is left, as it stands.
  std::optional<std::string_view> remaining() const {
    return open_ ? std::optional(rest_) : std::nullopt;
  }

 private:
  std::string_view rest_;
  bool open_ = false;
};

// A session with the default naming rules and the own nick "tarnwick"; null when irc_init fails.
std::unique_ptr<irc_t> new_session();

// Blank-separated words of text, at most budget of them.
std::vector<std::string_view> words_of(std::string_view text, std::size_t budget);

// The first position of word in text, ASCII letters compared without case.
std::optional<std::size_t> find_without_case(std::string_view text, std::string_view word);

}  // namespace tarnwick::fuzz

#endif

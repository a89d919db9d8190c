// The form of a random default nick: "tarnwick" and 0..999 without leading zeros.
#ifndef TARNWICK_TESTS_IRC_RANDOM_NICK_H
#define TARNWICK_TESTS_IRC_RANDOM_NICK_H

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tarnwick::test {

inline bool is_random_nick(std::string_view nick) {
  constexpr std::string_view word = "tarnwick";
  if (!nick.starts_with(word)) return false;
  const std::string_view number = nick.substr(word.size());
  const bool digits = std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  return digits && !number.empty() && number.size() <= 3 && (number == "0" || number[0] != '0');
}

}  // namespace tarnwick::test

#endif

#include "irc/tags.h"

#include <chrono>

namespace tarnwick::irc {

namespace {

// key = [ "+" ] [ vendor "/" ] name, where the vendor is a host name and the name letters,
// digits and '-'.
bool is_key_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/';
}

bool is_well_formed_key(std::string_view key) {
  if (key.starts_with('+')) key.remove_prefix(1);
  if (key.empty() || key.front() == '/' || key.back() == '/') return false;
  for (char c : key)
    if (!is_key_character(c)) return false;
  return true;
}

char unescaped(char c) {
  switch (c) {
    case ':': return ';';
    case 's': return ' ';
    case 'r': return '\r';
    case 'n': return '\n';
    default: return c;  // "\\" and any other escaped character stand for themselves
  }
}

// Appends value unescaped; a lone '\' at its end stands for nothing.
char *unescape_into(std::string_view value, char *at) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      *at++ = value[i];
    } else if (i + 1 < value.size()) {
      *at++ = unescaped(value[++i]);
    }
  }
  return at;
}

// Writes one tag; false (nothing written) when it is malformed or does not fit.
bool pack_tag(std::string_view tag, char *&at, const char *end) {
  const std::size_t equals = tag.find('=');
  const std::string_view key = tag.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : tag.substr(equals + 1);
  // A NUL would end the value early in the packed form, and the tags after it with it.
  if (!is_well_formed_key(key) || value.find('\0') != std::string_view::npos) return false;
  // Unescaping never lengthens a value, so its escaped size bounds what it needs.
  if (static_cast<std::size_t>(end - at) < key.size() + value.size() + 2) return false;
  at += key.copy(at, key.size());
  *at++ = '\0';
  at = unescape_into(value, at);
  *at++ = '\0';
  return true;
}

// Digits of text from at, count of them, as a number; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is_separator(std::string_view text, std::size_t at, char expected) { return text[at] == expected; }

// Milliseconds of a fraction ".sss..." (which may be empty) followed by "Z"; nothing otherwise.
std::optional<int> fraction_milliseconds(std::string_view rest) {
  if (rest == "Z") return 0;
  if (rest.size() < 3 || rest.front() != '.' || rest.back() != 'Z') return std::nullopt;
  const std::string_view fraction = rest.substr(1, rest.size() - 2);
  int milliseconds = 0;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    if (fraction[i] < '0' || fraction[i] > '9') return std::nullopt;
    if (i < 3) milliseconds = milliseconds * 10 + (fraction[i] - '0');
  }
  for (std::size_t i = fraction.size(); i < 3; ++i) milliseconds *= 10;
  return milliseconds;
}

}  // namespace

std::size_t unpack_tags(std::string_view section, char *out, std::size_t room) {
  char *at = out;
  const char *end = out + room;
  while (!section.empty()) {
    const std::size_t semicolon = section.find(';');
    pack_tag(section.substr(0, semicolon), at, end);
    section.remove_prefix(semicolon == std::string_view::npos ? section.size() : semicolon + 1);
  }
  return static_cast<std::size_t>(at - out);
}

std::optional<std::string_view> find_tag(std::string_view packed, std::string_view key) {
  std::optional<std::string_view> found;
  while (!packed.empty()) {
    const std::size_t key_end = packed.find('\0');
    if (key_end == std::string_view::npos) break;
    const std::size_t value_end = packed.find('\0', key_end + 1);
    if (value_end == std::string_view::npos) break;
    if (packed.substr(0, key_end) == key) found = packed.substr(key_end + 1, value_end - key_end - 1);
    packed.remove_prefix(value_end + 1);
  }
  return found;
}

std::optional<std::int64_t> parse_server_time(std::string_view text) {
  // YYYY-MM-DDThh:mm:ss, then the fraction and Z.
  if (text.size() < 20) return std::nullopt;
  if (!is_separator(text, 4, '-') || !is_separator(text, 7, '-') || !is_separator(text, 10, 'T') ||
      !is_separator(text, 13, ':') || !is_separator(text, 16, ':'))
    return std::nullopt;
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  const std::optional<int> milliseconds = fraction_milliseconds(text.substr(19));
  if (year < 1970 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60 || !milliseconds)
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  const auto stamp = sys_days{date} + hours{hour} + minutes{minute} + seconds{second} + std::chrono::milliseconds{*milliseconds};
  return duration_cast<std::chrono::milliseconds>(stamp.time_since_epoch()).count();
}

}  // namespace tarnwick::irc

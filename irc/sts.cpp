#include "irc/sts.h"

#include <charconv>

#include "irc/secure.h"
#include "irc/session_side.h"

namespace tarnwick::irc {

namespace {

// Longer than any policy a server means: ten years would fit eight times. A number past it is
// not a duration but an overflow waiting to happen where the expiry is added up.
constexpr int64_t kLongestDuration = 4294967295;

template <typename Number>
std::optional<Number> number_of(std::string_view text, Number lowest, Number highest) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (number < lowest || number > highest) return std::nullopt;
  return number;
}

// One "key=value" of the list into value; false when it is malformed.
bool read_key(std::string_view pair, StsValue &value) {
  const std::size_t equals = pair.find('=');
  const std::string_view key = pair.substr(0, equals);
  if (key.empty()) return false;
  const std::string_view text = equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
  if (key == "port") {
    value.port = number_of<int>(text, 1, 65535);
    return value.port.has_value();
  }
  if (key == "duration") {
    value.duration = number_of<int64_t>(text, 0, kLongestDuration);
    return value.duration.has_value();
  }
  return true;
}

}  // namespace

std::optional<StsValue> parse_sts_value(std::string_view text) {
  StsValue value;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    if (!read_key(text.substr(0, comma), value)) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return value;
}

bool note_sts_offer(irc_t &irc, std::string_view text) {
  const std::optional<StsValue> value = parse_sts_value(text);
  if (!value) return false;
  irc_sts_t sts{};
  const bool secure = session_tls(irc).enabled != 0;
  if (!secure && value->port) sts.upgrade_port = *value->port;
  if (secure && value->duration) {
    sts.has_duration = 1;
    sts.duration = *value->duration;
  }
  set_session_sts(irc, sts);
  return sts.upgrade_port != 0;
}

}  // namespace tarnwick::irc

extern "C" void irc_get_sts(const irc_t *irc, irc_sts_t *sts) {
  if (irc == nullptr || sts == nullptr) return;
  *sts = tarnwick::irc::session_sts(*irc);
}

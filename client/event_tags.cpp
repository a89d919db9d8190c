/*
 * Turns a line's packed IRCv3 tags into two things: the moment and history flag its event gets,
 * and wide key/value views for the event to carry. Both work straight from the packed tags, so
 * neither needs the other to run first.
 */
#include "client/event_tags.h"

#include "base/codepage.h"
#include "irc/tags.h"

namespace {

using std::chrono::system_clock;

std::optional<system_clock::time_point> stamp_of(std::string_view tags, system_clock::time_point arrived) {
  const std::optional<std::string_view> text = tarnwick::irc::find_tag(tags, "time");
  if (!text) return std::nullopt;
  const std::optional<std::int64_t> milliseconds = tarnwick::irc::parse_server_time(*text);
  if (!milliseconds) return std::nullopt;
  const system_clock::time_point stamp{std::chrono::milliseconds{*milliseconds}};
  // With a 60 s limit, a line arriving at 12:00:00 keeps a stamp of 12:01:00 but not one of
  // 12:01:01.
  if (stamp > arrived + kMostAhead) return std::nullopt;
  return stamp;
}

}  // namespace

LineTiming line_timing(std::string_view tags, bool replayed, system_clock::time_point arrived, bool server_time,
                       std::int64_t registered_at) {
  if (!server_time || tags.empty()) return LineTiming{arrived};
  const std::optional<system_clock::time_point> stamp = stamp_of(tags, arrived);
  if (!stamp) return LineTiming{arrived};
  const bool old = *stamp < arrived - kHistoryAge;
  const system_clock::time_point registered{std::chrono::milliseconds{registered_at}};
  const bool before_registration = registered_at > 0 && *stamp < registered - kHistoryAge;
  // A late stamp alone is not history. Registered at 12:00:00 and arrived at 12:00:03, a stamp of
  // 11:59:50 is history even outside a batch; 11:59:56 is not.
  return LineTiming{*stamp, true, old && (replayed || before_registration)};
}

void event_tags(std::string_view tags, char16_t* text, std::size_t size, std::vector<EventTag>& converted) {
  converted.clear();
  std::size_t used = 0;
  // One piece of the packed tags (up to its NUL) into the text; an empty view once it is full.
  auto convert = [&](std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    const std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (used >= size) return QStringView();
    const int units = codepage_to_wide(CODE_PAGE_UTF8, piece, text + used, size - used);
    const QStringView view(text + used, units > 0 ? units : 0);
    // The extra unit can take used to size + 1, so the check above must come before size - used,
    // which would wrap.
    used += static_cast<std::size_t>(view.size()) + 1;
    return view;
  };
  while (!tags.empty()) {
    // Separate statements fix the order: as arguments of one call, value could be cut off before
    // key.
    const QStringView key = convert(tags);
    const QStringView value = convert(tags);
    converted.emplace_back(key, value);
  }
}

// What a server line's IRCv3 tags say about its event: the tags themselves as the event carries
// them, when it happened (server-time) and whether it is replayed history rather than news.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/chat_event.h"

// A stamp that lies this far in the past is history when a replay brought it; nearer ones are
// the server's ordinary delay and skew.
inline constexpr std::chrono::seconds kHistoryAge{5};
// A stamp further in the future than this is the server's clock gone wrong: the arrival counts.
inline constexpr std::chrono::seconds kMostAhead{60};

struct LineTiming {
  std::chrono::system_clock::time_point time;
  bool server_time = false;  // time is the server's stamp
  bool history = false;
};

// The time of a line that arrived at arrived with tags (packed as irc_t::recv_tags): its "time"
// tag while the server-time capability is on, unless that is garbage, before 1970 or more than
// kMostAhead after the arrival. It is history when it lies more than kHistoryAge before the
// arrival and came in a batch of replayed history, or lies that far before the registration
// (a bouncer replaying what it kept: registered_at, in ms since 1970, 0 when unknown).
LineTiming line_timing(std::string_view tags, bool replayed, std::chrono::system_clock::time_point arrived,
                       bool server_time, std::int64_t registered_at);

// The tags as the event carries them, into converted (emptied first): keys and values converted
// from UTF-8 into text (room of size units), which the views point into.
void event_tags(std::string_view tags, char16_t* text, std::size_t size, std::vector<EventTag>& converted);

// A moment as an IRCv3 server-time tag says it and as the client's UTC stamps show it, for tests
// that send tagged lines and read the stamps back.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace tarnwick::test {

struct ServerTimeText {
  std::string tag;    // "2026-01-01T12:00:00.000Z"
  std::string stamp;  // "[12:00:00] "
};

inline ServerTimeText server_time_text(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char tag[40];
  std::strftime(tag, sizeof tag, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "[%H:%M:%S] ", &utc);
  return {tag, stamp};
}

}  // namespace tarnwick::test

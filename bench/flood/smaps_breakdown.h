// A process's resident memory by what holds it, read from /proc/PID/smaps: the heap, malloc's
// thread arenas, thread stacks, other anonymous maps, fonts, and each file (library, data) by name.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace tarnwick::floor {

struct Resident {
  long rss_kib = 0;        // resident pages, file-backed and anonymous
  long anonymous_kib = 0;  // of those, private pages not backed by a file (written, or copied)
};

// Resident size by holder: "[heap]", "[stack]", "malloc arenas", "thread stacks", "anonymous",
// "fonts", or a file's base name. Empty when the process is gone.
using Breakdown = std::map<std::string, Resident>;

Breakdown read_breakdown(pid_t pid);
long total_rss_kib(const Breakdown &breakdown);

}  // namespace tarnwick::floor

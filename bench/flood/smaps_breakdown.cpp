/*
 * Sorts a process's resident pages by holder in a single pass over its smaps file. read_mappings
 * turns the text into a list in file order, holder names each entry, and read_breakdown adds up
 * the entries that share a name. The order matters, because a malloc arena is recognised by
 * looking at the mapping that follows it.
 */
#include "smaps_breakdown.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarnwick::floor {
namespace {

// One smaps entry; end is the first address past the mapping, so size_kib is a plain difference.
struct Mapping {
  unsigned long start = 0, end = 0;
  std::string permissions, path;
  long rss_kib = 0, anonymous_kib = 0;
  long size_kib() const { return static_cast<long>((end - start) / 1024); }
};

// malloc's thread arenas are 64 MiB reservations aligned to their size, mapped in use as far as
// they grew and inaccessible beyond.
constexpr unsigned long kArenaSize = 64ul << 20;
// glibc's default thread stack (ulimit -s), with its guard page mapped apart.
constexpr long kThreadStackKib = 8192;

// Fontconfig's cache files count as fonts as well, although their names carry no font ending.
bool is_font(const std::string &path) {
  for (const char *ending : {".ttf", ".otf", ".ttc", ".pcf", ".pcf.gz", ".pfb", ".woff", ".woff2"})
    if (path.size() > std::string(ending).size() && path.ends_with(ending)) return true;
  return path.find("fontconfig") != std::string::npos && path.find(".cache-") != std::string::npos;
}

std::string base_name(const std::string &path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A mapping's header line: "start-end perms offset dev inode [path]".
bool parse_header(const std::string &line, Mapping &mapping) {
  std::istringstream fields(line);
  std::string range, offset, device, inode;
  if (!(fields >> range >> mapping.permissions >> offset >> device >> inode)) return false;
  const auto dash = range.find('-');
  if (dash == std::string::npos) return false;
  // strtoul stops at the dash by itself, so the start needs no substring.
  mapping.start = std::strtoul(range.c_str(), nullptr, 16);
  mapping.end = std::strtoul(range.c_str() + dash + 1, nullptr, 16);
  // The rest of the line is taken whole because a path may contain spaces; without a path the
  // field stays empty, which holder reads as anonymous memory.
  std::getline(fields >> std::ws, mapping.path);
  return true;
}

std::vector<Mapping> read_mappings(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<Mapping> mappings;
  for (std::string line; std::getline(file, line);) {
    Mapping header;
    // In a header the dash of the address range precedes the colon of the device, as in "1000-2000
    // r-xp 0 08:01 5". In "Rss: 12 kB" the colon comes first, so the line belongs to the last
    // header read.
    if (line.find(':') == std::string::npos || line.find('-') < line.find(':')) {
      if (parse_header(line, header)) mappings.push_back(header);
      continue;
    }
    if (mappings.empty()) continue;
    const long kib = std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
    if (line.starts_with("Rss:"))
      mappings.back().rss_kib = kib;
    else if (line.starts_with("Anonymous:"))
      mappings.back().anonymous_kib = kib;
  }
  return mappings;
}

// Accepts a full 64 MiB mapping on an aligned start, or a smaller one whose inaccessible neighbour
// completes it: 132 KiB in use plus 65404 KiB reserved makes 65536 KiB.
bool starts_arena(const std::vector<Mapping> &mappings, std::size_t at) {
  const Mapping &used = mappings[at];
  if (used.start % kArenaSize != 0) return false;
  if (used.size_kib() * 1024l == static_cast<long>(kArenaSize)) return true;
  if (at + 1 == mappings.size()) return false;
  const Mapping &reserved = mappings[at + 1];
  return reserved.start == used.end && reserved.permissions == "---p" && reserved.path.empty() &&
         reserved.end - used.start == kArenaSize;
}

// The tests run from specific to general: kernel names such as "[heap]" first, then arenas and
// stacks, with "anonymous" for the remaining pathless maps, including an arena's reserved tail.
std::string holder(const std::vector<Mapping> &mappings, std::size_t at) {
  const Mapping &mapping = mappings[at];
  if (!mapping.path.empty() && mapping.path[0] == '[') return mapping.path;
  if (mapping.path.empty()) {
    if (starts_arena(mappings, at)) return "malloc arenas";
    if (mapping.size_kib() == kThreadStackKib && mapping.permissions == "rw-p") return "thread stacks";
    return "anonymous";
  }
  if (is_font(mapping.path)) return "fonts";
  return base_name(mapping.path);
}

}  // namespace

Breakdown read_breakdown(pid_t pid) {
  const std::vector<Mapping> mappings = read_mappings(pid);
  Breakdown breakdown;
  for (std::size_t at = 0; at < mappings.size(); ++at) {
    // The first use of a name creates a zeroed entry, so a library mapped in parts of 300 and 40
    // KiB ends up as one row of 340.
    Resident &resident = breakdown[holder(mappings, at)];
    resident.rss_kib += mappings[at].rss_kib;
    resident.anonymous_kib += mappings[at].anonymous_kib;
  }
  return breakdown;
}

long total_rss_kib(const Breakdown &breakdown) {
  long total = 0;
  // anonymous_kib is already contained in rss_kib, so adding it would count those pages twice.
  for (const auto &[name, resident] : breakdown) total += resident.rss_kib;
  return total;
}

}  // namespace tarnwick::floor

// Hostile server lines, named: every message kind with missing or empty parameters and without a
// sender, server-chosen sizes, CTCP edge forms, invalid and odd UTF-8, markup and link-shaped
// text. Each is a complete line without its CR LF; the engine and the client tests both play it.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::test {

struct HostileLine {
  std::string name;  // a test name: letters, digits and '_'
  std::string line;
};

// Every hostile line that a conforming reader must take and go on reading after.
std::vector<HostileLine> hostile_lines();

// Printed by GoogleTest as the row's name instead of a byte dump.
void PrintTo(const HostileLine &line, std::ostream *out);

}  // namespace tarnwick::test

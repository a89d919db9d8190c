// The fuzzed entry points. Each check drives one piece of the engine with one input, compares what
// it sees with the documented behaviour, and returns the first fault it found (empty: none). The
// fuzz targets abort on a fault so that libFuzzer keeps the input; the corpus replay tests run the
// same checks in the ordinary build.
#ifndef TARNWICK_FUZZ_CHECKS_H
#define TARNWICK_FUZZ_CHECKS_H

#include <cstdint>
#include <span>
#include <string>

namespace tarnwick::fuzz {

using Input = std::span<const std::uint8_t>;

// Arbitrary bytes in arbitrary chunks through the receive buffer (CR LF, limit 512), taken one
// line at a time as the IRC reader takes them.
std::string check_buffer_framing(Input input);
// Each line of the input through the server-line classifier, on one session whose naming rules
// earlier 005 lines may have changed.
std::string check_irc_line(Input input);
// The input's first line as a 005 reply, the rest as a names list: tokenizing, bare nicks,
// channel names and the case-insensitive search under the learned rules.
std::string check_name_rules(Input input);
// The input as the bytes of an INI file: load, query, set, store and load again.
std::string check_ini_file(Input input);
// The input as chat text: formatting codes parsed and stripped, the visible text isolated.
std::string check_irc_format(Input input);

}  // namespace tarnwick::fuzz

#endif

// Outside text on the console: every character a screen shows a mark for gets the same mark, and
// the C1 controls, which a terminal may obey, are replaced too; everything else stays as sent.
#include "base/control_marks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ConsoleCase {
  const char *name;
  std::string bytes;
  std::string shown;  // UTF-8
};

void PrintTo(const ConsoleCase &c, std::ostream *out) { *out << c.name; }

const ConsoleCase kConsoleCases[] = {
    {"plain_text_stays", "No way, bob", "No way, bob"},
    {"tab_stays", "a\tb", "a\tb"},
    // ESC [ 2 J clears a terminal; ESC ] 0 ; ... BEL sets its title.
    {"escape_sequences_shown", "\x1b[2J\x1b]0;owned\x07", "\u241b[2J\u241b]0;owned\u2407"},
    {"line_breaks_shown", "one\r\ntwo", "one\u240d\u240atwo"},
    {"delete_shown", "a\x7f", "a\u2421"},
    {"separators_as_on_screen", "a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9", "a\u2424b\u2424c\u00b6"},
    {"c1_control_sequence_introducer_replaced", "\xc2\x9b" "2J", "\ufffd2J"},
    {"utf8_letters_stay", "caf\xc3\xa9 \xe6\x97\xa5", "caf\u00e9 \u65e5"},
    // Not UTF-8: read as Windows-1252, where 0x9B is a letter-like quote, not a control.
    {"legacy_bytes_read_as_1252", "\x9b" "2J caf\xe9", "\u203a2J caf\u00e9"},
    {"empty", "", ""},
};

class ConsoleText : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleText, MarksWhatATerminalWouldObey) { EXPECT_EQ(console_text(GetParam().bytes), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(ControlMarks, ConsoleText, testing::ValuesIn(kConsoleCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

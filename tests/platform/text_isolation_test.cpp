/*
 * Runs a table of UTF-16 texts through isolate_outside_text and compares each result with the
 * expected one. Each row also settles what may_reorder must answer, so a new row tests both
 * functions together.
 */
#include "platform/text_isolation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct IsolationCase {
  const char* name;
  std::u16string text;
  // Equal to text in a row where nothing is to be wrapped.
  std::u16string shown;
};

void PrintTo(const IsolationCase& c, std::ostream* out) { *out << c.name; }

class IsolationCases : public ::testing::TestWithParam<IsolationCase> {};

TEST_P(IsolationCases, WrapsWhatCouldReorderItsNeighbours) {
  EXPECT_EQ(isolate_outside_text(GetParam().text), GetParam().shown);
  // The expected answer comes from the row: "hello bob" is unchanged, so false; a text that gains
  // a wrapper must give true.
  EXPECT_EQ(may_reorder(GetParam().text), GetParam().text != GetParam().shown);
}

// FSI U+2068, PDI U+2069, RLI U+2067, RLO U+202E, PDF U+202C.
const IsolationCase isolation_cases[] = {
    {"LatinStaysAsItIs", u"hello bob", u"hello bob"},
    {"HebrewIsIsolated", u"\u05E9\u05DC\u05D5\u05DD", u"\u2068\u05E9\u05DC\u05D5\u05DD\u2069"},
    {"ArabicIsIsolated", u"\u0645\u0631\u062D\u0628\u0627", u"\u2068\u0645\u0631\u062D\u0628\u0627\u2069"},
    {"OverrideIsClosedByTheWrapper", u"\u202Eabc", u"\u2068\u202Eabc\u2069"},
    {"StrayPopIsolateIsDropped", u"\u2069\u202Eabc", u"\u2068\u202Eabc\u2069"},
    {"OpenIsolateIsClosedFirst", u"\u2067abc", u"\u2068\u2067abc\u2069\u2069"},
    {"BalancedIsolateIsKept", u"\u2067a\u2069b", u"\u2068\u2067a\u2069b\u2069"},
    {"StrayPopDirectionalStaysInside", u"\u202Cx", u"\u2068\u202Cx\u2069"},
    {"RightToLeftMark", u"a\u200Fb", u"\u2068a\u200Fb\u2069"},
    {"SupplementaryRightToLeft", u"\U00010900", u"\u2068\U00010900\u2069"},
};

// Row names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Pieces, IsolationCases, ::testing::ValuesIn(isolation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

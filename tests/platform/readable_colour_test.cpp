/*
 * Checks the contrast formula against known figures, then checks that readable_colour() moves a
 * colour just far enough from its background. The second table relies on the first: its results
 * are measured with contrast_ratio() itself. Colours that already reach kReadableRatio must come
 * back unchanged.
 */
#include "platform/readable_colour.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;

struct ContrastCase {
  const char* name;
  Colour colour;
  double ratio; // against white
};

void PrintTo(const ContrastCase& c, std::ostream* out) { *out << c.name; }

class ContrastCases : public ::testing::TestWithParam<ContrastCase> {};

// The figures of WCAG 2's formula for well-known colours, those of the old event colours among
// them (0x00BBGGRR).
TEST_P(ContrastCases, MatchTheWcagFormula) {
  // The ratio must not depend on which colour is the background, so both orders are tried. The
  // tolerance covers table figures rounded to two decimals.
  EXPECT_NEAR(contrast_ratio(GetParam().colour, kWhite), GetParam().ratio, 0.01);
  EXPECT_NEAR(contrast_ratio(kWhite, GetParam().colour), GetParam().ratio, 0.01);
}

// Black on white is (1 + 0.05) / (0 + 0.05) = 21. Red is the low byte, so 0x000000FF has luminance
// 0.2126 and gives 1.05 / 0.2626, about 4.0.
const ContrastCase contrast_cases[] = {
    {"Black", kBlack, 21.0},
    {"White", kWhite, 1.0},
    {"OldNoticeCyan", 0x00FFFF00, 1.25},
    {"OldTopicGreen", 0x0000FF00, 1.37},
    {"OldActionOlive", 0x0000C0C0, 1.95},
    {"Grey808080", 0x00808080, 3.95},
    {"PureRed", 0x000000FF, 4.0},
};

INSTANTIATE_TEST_SUITE_P(Colours, ContrastCases, ::testing::ValuesIn(contrast_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadableCase {
  const char* name;
  Colour colour;
  Colour background;
};

void PrintTo(const ReadableCase& c, std::ostream* out) { *out << c.name; }

class ReadableCases : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableCases, ReachesTheRatioInTheSameHueAndNoFurther) {
  const ReadableCase& c = GetParam();
  const Colour readable = readable_colour(c.colour, c.background, kReadableRatio);
  EXPECT_GE(contrast_ratio(readable, c.background), kReadableRatio);
  // Just far enough: the ratio is reached, not overshot by much.
  EXPECT_LT(contrast_ratio(readable, c.background), kReadableRatio + 0.3);
  EXPECT_NEAR(colour_hue(readable), colour_hue(c.colour), 2.0);
}

// Both directions are covered: a white background forces darkening, a black one lightening. White
// on white starts at the lowest possible ratio, 1.
const ReadableCase readable_cases[] = {
    {"CyanOnWhiteDarkens", 0x00FFFF00, kWhite},
    {"YellowOnWhiteDarkens", 0x0000FFFF, kWhite},
    {"LimeOnWhiteDarkens", 0x0000FF00, kWhite},
    {"OrangeOnWhiteDarkens", 0x00007FFC, kWhite},
    {"NavyOnBlackLightens", 0x007F0000, kBlack},
    {"WhiteOnWhiteBecomesGrey", kWhite, kWhite},
};

INSTANTIATE_TEST_SUITE_P(Colours, ReadableCases, ::testing::ValuesIn(readable_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadableColour, AColourThatReadsAlreadyIsKept) {
  EXPECT_EQ(readable_colour(0x00800080, kWhite, kReadableRatio), 0x00800080u);
  EXPECT_EQ(readable_colour(kBlack, kWhite, kReadableRatio), kBlack);
}

} // namespace

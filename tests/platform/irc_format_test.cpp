/*
 * Feeds strings with IRC control codes to parse_irc_formatting and checks the visible text and the
 * styled spans that come out. One table drives three tests: the parsed spans, the stripped text,
 * which must equal the parsed text, and the plain-text check. Single tests after it cover another
 * base style, link finding on the parsed text, and the colour numbers with their readability on a
 * white view.
 */
#include "platform/irc_format.h"

#include "platform/link_scan.h"
#include "platform/readable_colour.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Colours hold blue in the high byte and red in the low one, so the web colour FF0000 is written
// 0x0000FF and 009393 becomes 0x939300.
constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kNone = kNoBackground;
constexpr Colour kRed = 0x0000FF;         // colour 4, FF0000
constexpr Colour kGreen = 0x009300;       // colour 3
constexpr Colour kPink = 0xFF00FF;        // colour 13
constexpr Colour kTeal = 0x939300;        // colour 10, 009393
constexpr std::uint8_t kAllEffects =
    EFFECT_BOLD | EFFECT_ITALIC | EFFECT_UNDERLINE | EFFECT_STRIKE | EFFECT_MONOSPACE;

// The starts in spans count UTF-16 units of text, the visible result, not of input. A span has no
// end of its own and runs to the next start.
struct FormatCase {
  const char* name;
  std::u16string input;
  std::u16string text;
  std::vector<StyleSpan> spans;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

StyleSpan span(std::size_t start, Colour colour, Colour background = kNone,
               std::uint8_t effects = 0) {
  return {start, TextStyle{colour, background, effects}};
}

// The view colour matters for reverse: with no colours set, black on the white view swaps to white
// on black.
FormattedText parse(std::u16string_view text) {
  return parse_irc_formatting(text, plain_style(kBlack), kWhite);
}

// Pads with x so that the whole string, tail included, is 512 units. The four units of a colour
// code with 04 and a comma leave 508 x's, which is where the expected red span begins.
std::u16string long_text_ending_in(std::u16string_view tail) {
  return std::u16string(512 - tail.size(), u'x') + std::u16string(tail);
}

// The literals are split after an escape because a hex escape takes every hex digit that follows,
// so the digits of a colour number would join the control character. In the first case bold covers
// 0 to 3 of the visible text, the plain space is at 4, red starts at 5, the next space is at 8 and
// green on black starts at 9. Codes with no visible text behind them add no span, so a text of
// codes alone has an empty list.
const FormatCase format_cases[] = {
    {"LineFromTheReport",
     u"\x02" u"bold\x02 \x03" u"04red\x03 \x03" u"03,01green on black",
     u"bold red green on black",
     {span(0, kBlack, kNone, EFFECT_BOLD), span(4, kBlack), span(5, kRed), span(8, kBlack),
      span(9, kGreen, kBlack)}},
    {"PlainTextIsOneSpan", u"hello", u"hello", {span(0, kBlack)}},
    {"EmptyTextHasNoSpan", u"\x02\x03", u"", {}},
    {"ColourAloneResetsBothColours", u"\x03" u"04,03red\x03 plain", u"red plain",
     {span(0, kRed, kGreen), span(3, kBlack)}},
    {"LoneColourCodeAtTheEnd", u"x\x03", u"x", {span(0, kBlack)}},
    {"NinetyNineIsTheDefaultAndTheCommaIsText", u"\x03" u"04a\x03" u"99,b", u"a,b",
     {span(0, kRed), span(1, kBlack)}},
    {"CommaWithoutForegroundIsText", u"\x03,05x", u",05x", {span(0, kBlack)}},
    {"ThreeDigitsTakeTwo", u"\x03" u"100", u"0", {span(0, kTeal)}},
    {"OneDigitColour", u"\x03" u"4x", u"x", {span(0, kRed)}},
    {"ExtendedColour", u"\x03" u"52a\x03" u"88b", u"ab", {span(0, kRed), span(1, kBlack)}},
    {"HexColour", u"\x04" u"FF8000orange", u"orange", {span(0, 0x0080FF)}},
    {"HexWithBackground", u"\x04" u"000000,ffffffx", u"x", {span(0, kBlack, kWhite)}},
    {"BadHexResetsAndIsText", u"\x03" u"04a\x04ZZb", u"aZZb", {span(0, kRed), span(1, kBlack)}},
    {"ShortHexAtTheEnd", u"a\x04" u"FF00", u"aFF00", {span(0, kBlack)}},
    {"ReverseWithoutColoursSwapsWithTheView", u"\x16rev\x16 n", u"rev n",
     {span(0, kWhite, kBlack), span(3, kBlack)}},
    {"ReverseSwapsTheCodesColours", u"\x03" u"03,13\x16x", u"x", {span(0, kPink, kGreen)}},
    {"ResetEndsEverything", u"\x02\x1D\x1F\x1E\x11\x03" u"04all\x0Fplain", u"allplain",
     {span(0, kRed, kNone, kAllEffects), span(3, kBlack)}},
    {"TogglesFlip", u"\x1D" u"a\x1F" u"b\x1D" u"c\x1F" u"d", u"abcd",
     {span(0, kBlack, kNone, EFFECT_ITALIC), span(1, kBlack, kNone, EFFECT_ITALIC | EFFECT_UNDERLINE),
      span(2, kBlack, kNone, EFFECT_UNDERLINE), span(3, kBlack)}},
    {"WhiteOnItsOwnBackgroundStays", u"\x03" u"00,01x", u"x", {span(0, kWhite, kBlack)}},
    {"SameColourAsItsBackgroundStays", u"\x03" u"01,01spoiler", u"spoiler",
     {span(0, kBlack, kBlack)}},
    {"SeparatorsAreMarks", u"a\u2028b\rc\nd\u2029e\x0B" u"f\x0Cg\u0085h", u"a␤b␍c␊d¶e␋f␌g␤h",
     {span(0, kBlack)}},
    {"OtherControlsAreMarksAndTabsStay", u"\x01VERSION\x01\x07\x7F\tx", u"␁VERSION␁␇␡\tx",
     {span(0, kBlack)}},
    {"ColourAndCommaCutAtTheLinesEnd", long_text_ending_in(u"\x03" u"04,"),
     std::u16string(508, u'x') + u",", {span(0, kBlack), span(508, kRed)}},
    {"CodeAsTheLinesLastCharacter", long_text_ending_in(u"\x02"), std::u16string(511, u'x'),
     {span(0, kBlack)}},
    {"BackgroundCutAtTheLinesEnd", long_text_ending_in(u"\x03" u"04,1"),
     std::u16string(507, u'x'), {span(0, kBlack)}},
};

class FormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCases, RendersTheVisibleTextInStyledSpans) {
  const FormattedText parsed = parse(GetParam().input);
  EXPECT_EQ(parsed.text, GetParam().text);
  ASSERT_EQ(parsed.spans.size(), GetParam().spans.size());
  for (std::size_t i = 0; i < parsed.spans.size(); ++i) {
    const StyleSpan& got = parsed.spans[i];
    const StyleSpan& want = GetParam().spans[i];
    EXPECT_EQ(got.start, want.start) << "span " << i;
    EXPECT_EQ(got.style.colour, want.style.colour) << "span " << i << std::hex;
    EXPECT_EQ(got.style.background, want.style.background) << "span " << i << std::hex;
    // The unary plus promotes the 8-bit effects to int, so a failure prints a number, not a
    // character.
    EXPECT_EQ(+got.style.effects, +want.style.effects) << "span " << i;
  }
}

TEST_P(FormatCases, StrippingKeepsTheSameVisibleText) {
  EXPECT_EQ(strip_irc_formatting(GetParam().input), GetParam().text);
}

// Plain means that the input equals its expected text; in this table that holds for hello alone.
TEST_P(FormatCases, OnlyTextWithoutCodesOrControlsIsPlain) {
  EXPECT_EQ(is_plain_text(GetParam().input), GetParam().input == GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, FormatCases, ::testing::ValuesIn(format_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The spans are a, b and c. The reset code must lead back to the style the caller passed in, not
// to black.
TEST(IrcFormat, BaseStyleIsKeptOutsideCodesAndRestoredByReset) {
  const TextStyle notice = plain_style(0x848400);
  const FormattedText parsed =
      parse_irc_formatting(u"a\x03" u"04b\x0F" u"c", notice, kWhite);
  ASSERT_EQ(parsed.spans.size(), 3u);
  EXPECT_EQ(parsed.spans[0].style, notice);
  EXPECT_EQ(parsed.spans[1].style.colour, kRed);
  EXPECT_EQ(parsed.spans[2].style, notice);
}

// A bold code splits the host name and a colour code sits before the last a. The link range
// indexes the parsed text, and its end is one past the last character.
TEST(IrcFormat, LinkScanSeesTheAddressWithoutTheCodesInIt) {
  const FormattedText parsed = parse(u"see http://exa\x02mple.org/\x03" u"04a\x0F now");
  EXPECT_EQ(parsed.text, u"see http://example.org/a now");
  const std::vector<LinkRange> links = find_links(parsed.text);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(parsed.text.substr(links[0].start, links[0].end - links[0].start),
            u"http://example.org/a");
}

// Every colour a code can name is readable on the white view: the ones nearly white (yellow,
// light cyan, light grey, white itself...) are darkened in their own hue, the others drawn as sent.
TEST(IrcFormat, EveryCodeColourIsVisibleOnTheView) {
  for (int number = 0; number <= 98; ++number) {
    Colour sent = 0;
    ASSERT_TRUE(irc_colour_number(number, &sent));
    // Always two digits, so 7 is sent as 07, and the x that follows is the single visible
    // character.
    const std::u16string text{u'\x03', static_cast<char16_t>(u'0' + number / 10),
                              static_cast<char16_t>(u'0' + number % 10), u'x'};
    const FormattedText parsed = parse(text);
    ASSERT_EQ(parsed.text, u"x") << number;
    const Colour shown = parsed.spans.at(0).style.colour;
    // The contrast of the sent colour, not of the shown one, picks the branch, so a colour
    // darkened without need fails the equality.
    if (contrast_ratio(sent, kWhite) >= kNearlyBackgroundRatio) {
      EXPECT_EQ(shown, sent) << "colour " << number;
      continue;
    }
    EXPECT_GE(contrast_ratio(shown, kWhite), kReadableRatio) << "colour " << number;
    EXPECT_NEAR(colour_hue(shown), colour_hue(sent), 2.0) << "colour " << number;
  }
}

TEST(IrcFormat, NumbersOutsideTheTableAreNoColour) {
  Colour colour = 0;
  EXPECT_FALSE(irc_colour_number(99, &colour));
  EXPECT_FALSE(irc_colour_number(-1, &colour));
  EXPECT_TRUE(irc_colour_number(98, &colour));
  EXPECT_EQ(colour, kWhite);
}

} // namespace

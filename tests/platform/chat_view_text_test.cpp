#include "platform/chat_view_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include <string>
#include <vector>

namespace {

// Red is in the lowest byte and blue in the highest of the three, the reverse of the usual
// 0xRRGGBB notation.
constexpr Colour red = 0x0000FF;
constexpr Colour green = 0x00FF00;
constexpr Colour blue = 0xFF0000;

// What the chat layer does for one piece: caret past the end, colour, insert.
void append(ChatViewText& text, const QString& piece, Colour colour) {
  // 65536 is the default limit, so no text under that limit is longer and the position is clamped
  // to the end. With "hello" both ends become 5.
  text.setSelection(65536, 65536);
  // Has to come after the caret is placed: a newly placed caret takes the colour of the character
  // before it, so a colour set earlier would not reach the insertion.
  text.setSelectionColour(colour);
  text.replaceSelection(piece);
}

// Reads the text back by its line table. The range from lineStart to lineEnd leaves out the break
// characters, so expected lines are written without "\r\n".
std::vector<QString> lines_of(const ChatViewText& text) {
  std::vector<QString> lines;
  for (int i = 0; i < text.lineCount(); ++i)
    lines.push_back(text.range(text.lineStart(i), text.lineEnd(i)));
  return lines;
}

// A selection request and the selection it must turn into, over the five characters of "hello".
// Positions lie between characters, so 0 to 5 are valid.
struct SelectionCase {
  const char* name;
  int start, end;
  int expected_start, expected_end;
};

class SelectionCases : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionCases, LandsInsideTheText) {
  ChatViewText text;
  append(text, "hello", red);
  text.setSelection(GetParam().start, GetParam().end);
  EXPECT_EQ(text.selectionStart(), GetParam().expected_start);
  EXPECT_EQ(text.selectionEnd(), GetParam().expected_end);
}

// An end of -1 stands for the end of the text, but a negative start collapses the selection there
// whatever the end is: (-1, 3) gives (5, 5), not (0, 3). A reversed pair is swapped, so (4, 1)
// becomes (1, 4).
const SelectionCase selection_cases[] = {
    {"end_past_the_end", 2, 99, 2, 5},
    {"both_past_the_end", 65536, 65536, 5, 5},
    {"minus_one_end_is_the_end", 0, -1, 0, 5},
    {"negative_start_collapses_at_end", -1, 3, 5, 5},
    {"reversed_is_ordered", 4, 1, 1, 4},
    {"inside", 1, 3, 1, 3},
};

// GoogleTest makes the case name part of the test name, so names must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Positions, SelectionCases, ::testing::ValuesIn(selection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChatViewText, ReplaceSelectionInsertsInTheSelectionsColour) {
  ChatViewText text;
  append(text, "abc", red);
  append(text, "de", blue);
  ASSERT_EQ(text.text(), "abcde");
  // Asserted rather than expected, because the lines below index the second run.
  ASSERT_EQ(text.runs().size(), 2u);
  EXPECT_EQ(text.runs()[0].start, 0);
  EXPECT_EQ(text.runs()[0].colour, red);
  EXPECT_EQ(text.runs()[1].start, 3);
  EXPECT_EQ(text.runs()[1].colour, blue);

  // Without a colour of its own, an insertion continues the character before the caret.
  text.setSelection(3, 3);
  // The caret sits between the red 'c' and the blue 'd'. The character before it decides, so X
  // turns red and blue starts one place later, at 4.
  EXPECT_EQ(text.insertionColour(), red);
  text.replaceSelection("X");
  EXPECT_EQ(text.text(), "abcXde");
  EXPECT_EQ(text.colourAt(3), red);
  EXPECT_EQ(text.colourAt(4), blue);

  // A colour applied to a selected range recolours just that range.
  text.setSelection(1, 2);
  // The end of a selection is exclusive: (1, 2) covers the 'b' alone and splits the red run around
  // it.
  text.setSelectionColour(green);
  EXPECT_EQ(text.colourAt(0), red);
  EXPECT_EQ(text.colourAt(1), green);
  EXPECT_EQ(text.colourAt(2), red);
  EXPECT_EQ(text.colourAt(4), blue);

  // Replacing a range takes out its runs.
  text.setSelection(0, 4);
  text.setSelectionColour(blue);
  text.replaceSelection("");
  EXPECT_EQ(text.text(), "de");
  // "de" began at 4 before the four characters in front of it went, so its run has to be shifted
  // back to 0.
  ASSERT_EQ(text.runs().size(), 1u);
  EXPECT_EQ(text.runs()[0].start, 0);
  EXPECT_EQ(text.runs()[0].colour, blue);
}

// Runs carry a whole style: the same colour with another background or effect is another run,
// and the next insertion after a moved caret continues the style before it.
TEST(ChatViewText, StyleRunsKeepColoursBackgroundsAndEffectsApart) {
  ChatViewText text;
  // Each of these two styles differs from plain red in one respect, the effect or the background.
  // Runs compared by colour alone would merge them.
  const TextStyle bold_red{red, kNoBackground, EFFECT_BOLD};
  const TextStyle red_on_blue{red, blue, 0};
  append(text, "ab", red);
  text.setSelection(65536, 65536);
  text.setSelectionStyle(bold_red);
  text.replaceSelection("cd");
  text.setSelection(65536, 65536);
  text.setSelectionStyle(red_on_blue);
  text.replaceSelection("ef");
  append(text, "gh", red);
  // The runs start at 0, 2, 4 and 6. The first and last have equal styles but stay separate, since
  // they are not neighbours.
  ASSERT_EQ(text.runs().size(), 4u);
  EXPECT_EQ(text.styleAt(1), plain_style(red));
  EXPECT_EQ(text.styleAt(2), bold_red);
  EXPECT_EQ(text.styleAt(4), red_on_blue);
  EXPECT_EQ(text.styleAt(7), plain_style(red));
  EXPECT_EQ(text.colourAt(3), red);

  text.setSelection(4, 4);
  EXPECT_EQ(text.insertionStyle(), bold_red);
  const auto version = text.lineVersion(0);
  // Restyling the middle back to plain red merges everything into one run.
  text.setSelection(2, 6);
  // Setting a colour replaces the whole style: the bold of "cd" and the blue background of "ef" go
  // too. That makes all neighbours equal, so they collapse into one run.
  text.setSelectionColour(red);
  ASSERT_EQ(text.runs().size(), 1u);
  EXPECT_EQ(text.styleAt(5), plain_style(red));
  EXPECT_NE(text.lineVersion(0), version) << "a restyled line is laid out again";
}

TEST(ChatViewText, BreakLessPieceContinuesTheLineInItsOwnColour) {
  ChatViewText text;
  append(text, "\r\n[01:02:03] ", red);
  append(text, "hi", red);
  append(text, " more", green);
  EXPECT_EQ(lines_of(text), (std::vector<QString>{"", "[01:02:03] hi more"}));
  // The text has 20 characters: 13 for the break and stamp, 2 for "hi" and 5 for " more". Index 19
  // is the last green one and index 14 the 'i', just before green begins at 15.
  EXPECT_EQ(text.colourAt(text.length() - 1), green);
  EXPECT_EQ(text.colourAt(text.length() - 6), red);
}

TEST(ChatViewText, LineBreaksAreFoundAcrossInsertions) {
  ChatViewText text;
  append(text, "a\r", red);
  // The '\n' completes the '\r' that ended the previous insertion. Looking for breaks in the new
  // piece alone would count two breaks and add an empty line after "a".
  append(text, "\nb\nc\rd", red);
  EXPECT_EQ(lines_of(text), (std::vector<QString>{"a", "b", "c", "d"}));
  EXPECT_EQ(text.lineOf(0), 0);
  EXPECT_EQ(text.lineOf(2), 0); // the '\n' of the first break
  EXPECT_EQ(text.lineOf(3), 1);
  // The position after the last character is valid too and belongs to the last line.
  EXPECT_EQ(text.lineOf(text.length()), 3);
}

// Fills text with stamped lines of 80 characters until it holds more than minimum characters.
void fill_stamped(ChatViewText& text, int minimum) {
  for (int i = 0; text.length() <= minimum; ++i) {
    append(text, "\r\n[12:34:56] ", i % 2 ? red : blue);
    append(text, QString(80, QChar(u'a' + i % 26)), i % 2 ? red : blue);
  }
}

TEST(ChatViewText, TrimmingTheFirst16384CharactersKeepsTheRest) {
  ChatViewText text;
  fill_stamped(text, 64512);
  const QString before = text.text();
  const int cut_line = text.lineOf(16384);
  // Three lines further down, so the cut cannot touch the line whose identity is compared.
  const int later = cut_line + 3;
  const auto later_serial = text.lineSerial(later);
  const auto later_version = text.lineVersion(later);
  const QString later_text = text.range(text.lineStart(later), text.lineEnd(later));
  const Colour colour_at_cut = text.colourAt(16384);
  const int line_count = text.lineCount();

  // 0x4000 is 16384, and the end is exclusive, so the character at 16384 becomes the first.
  text.setSelection(0, 0x4000);
  text.replaceSelection("");

  EXPECT_EQ(text.text(), before.mid(16384));
  EXPECT_EQ(text.colourAt(0), colour_at_cut);
  EXPECT_EQ(text.runs().front().start, 0);
  // The cut falls inside a line; what is left of it is the first line, later lines are untouched.
  EXPECT_EQ(text.lineCount(), line_count - cut_line);
  EXPECT_EQ(text.lineStart(0), 0);
  const int moved = later - cut_line;
  // The line's index drops from 180 to 3, yet serial and version must stay, so whatever was
  // remembered for it by serial still matches.
  EXPECT_EQ(text.lineSerial(moved), later_serial);
  EXPECT_EQ(text.lineVersion(moved), later_version);
  EXPECT_EQ(text.range(text.lineStart(moved), text.lineEnd(moved)), later_text);
}

// A hanging point counts from its line's start and stays in the line; the line a trim cuts into
// loses its point with its start, the lines after keep theirs.
TEST(ChatViewText, HangingPointsStayWithTheirLinesThroughATrim) {
  ChatViewText text;
  fill_stamped(text, 64512);
  const int cut_line = text.lineOf(16384);
  for (int line : {cut_line, cut_line + 1}) text.setLineHang(line, 11);
  text.setLineHang(cut_line + 2, 100000);
  EXPECT_EQ(text.lineHang(cut_line + 2), text.lineEnd(cut_line + 2) - text.lineStart(cut_line + 2));
  const auto version = text.lineVersion(cut_line + 1);

  text.setSelection(0, 0x4000);
  text.replaceSelection("");

  EXPECT_EQ(text.lineHang(0), 0);
  EXPECT_EQ(text.lineHang(1), 11);
  EXPECT_EQ(text.lineVersion(1), version);
}

// Every open window holds a text like this: the string's unused room must stay a bounded step
// after a burst of lines, not up to the half that doubling leaves.
struct RoomCase {
  const char* name;
  int lines;
};

// Each line is 100 characters, so the lengths are 500, 17000, 20000 and 64000. The largest stays
// under 65536, or the limit would cut it and the length check would fail.
const RoomCase room_cases[] = {
    {"A few lines", 5},
    {"Past a doubling", 170},
    {"Twenty thousand characters", 200},
    {"Up to the limit", 640},
};

class UnusedRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(UnusedRoom, StaysWithinOneGrowthStepAfterAppending) {
  ChatViewText text;
  const QString line = QString(98, u'x') + "\r\n";
  for (int i = 0; i < GetParam().lines; ++i)
    append(text, line, i % 2 ? red : green);
  const int max_step = 4096;
  EXPECT_EQ(text.length(), GetParam().lines * 100);
  // One growth step plus one line is allowed. At 170 lines a store doubled from 16384 to 32768
  // would have 15768 characters unused and fail.
  EXPECT_LE(text.capacity() - text.length(), max_step + line.size());
}

INSTANTIATE_TEST_SUITE_P(Bursts, UnusedRoom, ::testing::ValuesIn(room_cases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // GoogleTest does not accept spaces in a test name, and these case
                           // names have them.
                           std::erase(name, ' ');
                           return name;
                         });

TEST(ChatViewText, TrimmingThenAppendingDropsTheRoomLeftAtTheFront) {
  ChatViewText text;
  const QString line = QString(98, u'x') + "\r\n";
  for (int i = 0; i < 600; ++i)
    append(text, line, red);
  // Every pass removes 100 characters at the front and adds 100 at the end, so the length stays at
  // 60000 while 40000 characters in all are removed. Room left at the front that was never
  // reclaimed would break the capacity bound below.
  for (int i = 0; i < 400; ++i) {
    text.setSelection(0, 100);
    text.replaceSelection("");
    append(text, line, red);
  }
  EXPECT_EQ(text.length(), 60000);
  EXPECT_LE(text.capacity() - text.length(), 4096 + 2 * line.size());
}

// A view at its limit, cut from the top as the message windows cut theirs: after the first cut
// the text keeps its block, reusing the room the cut left, instead of taking a new block at every
// growth step (which left holes in the heap over a long session).
TEST(ChatViewText, AViewCutAtItsLimitKeepsItsBlock) {
  ChatViewText text;
  const QString line = QString(98, u'x') + "\r\n";
  const int trim_above = 64512, trim_count = 16384;
  int cuts = 0;
  std::set<int> capacities_after_first_cut;
  for (int i = 0; i < 3000; ++i) {
    append(text, line, i % 2 ? red : green);
    // The cut comes at no more than 64612 characters, before the default limit of 65536 could
    // shorten an appended line.
    if (text.length() > trim_above) {
      text.setSelection(0, trim_count);
      text.replaceSelection("");
      ++cuts;
    }
    // Sampled after every line from the first cut on, so a single change of block size would put a
    // second value in the set.
    if (cuts > 0) capacities_after_first_cut.insert(text.capacity());
  }
  // The 3000 lines lead to 15 cuts. With few or none, one constant capacity would prove little.
  ASSERT_GE(cuts, 10);
  EXPECT_EQ(capacities_after_first_cut.size(), 1u);
  EXPECT_LE(text.capacity(), trim_above + 4096 + line.size());
}

TEST(ChatViewText, TrimBetweenTheHalvesOfABreakLeavesAnEmptyFirstLine) {
  ChatViewText text;
  append(text, "ab\r\ncd", red);
  // Takes "ab" and the '\r', leaving the '\n' in front. It must now count as a break of its own,
  // although it was the second half of one.
  text.setSelection(0, 3);
  text.replaceSelection("");
  EXPECT_EQ(text.text(), "\ncd");
  EXPECT_EQ(lines_of(text), (std::vector<QString>{"", "cd"}));
}

// The first text is appended under the limit, then the second replaces the given selection. The
// expected count is in UTF-16 units, as are the limit and the positions.
struct LimitCase {
  const char* name;
  int limit;
  QString first;
  int select_start, select_end;
  QString second;
  int expected_inserted;
  QString expected_text;
};

class LimitCases : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitCases, InsertionBeyondTheLimitIsCut) {
  const LimitCase& c = GetParam();
  ChatViewText text;
  text.setLimit(c.limit);
  append(text, c.first, red);
  text.setSelection(c.select_start, c.select_end);
  EXPECT_EQ(text.replaceSelection(c.second), c.expected_inserted);
  EXPECT_EQ(text.text(), c.expected_text);
  EXPECT_LE(text.length(), c.limit);
}

// The selected characters free their room before the new ones are counted: with limit 6, replacing
// two of "012345" leaves room for two, so "abcd" goes in as "ab". A surrogate pair needs two
// units; with one left it is dropped whole instead of being halved.
const LimitCase limit_cases[] = {
    {"append_cut_at_limit", 10, "01234567", 99, 99, "89AB", 2, "0123456789"},
    {"full_text_takes_nothing", 4, "0123", 99, 99, "x", 0, "0123"},
    {"replacing_frees_room", 6, "012345", 1, 3, "abcd", 2, "0ab345"},
    {"surrogate_pair_not_split", 3, "01", 99, 99, QString::fromUtf16(u"\U0001F600"), 0, "01"},
    {"whole_surrogate_pair_fits", 4, "01", 99, 99, QString::fromUtf16(u"\U0001F600"), 2,
     QString::fromUtf16(u"01\U0001F600")},
};

INSTANTIATE_TEST_SUITE_P(Limits, LimitCases, ::testing::ValuesIn(limit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChatViewText, DefaultLimitIs65536) {
  ChatViewText text;
  EXPECT_EQ(text.limit(), 65536);
  append(text, QString(70000, u'x'), red);
  EXPECT_EQ(text.length(), 65536);
}

TEST(ChatViewText, MarkupStaysLiteral) {
  ChatViewText text;
  const QString markup = R"(<b>x</b> <img src="file:///etc/passwd"> &amp;)";
  append(text, markup, red);
  // As in setSelection, an end of -1 reads up to the end of the text.
  EXPECT_EQ(text.range(0, -1), markup);
  EXPECT_EQ(text.length(), markup.size());
}

TEST(ChatViewText, InsertInTheMiddleKeepsLinesAndRunsRight) {
  ChatViewText text;
  append(text, "one\r\nthree", red);
  // Position 5 is right after the break, before "three". The five green characters take 5 to 9,
  // split the red run in two, push "three" to 10 and leave the caret there.
  text.setSelection(5, 5);
  text.setSelectionColour(green);
  text.replaceSelection("two\r\n");
  EXPECT_EQ(lines_of(text), (std::vector<QString>{"one", "two", "three"}));
  EXPECT_EQ(text.colourAt(4), red);
  EXPECT_EQ(text.colourAt(5), green);
  EXPECT_EQ(text.colourAt(10), red);
  EXPECT_EQ(text.selectionStart(), 10);
}


// Edits of the character store, each checked against the same edits of a plain QString.
struct CharsStep {
  enum Kind { Append, Insert, Remove } kind;
  int pos = 0; // Insert, Remove
  int n = 0;   // Remove
  QString text; // Append, Insert
};

struct CharsCase {
  const char* name;
  std::vector<CharsStep> steps;
  // Whether the store must hold wide characters after the last step. Units up to 0xFF stay narrow,
  // which includes accented Latin-1 letters; a single larger one, such as the euro sign, makes the
  // whole store wide.
  bool expected_wide;
};

const CharsCase chars_cases[] = {
    {"ascii_stays_narrow",
     {{CharsStep::Append, 0, 0, "hello "}, {CharsStep::Append, 0, 0, "world\r\n"}}, false},
    {"latin1_accents_stay_narrow",
     {{CharsStep::Append, 0, 0, QString::fromUtf16(u"caf\u00e9 \u00ff\u00a0")},
      {CharsStep::Insert, 1, 0, QString::fromUtf16(u"\u00c5")}},
     false},
    {"euro_sign_widens_and_keeps_what_was_there",
     {{CharsStep::Append, 0, 0, QString::fromUtf16(u"price \u00e9")},
      {CharsStep::Append, 0, 0, QString::fromUtf16(u" 5\u20ac")},
      {CharsStep::Append, 0, 0, " ok"}},
     true},
    {"surrogate_pair_inserted_in_the_middle",
     {{CharsStep::Append, 0, 0, "abcdef"},
      {CharsStep::Insert, 3, 0, QString::fromUtf16(u"\U0001F600")},
      {CharsStep::Remove, 0, 2, {}}},
     true},
    {"removing_from_the_front_then_appending",
     {{CharsStep::Append, 0, 0, QString(3000, u'x')},
      {CharsStep::Remove, 0, 2500, {}},
      {CharsStep::Append, 0, 0, "tail"},
      {CharsStep::Remove, 100, 50, {}}},
     false},
};

class CharsCases : public ::testing::TestWithParam<CharsCase> {};

TEST_P(CharsCases, HoldTheSameUnitsAsAString) {
  ChatViewChars chars;
  QString expected;
  for (const CharsStep& step : GetParam().steps) {
    switch (step.kind) {
    case CharsStep::Append:
      chars.append(step.text);
      expected.append(step.text);
      break;
    case CharsStep::Insert:
      chars.insert(step.pos, step.text);
      expected.insert(step.pos, step.text);
      break;
    case CharsStep::Remove:
      chars.remove(step.pos, step.n);
      expected.remove(step.pos, step.n);
      break;
    }
  }
  EXPECT_EQ(chars.whole(), expected);
  ASSERT_EQ(chars.size(), expected.size());
  // Reads unit by unit, a separate way in from whole(). The size was asserted first so that no
  // index runs past the expected string.
  for (int i = 0; i < chars.size(); ++i)
    ASSERT_EQ(chars.at(i), expected[i]) << "at " << i;
  EXPECT_EQ(chars.mid(1, 3), expected.mid(1, 3));
  EXPECT_EQ(chars.isWide(), GetParam().expected_wide);
}

INSTANTIATE_TEST_SUITE_P(Edits, CharsCases, ::testing::ValuesIn(chars_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChatViewText, EmptiedTextIsNarrowAgain) {
  ChatViewText text;
  append(text, QString::fromUtf16(u"\u4f60\u597d\r\n"), red);
  // Clearing must drop the old line break and the red run along with the characters, or the new
  // text would show an extra line or the wrong colour.
  text.clear();
  append(text, "plain\r\nagain", green);
  EXPECT_EQ(lines_of(text), (std::vector<QString>{"plain", "again"}));
  EXPECT_EQ(text.colourAt(0), green);
}

TEST(ChatViewText, LinesAndRunsHoldAcrossWidening) {
  ChatViewText text;
  append(text, "one\r\n", red);
  append(text, QString::fromUtf16(u"\u03b4\u03cd\u03bf\r\n"), green);
  append(text, "three", blue);
  EXPECT_EQ(lines_of(text),
            (std::vector<QString>{"one", QString::fromUtf16(u"\u03b4\u03cd\u03bf"), "three"}));
  // Positions count units, not bytes, so widening the store must not move them: the Greek line
  // still starts at 5 and "three" at 10, each the first character of its run.
  EXPECT_EQ(text.colourAt(0), red);
  EXPECT_EQ(text.colourAt(5), green);
  EXPECT_EQ(text.colourAt(10), blue);
}

// A long text is stored in pieces: every edit, wherever it falls, must read back as the same edit
// of one plain string would.
struct EditCase {
  const char* name;
  int start, end; // the selection replaced
  QString with;
};

const EditCase edit_cases[] = {
    {"Cut from the front past a piece", 0, 2500, ""},
    {"Cut from the front to a piece's end", 0, 2048, ""},
    {"Cut inside across pieces", 1000, 7000, ""},
    {"Insert inside across a piece's end", 2040, 2040, QString(300, u'i')},
    {"Replace at a piece's end by wide text", 4090, 4100, QString(20, QChar(0x3A9))},
    {"Replace at the end", 8990, 9000, "tail"},
};

class EditCases : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditCases, ReadBackAsInOnePlainString) {
  const EditCase& c = GetParam();
  QString expected;
  for (int i = 0; i < 9000; ++i)
    expected += QChar(u'a' + i % 26);
  ChatViewText text;
  append(text, expected, red);
  text.setSelection(c.start, c.end);
  text.replaceSelection(c.with);
  expected.replace(c.start, c.end - c.start, c.with);
  EXPECT_EQ(text.length(), expected.size());
  EXPECT_EQ(text.text(), expected);
  EXPECT_EQ(text.range(2000, 2100), expected.mid(2000, 100));
  append(text, "after", red);
  EXPECT_EQ(text.text(), expected + "after");
}

INSTANTIATE_TEST_SUITE_P(Pieces, EditCases, ::testing::ValuesIn(edit_cases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, ' ');
                           std::erase(name, '\'');
                           return name;
                         });

// Replacing the last line cuts the end: the lines above keep what they were laid out by (serial,
// version, hanging point), and a break cut in half still ends its line.
TEST(ChatViewText, CuttingTheEndKeepsTheLinesAbove) {
  ChatViewText text;
  append(text, "\r\nfirst line\r\nsecond line\r\nthird", red);
  text.setLineHang(1, 6);
  const std::uint64_t serial = text.lineSerial(1);
  const std::uint64_t version = text.lineVersion(1);
  text.setSelection(text.lineStart(2), -1);
  text.replaceSelection(QString());
  append(text, "new second", green);
  ASSERT_EQ(text.lineCount(), 3);
  EXPECT_EQ(text.lineSerial(1), serial);
  EXPECT_EQ(text.lineVersion(1), version);
  EXPECT_EQ(text.lineHang(1), 6);
  EXPECT_EQ(text.text(), QStringLiteral("\r\nfirst line\r\nnew second"));
  EXPECT_EQ(text.colourAt(text.lineStart(2)), green);
  EXPECT_EQ(text.colourAt(text.lineStart(1)), red);
  text.setSelection(text.lineStart(2) - 1, -1);  // the "\n" of the break goes, its "\r" stays
  text.replaceSelection(QString());
  ASSERT_EQ(text.lineCount(), 3);
  EXPECT_EQ(text.lineEnd(1), text.length() - 1);
  EXPECT_EQ(text.lineStart(2), text.length());
}

} // namespace

namespace {

// A line's lead is drawn exactly as the same characters styled by runs would be, through every
// edit; where it cannot be kept with the line (too long, a second lead, too many styles) it is
// styled by runs.
enum class LeadEdit { None, CutFrontInsideALead, CutFrontAtALine, CutEndInsideALead,
                      InsertInside, EraseInside, StyleAcrossLeads, ClearAll };

struct LeadCase {
  const char* name;
  int lead_length;  // from the stamp's end
  int styles;       // distinct lead styles, one per line in turn
  bool twice;       // a second lead in each line, after the first
  LeadEdit edit;
};

TextStyle lead_style(int i) {
  return TextStyle{static_cast<Colour>(0x000100 * (i + 1)), kNoBackground,
                   static_cast<std::uint8_t>(i % 3 == 0 ? EFFECT_BOLD : 0)};
}

// Stamped lines with a nick of lead_length characters after each stamp, in led the nick as a
// lead, in styled the same characters styled by a selection.
void fill_led(ChatViewText& led, ChatViewText& styled, const LeadCase& c) {
  const int lines = std::min(400, 60000 / (30 + c.lead_length)); // within the text's limit
  for (int i = 0; i < lines; ++i) {
    const QString line = "\r\n[12:34:56] " + QString(c.lead_length, QChar(u'a' + i % 26)) + ": hello there";
    append(led, line, red);
    append(styled, line, red);
    const int last = led.lineCount() - 1;
    const TextStyle style = lead_style(i % c.styles);
    led.setLineLead(last, 11, c.lead_length, style);
    styled.setSelection(styled.lineStart(last) + 11, styled.lineStart(last) + 11 + c.lead_length);
    styled.setSelectionStyle(style);
    if (!c.twice)
      continue;
    led.setLineLead(last, 13 + c.lead_length, 3, lead_style(i % c.styles + 1));
    styled.setSelection(styled.lineStart(last) + 13 + c.lead_length, styled.lineStart(last) + 16 + c.lead_length);
    styled.setSelectionStyle(lead_style(i % c.styles + 1));
  }
}

void edit(ChatViewText& text, LeadEdit how) {
  const int inside_a_lead = text.lineStart(150) + 12;
  switch (how) {
    case LeadEdit::None: return;
    case LeadEdit::CutFrontInsideALead: text.setSelection(0, inside_a_lead); break;
    case LeadEdit::CutFrontAtALine: text.setSelection(0, text.lineStart(150)); break;
    case LeadEdit::CutEndInsideALead: text.setSelection(inside_a_lead, -1); break;
    case LeadEdit::InsertInside: text.setSelection(inside_a_lead, inside_a_lead); break;
    case LeadEdit::EraseInside: text.setSelection(inside_a_lead, inside_a_lead + 40); break;
    case LeadEdit::StyleAcrossLeads:
      text.setSelection(inside_a_lead, inside_a_lead + 300);
      text.setSelectionStyle(plain_style(blue));
      return;
    case LeadEdit::ClearAll: text.setSelection(0, -1); break;
  }
  text.replaceSelection(how == LeadEdit::InsertInside ? "\r\nnew line " : "");
}

class LeadCases : public ::testing::TestWithParam<LeadCase> {};

TEST_P(LeadCases, DrawnAsTheSameCharactersStyledByRuns) {
  const LeadCase& c = GetParam();
  ChatViewText led, styled;
  fill_led(led, styled, c);
  edit(led, c.edit);
  edit(styled, c.edit);
  append(led, "\r\n[12:34:57] after", green);
  append(styled, "\r\n[12:34:57] after", green);

  ASSERT_EQ(led.text(), styled.text());
  ASSERT_EQ(led.lineCount(), styled.lineCount());
  for (int pos = 0; pos < led.length(); ++pos)
    ASSERT_EQ(led.styleAt(pos), styled.styleAt(pos)) << "at " << pos;
  const auto same_runs = [](const std::vector<StyleRun>& a, const std::vector<StyleRun>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StyleRun& x, const StyleRun& y) {
      return x.start == y.start && x.style() == y.style();
    });
  };
  EXPECT_TRUE(same_runs(led.runsIn(0, led.length()), styled.runs()));
  for (int line = 0; line < led.lineCount(); line += 37)
    EXPECT_TRUE(same_runs(led.runsIn(led.lineStart(line), led.lineEnd(line)),
                          styled.runsIn(styled.lineStart(line), styled.lineEnd(line))))
        << "line " << line;
}

const LeadCase lead_cases[] = {
    {"Nicks", 7, 13, false, LeadEdit::None},
    {"CutFrontInsideALead", 7, 13, false, LeadEdit::CutFrontInsideALead},
    {"CutFrontAtALine", 7, 13, false, LeadEdit::CutFrontAtALine},
    {"CutEndInsideALead", 7, 13, false, LeadEdit::CutEndInsideALead},
    {"InsertInside", 7, 13, false, LeadEdit::InsertInside},
    {"EraseInside", 7, 13, false, LeadEdit::EraseInside},
    {"StyleAcrossLeads", 7, 13, false, LeadEdit::StyleAcrossLeads},
    {"ClearAll", 7, 13, false, LeadEdit::ClearAll},
    {"TooLongToKeep", 300, 13, false, LeadEdit::CutFrontInsideALead},
    {"TwoInALine", 7, 13, true, LeadEdit::EraseInside},
    {"MoreStylesThanKept", 7, 300, false, LeadEdit::CutEndInsideALead},
};

INSTANTIATE_TEST_SUITE_P(Edits, LeadCases, ::testing::ValuesIn(lead_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// What the hundred busy views of a session gain: a nick at the head of every line takes no run.
TEST(ChatViewText, LeadsTakeNoRuns) {
  ChatViewText text;
  for (int i = 0; i < 200; ++i) {
    append(text, "\r\n[12:34:56] nick: hello", red);
    text.setLineLead(text.lineCount() - 1, 11, 4, lead_style(i % 13));
  }
  EXPECT_EQ(text.runs().size(), 1u);
  EXPECT_EQ(text.styleAt(text.lineStart(5) + 11), lead_style(4));
  EXPECT_EQ(text.styleAt(text.lineStart(5) + 15), plain_style(red));
}

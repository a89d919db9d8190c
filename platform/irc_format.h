// The formatting codes of IRC text (bold, colours, italic, underline, strike-through, monospace,
// reverse, reset), turned into the visible characters and the style of each stretch of them.
// Qt-free: it works on UTF-16 text as the chat layer holds it.
//
//   0x02 bold   0x1D italic   0x1F underline   0x1E strike-through   0x11 monospace
//   0x16 reverse (foreground and background swap)   0x0F reset everything
//   0x03 [fg [, bg]]              fg and bg one or two decimal digits: the 16 standard colours,
//                                 16 to 98 the extended table, 99 the default
//   0x04 [RRGGBB [, RRGGBB]]      hex colours
// A colour code without a colour after it resets both colours; a comma that no colour follows is
// text. Each toggle flips its effect. Formatting ends with the text: nothing carries over.
//
// Codes never reach the visible text. Neither does anything else that would break a line or be
// drawn as a box: line and paragraph separators (CR, LF, VT, FF, NEL, U+2028, U+2029) and the
// other C0 controls and DEL become visible marks (the Unicode control pictures, ¶ for U+2029;
// base/control_marks.h, which the console lines share), so outside text can never start a line of
// its own. Tabs stay.
#pragma once

#include "platform/text_style.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct StyleSpan {
  std::size_t start = 0; // first visible character the style applies to
  TextStyle style;
  friend bool operator==(const StyleSpan&, const StyleSpan&) = default;
};

struct FormattedText {
  std::u16string text;           // the visible characters
  std::vector<StyleSpan> spans;  // in order, each up to the next; none for empty text
};

// True when text holds no formatting code, control character or separator: parsing would give
// it back unchanged in one style. One pass, no allocation.
bool is_plain_text(std::u16string_view text);

// Text parsed with base as the style outside any code (and after a reset). Colours drawn on no
// background of their own are drawn on view_background: reverse without colours swaps with it,
// and a foreground (nearly) equal to it is replaced by a readable colour of the same hue.
FormattedText parse_irc_formatting(std::u16string_view text, TextStyle base,
                                   Colour view_background);

// The visible characters of text, for places where formatting has no place (tab names, lists).
std::u16string strip_irc_formatting(std::u16string_view text);

// The colour of a colour code's number: 0 to 98; anything else is the default (returns false).
bool irc_colour_number(int number, Colour* colour);

// A foreground whose contrast with the background under it is below this is taken for "the same
// colour as the background" and replaced: text that cannot be seen at all. Colours above it are
// drawn as sent, since they are what the sender meant.
inline constexpr double kNearlyBackgroundRatio = 2.0;

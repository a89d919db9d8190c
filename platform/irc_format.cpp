#include "platform/irc_format.h"

#include "platform/readable_colour.h"

#include "base/control_marks.h"

#include <array>
#include <optional>

namespace {

constexpr char16_t kBold = 0x02;
constexpr char16_t kColour = 0x03;
constexpr char16_t kHexColour = 0x04;
constexpr char16_t kReset = 0x0F;
constexpr char16_t kMonospace = 0x11;
constexpr char16_t kReverse = 0x16;
constexpr char16_t kItalic = 0x1D;
constexpr char16_t kStrike = 0x1E;
constexpr char16_t kUnderline = 0x1F;

// RRGGBB as a colour 0x00BBGGRR.
constexpr Colour rgb(std::uint32_t rrggbb) {
  return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

// Colour numbers 0 to 98: the 16 standard colours, then the extended table of 16 to 98.
constexpr std::array<std::uint32_t, 99> kColourTable{
    0xffffff, 0x000000, 0x00007f, 0x009300, 0xff0000, 0x7f0000, 0x9c009c, 0xfc7f00,
    0xffff00, 0x00fc00, 0x009393, 0x00ffff, 0x0000fc, 0xff00ff, 0x7f7f7f, 0xd2d2d2,
    0x470000, 0x472100, 0x474700, 0x324700, 0x004700, 0x00472c, 0x004747, 0x002747,
    0x000047, 0x2e0047, 0x470047, 0x47002a, 0x740000, 0x743a00, 0x747400, 0x517400,
    0x007400, 0x007449, 0x007474, 0x004074, 0x000074, 0x4b0074, 0x740074, 0x740045,
    0xb50000, 0xb56300, 0xb5b500, 0x7db500, 0x00b500, 0x00b571, 0x00b5b5, 0x0063b5,
    0x0000b5, 0x7500b5, 0xb500b5, 0xb5006b, 0xff0000, 0xff8c00, 0xffff00, 0xb2ff00,
    0x00ff00, 0x00ffa0, 0x00ffff, 0x008cff, 0x0000ff, 0xa500ff, 0xff00ff, 0xff0098,
    0xff5959, 0xffb459, 0xffff71, 0xcfff60, 0x6fff6f, 0x65ffc9, 0x6dffff, 0x59b4ff,
    0x5959ff, 0xc459ff, 0xff66ff, 0xff59bc, 0xff9c9c, 0xffd39c, 0xffff9c, 0xe2ff9c,
    0x9cff9c, 0x9cffdb, 0x9cffff, 0x9cd3ff, 0x9c9cff, 0xdc9cff, 0xff9cff, 0xff94d3,
    0x000000, 0x131313, 0x282828, 0x363636, 0x4d4d4d, 0x656565, 0x818181, 0x9f9f9f,
    0xbcbcbc, 0xe2e2e2, 0xffffff,
};

bool is_code(char16_t c) {
  switch (c) {
  case kBold: case kColour: case kHexColour: case kReset: case kMonospace:
  case kReverse: case kItalic: case kStrike: case kUnderline:
    return true;
  default:
    return false;
  }
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hex_value(char16_t c) {
  if (is_digit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The formatting in force while the text is read.
struct State {
  std::optional<Colour> foreground; // unset: the base colour
  std::optional<Colour> background; // unset: the base background
  std::uint8_t effects = 0;         // flipped against the base's
  bool reverse = false;
};

// A colour field of a code: its value (unset for "default") and how many characters it took;
// taken 0 when there is no field at pos.
struct Field {
  std::optional<Colour> colour;
  std::size_t taken = 0;
};

// One or two decimal digits.
Field number_field(std::u16string_view text, std::size_t pos) {
  Field field;
  int number = 0;
  while (field.taken < 2 && pos + field.taken < text.size() && is_digit(text[pos + field.taken]))
    number = number * 10 + (text[pos + field.taken++] - u'0');
  Colour colour = 0;
  if (field.taken > 0 && irc_colour_number(number, &colour)) field.colour = colour;
  return field;
}

// Exactly six hex digits RRGGBB.
Field hex_field(std::u16string_view text, std::size_t pos) {
  if (text.size() - pos < 6) return {};
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const int digit = hex_value(text[pos + i]);
    if (digit < 0) return {};
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return {rgb(value), 6};
}

// A colour code at text[pos] (0x03 or 0x04): sets or resets the colours; returns the characters
// it took after the code itself.
std::size_t read_colour_code(std::u16string_view text, std::size_t pos, State& state) {
  auto field_at = [&](std::size_t at) {
    return text[pos] == kColour ? number_field(text, at) : hex_field(text, at);
  };
  const Field foreground = field_at(pos + 1);
  if (foreground.taken == 0) {
    state.foreground.reset();
    state.background.reset();
    return 0;
  }
  state.foreground = foreground.colour;
  std::size_t taken = foreground.taken;
  const std::size_t comma = pos + 1 + taken;
  if (comma < text.size() && text[comma] == u',') {
    const Field background = field_at(comma + 1);
    if (background.taken > 0) {
      state.background = background.colour;
      taken += 1 + background.taken;
    }
  }
  return taken;
}

// Applies the code at text[pos]; returns the characters it took after the code itself.
std::size_t apply_code(std::u16string_view text, std::size_t pos, State& state) {
  switch (text[pos]) {
  case kBold: state.effects ^= EFFECT_BOLD; return 0;
  case kItalic: state.effects ^= EFFECT_ITALIC; return 0;
  case kUnderline: state.effects ^= EFFECT_UNDERLINE; return 0;
  case kStrike: state.effects ^= EFFECT_STRIKE; return 0;
  case kMonospace: state.effects ^= EFFECT_MONOSPACE; return 0;
  case kReverse: state.reverse = !state.reverse; return 0;
  case kReset: state = State{}; return 0;
  default: return read_colour_code(text, pos, state);
  }
}

TextStyle resolve(const State& state, TextStyle base, Colour view_background) {
  TextStyle style{state.foreground.value_or(base.colour), state.background.value_or(base.background),
                  static_cast<std::uint8_t>(base.effects ^ state.effects)};
  if (state.reverse) {
    const Colour under = style.background == kNoBackground ? view_background : style.background;
    style.background = style.colour;
    style.colour = under;
  }
  const Colour under = style.background == kNoBackground ? view_background : style.background;
  // Text the colour of the view would be invisible; text the colour of a background it asked for
  // is the sender's choice (a "spoiler"), and stays.
  if (style.background == kNoBackground &&
      contrast_ratio(style.colour, under) < kNearlyBackgroundRatio)
    style.colour = readable_colour(style.colour, under, kReadableRatio);
  return style;
}

// Calls visible(c) for each shown character and changed() whenever the state may have changed
// before the next one.
template <class Visible, class Changed>
void scan(std::u16string_view text, State& state, Visible visible, Changed changed) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char16_t c = text[pos];
    if (is_code(c)) {
      pos += apply_code(text, pos, state);
      changed();
      continue;
    }
    const char16_t mark = control_mark(c);
    visible(mark != 0 ? mark : c);
  }
}

} // namespace

bool irc_colour_number(int number, Colour* colour) {
  if (number < 0 || number >= static_cast<int>(kColourTable.size())) return false;
  *colour = rgb(kColourTable[static_cast<std::size_t>(number)]);
  return true;
}

// Printable ASCII only, nearly every line: one pass without branches, which the compiler can
// vectorise, since this runs for every line a view is given.
bool is_printable_ascii(std::u16string_view text) {
  unsigned outside = 0;
  for (char16_t c : text) outside |= static_cast<unsigned>(c - 0x20) > 0x5Eu;  // below 0x20, above 0x7E
  return outside == 0;
}

bool is_plain_text(std::u16string_view text) {
  if (is_printable_ascii(text)) return true;
  for (char16_t c : text)
    if (control_mark(c) != 0) return false;
  return true;
}

FormattedText parse_irc_formatting(std::u16string_view text, TextStyle base,
                                   Colour view_background) {
  FormattedText out;
  out.text.reserve(text.size());
  State state;
  bool dirty = true;
  scan(
      text, state,
      [&](char16_t c) {
        if (dirty) {
          const TextStyle style = resolve(state, base, view_background);
          if (out.spans.empty() || out.spans.back().style != style)
            out.spans.push_back({out.text.size(), style});
          dirty = false;
        }
        out.text.push_back(c);
      },
      [&] { dirty = true; });
  return out;
}

std::u16string strip_irc_formatting(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  State state;
  scan(text, state, [&](char16_t c) { out.push_back(c); }, [] {});
  return out;
}

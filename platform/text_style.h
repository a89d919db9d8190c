// How a stretch of chat text is drawn: its colours and effects. Qt-free, shared by the formatting
// parser (platform/irc_format.h) and the message view's text (platform/chat_view_text.h).
#pragma once

#include <cstdint>

using Colour = std::uint32_t; // 0x00BBGGRR

// A background that is not a colour of its own: the view's background shows through.
inline constexpr Colour kNoBackground = 0xFF000000;

enum TextEffect : std::uint8_t {
  EFFECT_BOLD = 1 << 0,
  EFFECT_ITALIC = 1 << 1,
  EFFECT_UNDERLINE = 1 << 2,
  EFFECT_STRIKE = 1 << 3,
  EFFECT_MONOSPACE = 1 << 4,
};

struct TextStyle {
  Colour colour = 0;                 // foreground
  Colour background = kNoBackground; // or a colour 0x00BBGGRR
  std::uint8_t effects = 0;          // TextEffect bits
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The mark of what names the user, lines and tabs alike, drawn bold: an orange, darkened or
// lightened where it is drawn until it reads on that background (platform/readable_colour.h).
inline constexpr Colour kMentionColour = 0x000070E0;

// The plain style of colour: no background of its own, no effects.
constexpr TextStyle plain_style(Colour colour) { return TextStyle{colour, kNoBackground, 0}; }

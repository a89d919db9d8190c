// The words the screens' own functions take for lines and chat windows: line breaks, colours of
// appended pieces and kinds of chat window.
#pragma once

#include "platform/text_style.h"

#include <cstdint>

// Line breaks, the last argument of every append.
inline constexpr int BREAK_STAMPED = 0;  // "\r\n[HH:MM:SS] " (UTC) before the text
inline constexpr int BREAK_PLAIN = 1;    // "\r\n" before the text
inline constexpr int BREAK_NONE = 2;     // nothing: the text continues the last line (any other value too)

// The colour of an appended piece: the first word is 0, the second the colour (0x00BBGGRR).
// Appends take it by pointer; null means ClientState::default_text_colour.
struct ColourRecord {
  std::uint32_t reserved = 0;
  Colour colour = 0;
};

// The sender's nick at the start of a line: how many characters it takes there and how it is
// drawn over the line's own colour. A length of 0 leaves the line as it is.
struct NickRun {
  int length = 0;
  TextStyle style;
};

// Actions ("* nick waves"), the user's own echoed as everybody else's.
inline constexpr ColourRecord kActionColour{0, 0x00007A7A};

// Kinds of chat window (the kind argument of chat_window_create).
inline constexpr int CHAT_PLAIN = 0;    // view only: ".status" and private conversations
inline constexpr int CHAT_CHANNEL = 1;  // view and nick list: channels

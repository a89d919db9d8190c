// The characters of outside text that must not be shown as themselves, and what stands for them.
// A line or paragraph break would start a line of its own, so a server could forge lines; other
// controls are drawn as boxes on a screen and act as escapes on a terminal. Tabs stay.
//   C0 controls (but tab) U+2400 + c, their control pictures; DEL U+2421
//   NEL, U+2028 U+2424 SYMBOL FOR NEWLINE; U+2029 the pilcrow
#ifndef TARNWICK_BASE_CONTROL_MARKS_H
#define TARNWICK_BASE_CONTROL_MARKS_H

#include <string>
#include <string_view>

// The mark shown instead of c; 0 for a character shown as itself. Inline: it runs for every
// character of every line a view is given.
constexpr char16_t control_mark(char16_t c) {
  if (c < 0x20) return c == u'\t' ? 0 : static_cast<char16_t>(0x2400 + c);
  switch (c) {
    case 0x7F: return 0x2421;
    case 0x85:
    case 0x2028: return 0x2424;
    case 0x2029: return 0x00B6;
    default: return 0;
  }
}

// Outside bytes (UTF-8, or Windows-1252 when they are not valid UTF-8) as UTF-8 fit for a line on
// the console: the marks above, and the C1 controls, which a terminal may take as escapes (U+009B
// begins a control sequence) though a screen shows nothing for them, as U+FFFD.
std::string console_text(std::string_view bytes);

#endif

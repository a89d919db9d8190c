// Text helpers shared by the engine's sources: bounded copies, the in-place tokenizer and the
// ASCII case-insensitive compare.
#ifndef TARNWICK_IRC_TEXT_H
#define TARNWICK_IRC_TEXT_H

#include <cstddef>

namespace tarnwick::irc {

// Copies at most size - 1 bytes of source (NULL counts as empty) and always terminates.
void copy_bounded(char *destination, const char *source, std::size_t size);

template <std::size_t N>
void copy_bounded(char (&destination)[N], const char *source) {
  copy_bounded(destination, source, N);
}

// Splits text in place at separator: skips separator runs and stores each non-empty word's start
// in out[*count++], at most budget words (at least one). Returns the rest after the last stored
// word's terminating NUL once the budget is used up (separators still at its start), or NULL
// when the text ended first.
char *tokenize(char *text, char separator, int budget, char **out, int *count);

// c with an ASCII lower-case letter made upper case, every other byte as it is.
constexpr unsigned char upper_ascii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// 0 when the first n bytes of a and b match with ASCII letters upper-cased, else the difference
// of the first mismatching pair after upper-casing. Stops at the first mismatch, so a shorter
// NUL-terminated a is never read past its end.
int compare_nocase(const char *a, const char *b, std::size_t n);

}  // namespace tarnwick::irc

#endif

/*
 * Folds names one UTF-16 unit at a time, so a folded name keeps its length and names compare unit
 * by unit without folded copies.
 */
#include "client/nick_case.h"

#include "irc/irc.h"

#include <QChar>

CaseMapping case_mapping_of(int32_t engine_mapping) {
  switch (engine_mapping) {
    case IRC_CASEMAPPING_ASCII:
      return CaseMapping::Ascii;
    case IRC_CASEMAPPING_STRICT_RFC1459:
      return CaseMapping::StrictRfc1459;
    case IRC_CASEMAPPING_RFC7613:
      return CaseMapping::Unicode;
    default:
      return CaseMapping::Rfc1459;
  }
}

char16_t fold_case(char16_t c, CaseMapping mapping) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + (u'a' - u'A'));
  switch (mapping) {
    case CaseMapping::Ascii:
      return c;
    case CaseMapping::Rfc1459:
      // Only this mapping pairs ~ with ^; the rest falls through to the bracket range, where '['
      // (0x5B) plus 0x20 gives '{' (0x7B).
      if (c == u'~') return u'^';
      [[fallthrough]];
    case CaseMapping::StrictRfc1459:
      // '[' '\' ']' are 0x5B to 0x5D, '{' '|' '}' 0x7B to 0x7D.
      return c >= u'[' && c <= u']' ? static_cast<char16_t>(c + (u'{' - u'[')) : c;
    case CaseMapping::Unicode:
      return c < 0x80 ? c : QChar(c).toCaseFolded().unicode();
  }
  return c;
}

bool starts_with_folded(QStringView text, QStringView prefix, CaseMapping mapping) {
  // Keeps text[at] below within bounds; an empty prefix matches every text.
  if (prefix.size() > text.size()) return false;
  for (qsizetype at = 0; at < prefix.size(); ++at)
    if (fold_case(text[at].unicode(), mapping) != fold_case(prefix[at].unicode(), mapping))
      return false;
  return true;
}

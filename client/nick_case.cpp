#include "client/nick_case.h"

#include <QChar>

CaseMapping case_mapping_named(QStringView word) {
  if (word.compare(u"ascii", Qt::CaseInsensitive) == 0) return CaseMapping::Ascii;
  if (word.compare(u"strict-rfc1459", Qt::CaseInsensitive) == 0) return CaseMapping::StrictRfc1459;
  if (word.compare(u"rfc7613", Qt::CaseInsensitive) == 0) return CaseMapping::Unicode;
  return CaseMapping::Rfc1459;
}

char16_t fold_case(char16_t c, CaseMapping mapping) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + (u'a' - u'A'));
  switch (mapping) {
    case CaseMapping::Ascii:
      return c;
    case CaseMapping::Rfc1459:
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
  if (prefix.size() > text.size()) return false;
  for (qsizetype at = 0; at < prefix.size(); ++at)
    if (fold_case(text[at].unicode(), mapping) != fold_case(prefix[at].unicode(), mapping))
      return false;
  return true;
}

#include "client/mentions.h"

#include "irc/irc.h"

namespace {

bool is_nick_special(char16_t c) {
  // RFC 2812: special = %x5B-60 / %x7B-7D, and '-' after the first character.
  return (c >= u'[' && c <= u'`') || (c >= u'{' && c <= u'}') || c == u'-';
}

// A character that could be part of the same word. Surrogates are taken as boundaries: what lies
// outside the basic plane beside a nick is nearly always an emoji.
bool continues_word(char16_t c) {
  if (c < 0x80)
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           is_nick_special(c);
  const QChar unit(c);
  return !unit.isSurrogate() && (unit.isLetterOrNumber() || unit.isMark());
}

char16_t fold(char16_t c, int casemapping) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x80) return QChar(c).toCaseFolded().unicode();
  if (casemapping == IRC_CASEMAPPING_ASCII || casemapping == IRC_CASEMAPPING_RFC7613) return c;
  // RFC 1459 counts []\ as the upper case of {}|, and (not strictly) ~ as that of ^.
  if (c >= u'[' && c <= u']') return static_cast<char16_t>(c + 32);
  if (c == u'~' && casemapping == IRC_CASEMAPPING_RFC1459) return u'^';
  return c;
}

// The ASCII character besides folded itself that folds to folded, or folded when there is none.
char16_t first_other_form(char16_t folded, int casemapping) {
  if (folded >= u'a' && folded <= u'z') return static_cast<char16_t>(folded - 32);
  if (casemapping == IRC_CASEMAPPING_ASCII || casemapping == IRC_CASEMAPPING_RFC7613) return folded;
  if (folded >= u'{' && folded <= u'}') return static_cast<char16_t>(folded - 32);
  if (folded == u'^' && casemapping == IRC_CASEMAPPING_RFC1459) return u'~';
  return folded;
}

bool same_at(QStringView text, qsizetype at, QStringView word, int casemapping) {
  for (qsizetype i = 0; i < word.size(); ++i)
    if (fold(text[at + i].unicode(), casemapping) != fold(word[i].unicode(), casemapping))
      return false;
  return true;
}

}  // namespace

HighlightWords::HighlightWords(QStringView comma_list) {
  for (QStringView piece : comma_list.split(u',')) {
    piece = piece.trimmed();
    if (!piece.isEmpty()) words_.push_back(piece.toString());
  }
}

bool names_word(QStringView text, QStringView word, int casemapping) {
  if (word.isEmpty() || word.size() > text.size()) return false;
  const char16_t first = fold(word[0].unicode(), casemapping);
  // Every line of a flood passes through here: the scan compares raw units with the two ASCII
  // forms of the word's first character and folds only what lies beyond ASCII.
  const char16_t other = first_other_form(first, casemapping);
  const char16_t* units = text.utf16();
  const qsizetype last_start = text.size() - word.size();
  for (qsizetype at = 0; at <= last_start; ++at) {
    const char16_t c = units[at];
    if (c != first && c != other && (c < 0x80 || fold(c, casemapping) != first)) continue;
    if (at > 0 && continues_word(units[at - 1])) continue;
    const qsizetype end = at + word.size();
    if (end < text.size() && continues_word(units[end])) continue;
    if (same_at(text, at, word, casemapping)) return true;
  }
  return false;
}

bool names_user(QStringView text, QStringView own_nick, const HighlightWords& highlights,
                int casemapping) {
  if (names_word(text, own_nick, casemapping)) return true;
  for (const QString& word : highlights.words())
    if (names_word(text, word, casemapping)) return true;
  return false;
}

bool alerts_user(const ChatEvent& event) {
  // Replayed history was news when it was said; whoever reads it back has been told since.
  if (event.has(EVENT_HISTORY)) return false;
  if (event.has(EVENT_MENTIONS_ME)) return true;
  const bool said = event.kind == EventKind::Message || event.kind == EventKind::Action;
  return said && event.conversation_kind == ConversationKind::Private && !event.has(EVENT_OWN);
}

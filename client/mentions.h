// What makes a line news for the user in particular: it names them (the own nick, or one of the
// profile's highlight words, as a word of its own), or it was said to them privately.
#pragma once

#include "client/chat_event.h"

#include <QString>
#include <QStringView>

#include <vector>

// The profile's extra words that count as naming the user, read from its comma list.
class HighlightWords {
 public:
  // Words between commas, their edge blanks dropped; empty pieces are no words.
  explicit HighlightWords(QStringView comma_list = {});
  const std::vector<QString>& words() const { return words_; }

 private:
  std::vector<QString> words_;
};

// True when word occurs in text as a word of its own: neither neighbour may be a character that
// could continue it (a letter, a digit or one of RFC 2812's nick specials []\`_^{|}-; letters and
// digits of every script count). Characters compare as the server's case mapping
// (IRC_CASEMAPPING_*) folds them, and letters beyond ASCII by Unicode's simple folding. An empty
// word is found nowhere.
bool names_word(QStringView text, QStringView word, int casemapping);

// names_word for the own nick or any of the highlight words.
bool names_user(QStringView text, QStringView own_nick, const HighlightWords& highlights,
                int casemapping);

// True for an event that raises the alert (never replayed history): one that names the user, or
// a message or action said privately to them by somebody else.
bool alerts_user(const ChatEvent& event);

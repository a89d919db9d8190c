// The questions the user typed whose answers come back as server lines: a NAMES list (/names) and
// a round trip (/ping). The answer is shown in the tab where the question was typed; the same
// lines answering the client's own questions (the NAMES refresh after a mode change, the NAMES of
// a join) show nothing. Window thread only: the commands note the questions, the dispatch reads
// the answers.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <optional>

// Forgets every question: a new connection answers none of the old link's.
void asked_replies_reset();

// The user asked for channel's NAMES in tab, with replies_before replies to the client's own
// requests still to come before the user's.
void names_asked(QStringView channel, QStringView tab, int replies_before);
// A NAMES reply line (353) of channel: its names are kept when the user asked for them.
void names_asked_reply(QStringView channel, QStringView names);

struct AskedNames {
  QString tab;
  QStringList names;  // as the server wrote them, prefixes included
  int replies_before = 0;
};
// The end of channel's NAMES reply (366): what the user asked for, or nothing when the client
// asked (or nobody did).
std::optional<AskedNames> names_asked_end(QStringView channel);

// The user asked a nick or the server for a round trip in tab: the token the question carries.
QString ping_asked(QStringView tab);

struct PingAnswer {
  QString tab;
  std::chrono::steady_clock::duration round_trip;
};
// The answer carrying token: where it was asked and how long it took; nothing for a token the
// user has not sent (somebody else's, or answered already).
std::optional<PingAnswer> ping_answered(QStringView token);

/*
 * Takes numeric replies apart, joins them into readable text and finds the tab a reply belongs to.
 * Two short records serve the last part: SentCommands matches the words of a reply against recent
 * commands and their targets, and ReplyLabels matches the label a command was sent with.
 * note_sent_line fills the first from a typed line, and issue fills the second.
 */
#include "client/server_replies.h"

#include <algorithm>

namespace {

// The next word of rest, rest advanced past it and its blanks.
QStringView next_word(QStringView& rest) {
  // rest must begin with a word: a leading blank would give an empty one. The blanks after the
  // word are skipped for the next call.
  const qsizetype blank = rest.indexOf(u' ');
  const QStringView word = blank < 0 ? rest : rest.first(blank);
  rest = blank < 0 ? QStringView() : rest.sliced(blank);
  while (rest.startsWith(u' ')) rest = rest.sliced(1);
  return word;
}

bool names(QStringView word, const QString& name) {
  return word.compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

int reply_numeric(QLatin1StringView command) {
  if (command.size() != 3) return 0;
  // "372" builds up as 3, 37, 372. "000" gives 0 too, the same as a word that is no number.
  int value = 0;
  for (char digit : command) {
    if (digit < '0' || digit > '9') return 0;
    value = value * 10 + (digit - '0');
  }
  return value;
}

ReplyWords read_reply(int numeric, QStringView rest) {
  ReplyWords reply;
  reply.numeric = numeric;
  // "bob #c :No such channel" loses "bob" and keeps "#c" as a middle word. With numeric 0 there is
  // no addressee and the first word stays.
  bool addressee = reply.numeric != 0;
  while (rest.startsWith(u' ')) rest = rest.sliced(1);
  while (!rest.isEmpty()) {
    if (rest.startsWith(u':')) {
      reply.trailing = rest.sliced(1);
      reply.has_trailing = true;
      break;
    }
    const QStringView word = next_word(rest);
    if (addressee)
      addressee = false;
    else
      reply.middle.push_back(word);
  }
  return reply;
}

QString readable_reply(const ReplyWords& reply) {
  QString text;
  for (QStringView word : reply.middle) {
    if (!text.isEmpty()) text += u' ';
    text += word;
  }
  if (reply.has_trailing) {
    QStringView trailing = reply.trailing;
    // A line of the message of the day begins with "- " by the protocol's own convention.
    if (reply.numeric == 372 && trailing.startsWith(u"- ")) trailing = trailing.sliced(2);
    if (!text.isEmpty() && !trailing.isEmpty())
      text += is_error_reply(reply.numeric) ? QStringLiteral(": ") : QStringLiteral(" ");
    text += trailing;
  }
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  text.truncate(end);
  return text;
}

void SentCommands::note(const QString& command, const QStringList& targets, const QString& tab,
                        Clock::time_point now) {
  std::erase_if(sent_, [now](const Sent& sent) { return now - sent.at > kKeptFor; });
  // Entries are appended in time order, so the first is the oldest and makes room for the new one.
  if (static_cast<int>(sent_.size()) >= kMostKept) sent_.erase(sent_.begin());
  sent_.push_back(Sent{command, targets, tab, now});
}

std::optional<QString> SentCommands::tab_for(const std::vector<QStringView>& words,
                                             Clock::time_point now) const {
  for (auto sent = sent_.rbegin(); sent != sent_.rend(); ++sent) {
    // Going from the newest back, the first entry that is too old means the rest are older still.
    // The outer loop runs over the commands, so the newest match wins whichever reply word names
    // it.
    if (now - sent->at > kKeptFor) break;
    if (words.empty()) return sent->tab;
    for (QStringView word : words) {
      if (names(word, sent->command)) return sent->tab;
      for (const QString& target : sent->targets)
        if (names(word, target)) return sent->tab;
    }
  }
  return std::nullopt;
}

SentCommands& sent_commands() {
  static SentCommands commands;
  return commands;
}

void note_sent_line(QStringView line, const QString& tab) {
  QStringView rest = line.trimmed();
  const QString command = next_word(rest).toString().toUpper();
  if (command.isEmpty()) return;
  QStringList targets;
  // "JOIN #a,#b" records both channels as targets; the words stop at the trailing text.
  while (!rest.isEmpty() && !rest.startsWith(u':'))
    for (QStringView target : next_word(rest).split(u',', Qt::SkipEmptyParts))
      targets << target.toString();
  sent_commands().note(command, targets, tab);
}

QByteArray ReplyLabels::issue(const QString& tab) {
  if (labels_.size() >= kMostKept) labels_.erase(labels_.begin());
  // The counter never goes back, so "t1", "t2" and so on stay distinct even after the oldest label
  // is dropped at 64.
  QByteArray label = "t" + QByteArray::number(++issued_);
  labels_.push_back(Labeled{label, tab});
  return label;
}

std::optional<QString> ReplyLabels::tab_for(QByteArrayView label) const {
  for (const Labeled& labeled : labels_)
    if (labeled.label == label) return labeled.tab;
  return std::nullopt;
}

ReplyLabels& reply_labels() {
  static ReplyLabels labels;
  return labels;
}

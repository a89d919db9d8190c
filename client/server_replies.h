// What a server's numeric reply says, as a person reads it, and where it belongs.
//
// A numeric's parameters begin with the nick it is addressed to: it is left out, and so are the
// trailing blanks, while the words between it and the trailing text are kept ("#c: Cannot join
// channel (+k)"). An error about a command or a target goes to the tab that it names, or else to
// the tab where the user typed the command it answers: the client keeps a short record of what
// the user sent from which tab for that.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <optional>
#include <vector>

// A numeric reply taken apart. The views point into the text given to read_reply.
struct ReplyWords {
  int numeric = 0;                  // 0 when the command word is not a number of three digits
  std::vector<QStringView> middle;  // the words after the addressed nick, before the trailing text
  QStringView trailing;
  bool has_trailing = false;
};

// The number of a numeric command word ("372"), 0 for any other word.
int reply_numeric(QLatin1StringView command);
// rest: everything after the numeric, as received.
ReplyWords read_reply(int numeric, QStringView rest);

// 4xx and 5xx: the server refuses what was asked.
inline bool is_error_reply(int numeric) { return numeric >= 400 && numeric < 600; }

// The reply as one line: the middle words, then the trailing text (after ": " for an error).
QString readable_reply(const ReplyWords& reply);

// What the user sent lately, and from which tab: a command word and the words that may name its
// target. Kept a short while and only so many, the newest first.
class SentCommands {
 public:
  static constexpr std::chrono::seconds kKeptFor{30};
  static constexpr int kMostKept = 32;
  using Clock = std::chrono::steady_clock;

  void note(const QString& command, const QStringList& targets, const QString& tab,
            Clock::time_point now = Clock::now());
  // The tab of the newest command whose word or one of whose targets a reply word names; with no
  // reply words, the tab of the newest command.
  std::optional<QString> tab_for(const std::vector<QStringView>& words,
                                 Clock::time_point now = Clock::now()) const;

 private:
  struct Sent {
    QString command;
    QStringList targets;
    QString tab;
    Clock::time_point at;
  };
  std::vector<Sent> sent_;  // oldest first
};

SentCommands& sent_commands();

// The labels (labeled-response) that the user's commands went out with, and the tab each was
// sent from: a reply carrying one belongs there, whatever it names. Only so many are kept, the
// newest; a reply to a forgotten label is placed as an unlabeled one.
class ReplyLabels {
 public:
  static constexpr std::size_t kMostKept = 64;

  // A label no other kept command has, for a command sent from tab.
  QByteArray issue(const QString& tab);
  std::optional<QString> tab_for(QByteArrayView label) const;

 private:
  struct Labeled {
    QByteArray label;
    QString tab;
  };
  std::vector<Labeled> labels_;  // oldest first
  unsigned long long issued_ = 0;
};

ReplyLabels& reply_labels();

// The command word and the possible targets of a raw line the user typed ("KICK #c bob :x").
void note_sent_line(QStringView line, const QString& tab);

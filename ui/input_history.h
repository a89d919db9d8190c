// The lines the user sent, kept per tab for the input line's Up and Down keys: Up shows the last
// line sent in the selected tab, then each one before it; Down walks back towards the newest and
// past it to the draft, the text the line held when the walk began. Only lines that went out (or
// commands carried out) are kept: a refused line stays in the input line anyway. A tab keeps its
// last kInputHistoryLines lines and forgets them when it closes. Window thread only.
#pragma once

#include "client/session_model.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <deque>
#include <optional>

inline constexpr int kInputHistoryLines = 100;

class InputHistory {
 public:
  // line was sent in tab: the newest of its history, and any walk under way ends.
  void note_sent(QStringView tab, const QString& line);

  // Up (step -1) or Down (step 1) in tab while the input line shows shown: the text to show now,
  // or nothing when the walk is at its end that way. A walk begins at the draft, and begins again
  // when the line shows anything but what the walk last put there, or in another tab.
  std::optional<QString> step(QStringView tab, const QString& shown, int step);

  void forget(QStringView tab);
  void rename(QStringView old_name, QStringView new_name);
  // The lines kept for tab, oldest first.
  const std::deque<QString>* lines(QStringView tab) const;

 private:
  QHash<FoldedName, std::deque<QString>> lines_;
  QString walk_tab_;
  std::size_t walk_at_ = 0;  // the line shown; the history's size for the draft
  QString draft_;
  std::optional<QString> walk_shown_;  // what the walk last put into the line; none: no walk
};

// The running client's history, which forgets a tab when the model closes its conversation and
// follows it when it is renamed.
InputHistory& input_history();

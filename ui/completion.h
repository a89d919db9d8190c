// Tab completion in the input line: the word before the caret is completed to a nick of the
// selected tab, to one of the user's channels (a word beginning with "#" or "&"), or to a
// command (a word beginning with "/" at the line's start). Further presses cycle through the
// other candidates, Shift+Tab backwards, both round the ends. Window thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

class SessionModel;

enum class CompletionKind { Nick, Channel, Command };

// The nicks of conversation that begin with prefix as the server folds case: in a channel, the
// members who spoke there, the latest first, then the others in the nick list's order; in a
// private tab its partner. The user's own nick is never offered: nobody addresses themselves.
QStringList nick_completions(const SessionModel& model, QStringView conversation,
                             QStringView prefix);

// The channels the user is in that begin with prefix, in the order they were joined.
QStringList channel_completions(const SessionModel& model, QStringView prefix);

// The commands ("/join") that begin with prefix ("/jo"), letters compared without case, in the
// order /help lists them.
QStringList command_completions(QStringView prefix);

// One input line's completion and its cycle.
class Completer {
 public:
  // The candidates for a word of a kind (the word as typed, "/" or "#" included).
  using Candidates = std::function<QStringList(CompletionKind, QStringView word)>;
  explicit Completer(Candidates candidates) : candidates_(std::move(candidates)) {}

  struct Edit {
    QString text;
    int caret = 0;
  };

  // Tab (step 1) or Shift+Tab (step -1) in text with the caret at caret. The word before the
  // caret becomes a candidate and a blank, a nick at the line's start ": " instead; pressed again
  // on the line it made, the next candidate takes the place of the last. Nothing when there is
  // no word before the caret or no candidate for it.
  std::optional<Edit> complete(const QString& text, int caret, int step);

 private:
  std::optional<Edit> start(const QString& text, int caret, int step);
  Edit edit_for(int index) const;

  Candidates candidates_;
  // The cycle under way: the line around the word, its candidates and the one shown.
  QString before_;
  QString after_;
  QString suffix_;
  QStringList shown_candidates_;
  int index_ = -1;
  Edit made_;
};

// The Completer of the running client's input line: its candidates come from session_model(),
// the nicks from the tab selected_tab names at each press.
Completer make_input_completer(std::function<QString()> selected_tab);

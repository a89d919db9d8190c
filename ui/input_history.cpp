/*
 * Keeps sent lines in one deque per tab, oldest first, keyed by folded name. A single walk state
 * is shared by all tabs, so stepping in another tab starts a new walk. Closing and renaming arrive
 * through the model's signals, connected on first use.
 */
#include "ui/input_history.h"

void InputHistory::note_sent(QStringView tab, const QString& line) {
  std::deque<QString>& kept = lines_[FoldedName{tab.toString()}];
  kept.push_back(line);
  if (kept.size() > static_cast<std::size_t>(kInputHistoryLines)) kept.pop_front();
  // The push, and the pop at the limit, change what walk_at_ points to.
  walk_shown_.reset();
}

std::optional<QString> InputHistory::step(QStringView tab, const QString& shown, int step) {
  const auto found = lines_.constFind(FoldedName::lookup(tab));
  if (found == lines_.constEnd() || found->empty()) return std::nullopt;
  const std::deque<QString>& kept = *found;
  if (!walk_shown_ || *walk_shown_ != shown || !equal_folded(walk_tab_, tab)) {
    walk_tab_ = tab.toString();
    // One past the newest index means the draft: with three lines, Up goes from 3 to 2 and shows
    // kept[2]; Down returns to 3.
    walk_at_ = kept.size();
    draft_ = shown;
  }
  if (step < 0 && walk_at_ == 0) return std::nullopt;
  if (step > 0 && walk_at_ >= kept.size()) return std::nullopt;
  walk_at_ = step < 0 ? walk_at_ - 1 : walk_at_ + 1;
  walk_shown_ = walk_at_ < kept.size() ? kept[walk_at_] : draft_;
  return walk_shown_;
}

void InputHistory::forget(QStringView tab) {
  lines_.remove(FoldedName::lookup(tab));
  if (equal_folded(walk_tab_, tab)) walk_shown_.reset();
}

void InputHistory::rename(QStringView old_name, QStringView new_name) {
  auto kept = lines_.take(FoldedName::lookup(old_name));
  // Replaces lines already under the new name, but leaves them when the old name had none.
  if (!kept.empty()) lines_.insert(FoldedName{new_name.toString()}, std::move(kept));
  if (equal_folded(walk_tab_, old_name)) walk_tab_ = new_name.toString();
}

const std::deque<QString>* InputHistory::lines(QStringView tab) const {
  const auto found = lines_.constFind(FoldedName::lookup(tab));
  return found == lines_.constEnd() ? nullptr : &*found;
}

InputHistory& input_history() {
  static InputHistory history;
  // Runs once, so repeated calls don't connect the signals again.
  static const bool follows_the_model = [] {
    SessionModel& model = session_model();
    QObject::connect(&model, &SessionModel::conversation_closed, &model,
                     [](const QString& name) { history.forget(name); });
    QObject::connect(&model, &SessionModel::conversation_renamed, &model,
                     [](const QString& old_name, const QString& new_name) {
                       history.rename(old_name, new_name);
                     });
    return true;
  }();
  (void)follows_the_model;
  return history;
}

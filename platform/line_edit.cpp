#include "platform/line_edit.h"

#include <QKeyEvent>

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {
  // Every change, the program's too, moves the baseline the next user edit is measured against.
  connect(this, &QLineEdit::textChanged, this, [this] { last_text_ = text(); });
  // textEdited fires for the user's changes only (typing, pasting, input methods, drops), never
  // for setText, which is what lets program text exceed the limit.
  connect(this, &QLineEdit::textEdited, this, &LineEdit::enforce_typed_limit);
}

void LineEdit::setTypedLimit(int characters) { typed_limit_ = std::max(0, characters); }

void LineEdit::placeCaret(int position) {
  deselect();
  setCursorPosition(std::clamp(position, 0, static_cast<int>(text().size())));
}

void LineEdit::enforce_typed_limit(const QString& edited) {
  if (typed_limit_ == 0) return;
  // A user edit may shrink text the program made too long, never grow text past the limit.
  const qsizetype allowed = std::max<qsizetype>(typed_limit_, last_text_.size());
  const qsizetype excess = edited.size() - allowed;
  if (excess <= 0) return;
  // The caret sits right after what was just inserted: drop the inserted characters that do
  // not fit, as the handheld's edit cuts a paste at its limit.
  const int caret = cursorPosition();
  const qsizetype cut_from = std::max<qsizetype>(0, caret - excess);
  QString kept = edited;
  kept.remove(cut_from, caret - cut_from);
  setText(kept);
  setCursorPosition(static_cast<int>(cut_from));
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    emit enterPressed();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void LineEdit::focusInEvent(QFocusEvent* event) {
  const int caret = cursorPosition();
  const bool had_selection = hasSelectedText();
  QLineEdit::focusInEvent(event);
  if (keeps_caret_ && !had_selection && hasSelectedText()) placeCaret(caret);
}

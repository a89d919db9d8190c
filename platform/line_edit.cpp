#include "platform/line_edit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

namespace {
constexpr std::chrono::milliseconds kCaretBlinkTimeout{10'000};
}  // namespace

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {
  blink_rest_.setSingleShot(true);
  blink_rest_.setInterval(kCaretBlinkTimeout);
  connect(&blink_rest_, &QTimer::timeout, this, &LineEdit::stop_caret_blink);
  // Every change, the program's too, moves the baseline the next user edit is measured against.
  connect(this, &QLineEdit::textChanged, this, [this] { last_text_ = text(); });
  // textEdited fires for the user's changes only (typing, pasting, input methods, drops), never
  // for setText, which is what lets program text exceed the limit.
  connect(this, &QLineEdit::textEdited, this, &LineEdit::enforce_typed_limit);
}

LineEdit::~LineEdit() { resume_caret_blink(); }

void LineEdit::setCaretBlinkTimeout(std::chrono::milliseconds timeout) {
  blink_rest_.setInterval(timeout);
  if (blink_rest_.isActive()) blink_rest_.start();
}

void LineEdit::restart_caret_blink() {
  resume_caret_blink();
  blink_rest_.start();
}

// Qt's edit takes its blink period from the application's style hints and follows their changes,
// so a flash time of 0 is what stops its timer (the caret is then drawn lit). Only the focused
// edit blinks, so the hint is the focused input line's to set while it has the focus.
void LineEdit::stop_caret_blink() {
  if (blink_stopped_) return;
  QStyleHints* hints = QGuiApplication::styleHints();
  flash_time_before_stop_ = hints->cursorFlashTime();
  if (flash_time_before_stop_ == 0) return;
  blink_stopped_ = true;
  hints->setCursorFlashTime(0);
}

void LineEdit::resume_caret_blink() {
  if (!blink_stopped_) return;
  blink_stopped_ = false;
  QGuiApplication::styleHints()->setCursorFlashTime(flash_time_before_stop_);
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

// The widget's own event handling turns Tab into a focus move before keyPressEvent sees it.
bool LineEdit::event(QEvent* event) {
  if (event->type() != QEvent::KeyPress || !tab_handler_) return QLineEdit::event(event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
  if (!tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    return QLineEdit::event(event);
  const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
  if (!tab_handler_(backwards)) return QLineEdit::event(event);
  restart_caret_blink();
  key->accept();
  return true;
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    restart_caret_blink();
    emit enterPressed();
    return;
  }
  restart_caret_blink();
  QLineEdit::keyPressEvent(event);
}

void LineEdit::mousePressEvent(QMouseEvent* event) {
  if (hasFocus()) restart_caret_blink();
  QLineEdit::mousePressEvent(event);
}

void LineEdit::inputMethodEvent(QInputMethodEvent* event) {
  restart_caret_blink();
  QLineEdit::inputMethodEvent(event);
}

void LineEdit::focusOutEvent(QFocusEvent* event) {
  // The hint is application-wide: whatever gets the focus next blinks as usual.
  blink_rest_.stop();
  resume_caret_blink();
  QLineEdit::focusOutEvent(event);
}

void LineEdit::focusInEvent(QFocusEvent* event) {
  const int caret = cursorPosition();
  const bool had_selection = hasSelectedText();
  restart_caret_blink();
  QLineEdit::focusInEvent(event);
  if (keeps_caret_ && !had_selection && hasSelectedText()) placeCaret(caret);
}

/*
 * Follows the application's focus changes and shows or hides the input method as editable widgets
 * of one window gain or lose the focus, remembering whether it asked for the panel.
 */
#include "platform/input_panel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool is_edit(const QWidget* widget) {
  if (widget == nullptr) return false;
  if (auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

}  // namespace

InputPanel::InputPanel(QWidget* window) : QObject(window), window_(window) {
  connect(qApp, &QApplication::focusChanged, this, &InputPanel::on_focus_changed);
}

InputPanel::~InputPanel() {
  if (requested_) QGuiApplication::inputMethod()->hide();
}

void InputPanel::on_focus_changed(QWidget*, QWidget* now) {
  // A null now, as when the application loses the focus, counts as leaving the window.
  const bool ours = now != nullptr && window_ != nullptr &&
                    (now == window_ || window_->isAncestorOf(now));
  const bool wanted = ours && is_edit(now);
  if (wanted) {
    QGuiApplication::inputMethod()->show();
  } else if (requested_) {
    QGuiApplication::inputMethod()->hide();
  }
  requested_ = wanted;
}

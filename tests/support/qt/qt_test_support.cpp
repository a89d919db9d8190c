/*
 * Runs Qt's event loop in short slices so that a test can wait for a condition, and answers modal
 * dialogs from timers. A modal blocks its caller in a nested event loop, so the answer has to be
 * armed beforehand; its timer then fires inside that loop. Answering by button text builds on the
 * general modal hook and on the button search.
 */
#include "qt_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <ostream>

namespace {

constexpr int kPollMs = 10;

// Every '&' goes, so "&Yes" matches "Yes".
QString without_mnemonic(QString text) {
  text.remove(QLatin1Char('&'));
  return text;
}

// Polls for a modal widget and hands it to act once; gives up at the deadline.
void poll_for_modal(std::shared_ptr<std::function<void(QWidget*)>> act, QDeadlineTimer deadline) {
  // Each timer fires once and arms the next only when no modal was found, so act runs at most
  // once. The shared pointer keeps act alive from one poll to the next.
  QTimer::singleShot(kPollMs, [act, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
      (*act)(modal);
      return;
    }
    // The deadline is checked after looking, so even a timeout of 0 gets one look.
    if (!deadline.hasExpired()) poll_for_modal(act, deadline);
  });
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which is why it stands in QString's own
// namespace, the global one.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

bool spin_until(const std::function<bool()>& condition, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    QApplication::processEvents(QEventLoop::AllEvents, kPollMs);
    QApplication::sendPostedEvents();
  }
  return true;
}

void spin_for(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, kPollMs);
}

void when_modal_shows(std::function<void(QWidget* modal)> act, int timeout_ms) {
  poll_for_modal(std::make_shared<std::function<void(QWidget*)>>(std::move(act)),
                 QDeadlineTimer(timeout_ms));
}

QAbstractButton* find_button(QWidget* widget, const QString& text) {
  if (widget == nullptr) return nullptr;
  const QString wanted = without_mnemonic(text);
  for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
    if (without_mnemonic(button->text()) == wanted) return button;
  }
  return nullptr;
}

void answer_next_modal(const QString& button_text, QString* seen_text, bool* missing) {
  // Both pointers are written later, from the timer, so what they point to must outlive the modal.
  // Neither is touched when no modal appears in time.
  when_modal_shows([button_text, seen_text, missing](QWidget* modal) {
    if (seen_text != nullptr) {
      // A message box reports its message; another kind of modal has only its title to give.
      auto* box = qobject_cast<QMessageBox*>(modal);
      *seen_text = box != nullptr ? box->text() : modal->windowTitle();
    }
    QAbstractButton* button = find_button(modal, button_text);
    if (missing != nullptr) *missing = button == nullptr;
    if (button != nullptr) {
      button->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  });
}

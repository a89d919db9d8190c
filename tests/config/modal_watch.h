// Answers the modal dialogs and message boxes that a test opens, one watcher per expected modal.
// A watcher acts on the first visible modal of its type; when none comes in time it closes the
// modal on top (so the test fails instead of hanging) and records a failure.
#ifndef TARNWICK_TESTS_CONFIG_MODAL_WATCH_H
#define TARNWICK_TESTS_CONFIG_MODAL_WATCH_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "platform/dialog_builder.h"
#include "qt_test_support.h"

// Polls for the modal until it shows or the deadline passes, then deletes itself.
class ModalWatcher : public QObject {
 public:
  // A watcher that is not required gives up silently at the deadline.
  ModalWatcher(std::function<bool(QWidget*)> try_act, int timeout_ms, bool required = true)
      : QObject(qApp), try_act_(std::move(try_act)), deadline_(timeout_ms), required_(required) {
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::poll);
    timer_.start(10);
  }

 private:
  void poll() {
    QWidget* top = QApplication::activeModalWidget();
    // act may open modals of its own; the watcher must not run again meanwhile.
    timer_.stop();
    if (top && top->isVisible() && try_act_(top)) {
      deleteLater();
      return;
    }
    if (!deadline_.hasExpired()) {
      timer_.start(10);
      return;
    }
    if (required_) {
      ADD_FAILURE() << "the expected modal did not show";
      if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
    }
    deleteLater();
  }

  std::function<bool(QWidget*)> try_act_;
  QDeadlineTimer deadline_;
  bool required_;
  QTimer timer_;
};

// Runs act on the first visible modal of type Modal (the one on top), once.
template <typename Modal>
void watch_modal(std::function<void(Modal*)> act, int timeout_ms = 10000) {
  new ModalWatcher(
      [act = std::move(act)](QWidget* top) {
        auto* modal = qobject_cast<Modal*>(top);
        if (!modal) return false;
        act(modal);
        return true;
      },
      timeout_ms);
}

// Runs act on the template dialog of this resource id once it is the modal on top. The watcher
// deletes itself once it acted or gave up; a test that ends before may delete it.
inline QPointer<ModalWatcher> watch_template_dialog(int id, std::function<void(TemplateDialog*)> act,
                                                    int timeout_ms = 10000, bool required = true) {
  return new ModalWatcher(
      [id, act = std::move(act)](QWidget* top) {
        auto* dialog = qobject_cast<TemplateDialog*>(top);
        if (!dialog || dialog->form().id != id) return false;
        act(dialog);
        return true;
      },
      timeout_ms, required);
}

// What a message box said, and the button that answered it.
struct SeenBox {
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  int count = 0;
};

// Answers the next message box with the button of this text and records it in *seen.
inline void answer_box(SeenBox* seen, const QString& button_text) {
  watch_modal<QMessageBox>([seen, button_text](QMessageBox* box) {
    seen->text = box->text();
    seen->caption = box->windowTitle();
    seen->icon = box->icon();
    seen->default_button =
        box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    ++seen->count;
    if (QAbstractButton* button = find_button(box, button_text))
      button->click();
    else
      box->reject();
  });
}

// Closes, and records, every modal that shows while it lives: for steps that must open none.
// A message box is recorded by its text, a template dialog as "dialog <id>".
class ModalSentinel : public QObject {
 public:
  // Only the modals for which watched answers true are taken; by default every one.
  explicit ModalSentinel(std::function<bool(QDialog*)> watched = [](QDialog*) { return true; }) {
    connect(&timer_, &QTimer::timeout, this, [this, watched = std::move(watched)] {
      auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!top || !top->isVisible() || !watched(top)) return;
      if (auto* box = qobject_cast<QMessageBox*>(top))
        seen_ << box->text();
      else if (auto* dialog = qobject_cast<TemplateDialog*>(top))
        seen_ << QStringLiteral("dialog %1").arg(dialog->form().id);
      else
        seen_ << top->windowTitle();
      top->reject();
    });
    timer_.start(10);
  }
  const QStringList& seen() const { return seen_; }

 private:
  QTimer timer_;
  QStringList seen_;
};

inline bool is_message_box(QDialog* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; }

#endif

/*
 * Puts the session layer's requests to the client window: modal questions, queued calls and
 * desktop alerts. The boxes block their caller until answered, while the other functions only post
 * work and return. Each looks at whether its window exists, and the posted alerts do so when they
 * run.
 */
#include "ui/window_requests.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/message_box.h"
#include "platform/notification.h"
#include "client/window_thread.h"
#include "ui/client_widgets.h"

void window_tell_error(const QString& text) {
  if (QWidget* owner = client_widgets().window)
    message_box(owner, text, QString(), MessageIcon::Error, MessageButtons::Ok);
}

namespace {

// Only Yes gives true, so a box ended in any other way counts as a refusal. enter is the answer
// preferred for the Enter key.
bool yes_to(const QString& text, const QString& caption, MessageIcon icon, MessageAnswer enter) {
  QWidget* owner = client_widgets().window;
  if (owner == nullptr) return false;
  return message_box(owner, text, caption, icon, MessageButtons::YesNo, enter) ==
         MessageAnswer::Yes;
}

}  // namespace

bool window_ask(const QString& question, const QString& caption, QuestionDefault enter) {
  // Without a default of ours the box picks its own.
  const MessageAnswer preferred =
      enter == QuestionDefault::No ? MessageAnswer::No : MessageAnswer::Ok;
  return yes_to(question, caption, MessageIcon::Question, preferred);
}

bool window_warn(const QString& warning, const QString& caption) {
  return yes_to(warning, caption, MessageIcon::Warning, MessageAnswer::No);
}

// The window is the call's context object, so Qt discards the call if the window is destroyed
// first. Being queued, it never runs inside this function, even on the window's own thread.
void window_queue(std::function<void()> call) {
  if (QWidget* window = client_widgets().window)
    QMetaObject::invokeMethod(window, std::move(call), Qt::QueuedConnection);
}

// The QPointer turns null when the window is destroyed, so the test belongs inside the posted call
// and not before it.
void window_ask_for_attention(QWidget* window, int interval_ms) {
  post_to_window_thread([window = QPointer<QWidget>(window), interval_ms] {
    if (window) QApplication::alert(window, interval_ms);
  });
}

void window_bubble_unless_active(QWidget* window, const NotificationBubble& bubble) {
  // bubble is captured by value, as the caller's object may be gone when this runs. The active
  // window is also read then, not at the time of posting.
  post_to_window_thread([window = QPointer<QWidget>(window), bubble] {
    if (window && QApplication::activeWindow() != window) session_notifier().show(bubble);
  });
}

// What the session layer asks of the client window itself, beside its chat windows: the message
// boxes of the connection flows and the receive thread, a call queued for the window, and the
// alerts' call for the desktop's attention. ChatScreens carries the calls over
// (ui/chat_screens.h).
#pragma once

#include "client/screens.h"

#include <QString>

#include <functional>

class QWidget;
struct NotificationBubble;

// Modal boxes owned by ClientWidgets::window, answered before they return: text with an OK
// button and the error icon under the program's name, or a Yes/No question with caption, true
// for Yes. A warning is such a question with the warning icon, No on Enter. Nothing is shown,
// and No answered, while that window does not exist.
void window_tell_error(const QString& text);
bool window_ask(const QString& question, const QString& caption, QuestionDefault enter);
bool window_warn(const QString& warning, const QString& caption);

// Posts call to ClientWidgets::window: it runs once the events queued now have been handled,
// and never when that window is gone by then (nor when there is none now).
void window_queue(std::function<void()> call);

// From any thread; run on the window thread afterwards, nothing when window is gone by then. The
// first asks the desktop for attention to window for interval_ms; the second shows bubble unless
// window is the active window (one of its dialogs in front does not count).
void window_ask_for_attention(QWidget* window, int interval_ms);
void window_bubble_unless_active(QWidget* window, const NotificationBubble& bubble);

// The client window's tabs, message views and nick lists as views of the session model: every
// conversation the model opens gets a chat window, every event its line, every member change its
// nick-list edit. The screens keep no state the model lacks; the model never formats.
#pragma once

#include <QString>

#include <functional>

class QWidget;
class SessionModel;

// Connects the screens of window to model for window's life. open_chat makes the chat window of
// a conversation (name, CHAT_PLAIN or CHAT_CHANNEL) with everything the window wires to it.
void session_view_attach(QWidget* window, SessionModel& model,
                         std::function<void(const QString& name, int kind)> open_chat);

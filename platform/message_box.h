// Modal message boxes: plain text, the program's name ("Tarnwick") as caption by default, owned
// by the window that asks and raised to the front.
#pragma once

#include <QString>

class QWidget;

enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// The caption of a box that has none of its own: the program's name, string resource 1.
QString message_box_default_caption();

// Shows text and waits for the answer. An empty caption means message_box_default_caption().
// default_answer names the button Enter presses (ignored when the set has no such button). A box
// closed without a button answers Cancel (No for YesNo, Ok for Ok).
MessageAnswer message_box(QWidget* owner, const QString& text, const QString& caption,
                          MessageIcon icon, MessageButtons buttons,
                          MessageAnswer default_answer = MessageAnswer::Ok);

// Closes every box that message_box shows at the moment, each answering as closed without a
// button: the program is ending and nobody is left to answer. Window thread only.
void message_boxes_dismiss();

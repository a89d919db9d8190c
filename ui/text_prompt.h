// A small modal prompt that asks for one line of text under a title, with an optional preset
// text: Set Topic, Open Private, Join Channel and the profile manager's New Profile use it.
#pragma once

#include <QString>

#include <optional>

class QWidget;

// Shows the prompt (dialog template kPromptDialog) over parent with the caret after the preset
// text, and label over the field (which also names the field for screen readers; no label row
// shows when it is empty). Enter in the field confirms like "OK".
// Returns 0 with the entered text in out: at most capacity - 1 UTF-16 units (never half a
// surrogate pair) and a terminator; the text may be empty. Returns -1 with out[0] set to 0 when
// the user cancels or closes the prompt, or the prompt cannot be shown. The caller owns out; a
// null out or a capacity below 1 gives -1 and nothing is written.
int text_prompt_show(QWidget* parent, const QString& title, const QString& initial,
                     char16_t* out, int capacity, const QString& label = QString());

// The same prompt with room for a name or topic (255 units): the text entered, which may be
// empty, or nothing when the user cancelled.
std::optional<QString> text_prompt_ask(QWidget* parent, const QString& title, const QString& initial,
                                       const QString& label);

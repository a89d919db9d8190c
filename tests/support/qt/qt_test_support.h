// Helpers for the Qt tests: printing Qt values in failures, spinning the event loop, and
// answering the modal dialogs and message boxes that a test triggers.
#pragma once

#include <QString>
#include <functional>
#include <iosfwd>

class QWidget;
class QAbstractButton;

// Lets GoogleTest print QString values in failure messages.
void PrintTo(const QString& text, std::ostream* out);

// Processes events until condition() is true or timeout_ms have passed; returns condition().
bool spin_until(const std::function<bool()>& condition, int timeout_ms = 5000);

// Processes events for about ms milliseconds.
void spin_for(int ms);

// From the next event loop on, polls for a modal widget (dialog or message box) and, once one
// is up, runs act(modal). The polling stops after timeout_ms. Call before the code that opens
// the modal and blocks.
void when_modal_shows(std::function<void(QWidget* modal)> act, int timeout_ms = 5000);

// The button of widget whose text (without '&') is text, or nullptr.
QAbstractButton* find_button(QWidget* widget, const QString& text);

// Arranges for the next modal to be answered by clicking its button with this text. If no such
// button exists, the modal is rejected (closed) so the test does not hang, and the text is
// recorded in *missing (when given).
void answer_next_modal(const QString& button_text, QString* seen_text = nullptr,
                       bool* missing = nullptr);

// The input line: a single-line edit with a limit on typed characters that text set by the
// program may exceed, caret placement, Enter reported as a signal instead of a key, and a caret
// that stops blinking after some seconds without input.
#pragma once

#include <chrono>
#include <functional>

#include <QLineEdit>
#include <QTimer>

class LineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineEdit(QWidget* parent = nullptr);
  ~LineEdit() override;

  // The most characters the user may bring the text to by typing or pasting; 0 = no limit.
  // Text set by the program (setText) is never cut.
  void setTypedLimit(int characters);
  int typedLimit() const { return typed_limit_; }

  // Puts the caret at position (clamped to the text) with nothing selected.
  void placeCaret(int position);

  // When on, getting the focus never selects the text: the caret stays where it was, whatever
  // brought the focus (Qt selects everything when the focus comes by the Tab key, a shortcut, or
  // from a focused control that was hidden, and the next key would replace the draft).
  void setKeepsCaretOnFocus(bool on) { keeps_caret_ = on; }

  // How long the caret blinks after the last key, click or focus change before it stays lit
  // (10 s by default, as GTK does): a blinking caret wakes the program twice a second, however
  // idle it is. The next key, click or focus change makes it blink again.
  void setCaretBlinkTimeout(std::chrono::milliseconds timeout);
  bool caretBlinkStopped() const { return blink_stopped_; }

  // Asked on Tab (backwards false) and Shift+Tab (true) without Ctrl or Alt: true takes the key,
  // false lets it move the focus on as it would without a handler.
  void setTabHandler(std::function<bool(bool backwards)> handler) {
    tab_handler_ = std::move(handler);
  }

 signals:
  // Enter or Return was pressed; the key is swallowed (no line break, no beep).
  void enterPressed();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void enforce_typed_limit(const QString& edited);
  void restart_caret_blink();
  void stop_caret_blink();
  void resume_caret_blink();
  QTimer blink_rest_;
  bool blink_stopped_ = false;
  int flash_time_before_stop_ = 0;
  int typed_limit_ = 0;
  bool keeps_caret_ = false;
  QString last_text_;
  std::function<bool(bool)> tab_handler_;
};

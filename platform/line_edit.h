// The input line: a single-line edit with a limit on typed characters that text set by the
// program may exceed, caret placement, and Enter reported as a signal instead of a key.
#pragma once

#include <QLineEdit>

class LineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineEdit(QWidget* parent = nullptr);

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

 signals:
  // Enter or Return was pressed; the key is swallowed (no line break, no beep).
  void enterPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void enforce_typed_limit(const QString& edited);
  int typed_limit_ = 0;
  bool keeps_caret_ = false;
  QString last_text_;
};

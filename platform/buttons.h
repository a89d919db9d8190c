// Push buttons, check boxes and the drop-down list of the dialogs and the client window. Buttons
// and check boxes tell their parent their id when the user uses them, as the handheld's do.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

class CommandButton : public QPushButton {
  Q_OBJECT

 public:
  CommandButton(int id, const QString& text, QWidget* parent = nullptr);
  int id() const { return id_; }

 signals:
  void command(int id);

 private:
  int id_;
};

class CommandCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  // text_on_left puts the text left of the box.
  CommandCheckBox(int id, const QString& text, bool text_on_left, QWidget* parent = nullptr);
  int id() const { return id_; }

 signals:
  void command(int id);

 private:
  int id_;
};

// A non-editable drop-down list.
class DropDown : public QComboBox {
  Q_OBJECT

 public:
  explicit DropDown(QWidget* parent = nullptr);
};

#include "platform/buttons.h"

CommandButton::CommandButton(int id, const QString& text, QWidget* parent)
    : QPushButton(text, parent), id_(id) {
  setAccessibleName(text);
  connect(this, &QPushButton::clicked, this, [this] { emit command(id_); });
}

CommandCheckBox::CommandCheckBox(int id, const QString& text, bool text_on_left,
                                 QWidget* parent)
    : QCheckBox(text, parent), id_(id) {
  // Right-to-left layout puts the box after its text while the text itself reads normally.
  if (text_on_left) setLayoutDirection(Qt::RightToLeft);
  setAccessibleName(text);
  connect(this, &QCheckBox::clicked, this, [this] { emit command(id_); });
}

DropDown::DropDown(QWidget* parent) : QComboBox(parent) { setEditable(false); }

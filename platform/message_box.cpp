/*
 * Shows a modal QMessageBox set up from the caller's enums and turns the way it ended back into a
 * MessageAnswer. The mapping functions translate from those enums to Qt's values, and answer_of
 * translates back. While a box waits in exec it is listed in open_boxes, which
 * message_boxes_dismiss walks to end them. The list has no lock, so both entry points must run on
 * the window thread.
 */
#include "platform/message_box.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "resources/resources.h"

namespace {

// The boxes being shown, innermost last (a box can open while another waits for its answer).
std::vector<QPointer<QMessageBox>> open_boxes;

// Keeps a box in open_boxes for as long as it is shown.
class OpenBox {
 public:
  explicit OpenBox(QMessageBox* box) : box_(box) { open_boxes.emplace_back(box); }
  ~OpenBox() {
    // Erased by identity rather than popped, and entries whose box is already gone are dropped
    // too.
    std::erase_if(open_boxes, [this](const QPointer<QMessageBox>& b) { return b == box_ || !b; });
  }
  OpenBox(const OpenBox&) = delete;
  OpenBox& operator=(const OpenBox&) = delete;

 private:
  QMessageBox* box_;
};

QMessageBox::Icon qt_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qt_buttons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

// The result need not be in the set shown: Ok, the default answer, is absent from YesNo.
QMessageBox::StandardButton qt_button(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Yes: return QMessageBox::Yes;
    case MessageAnswer::No: return QMessageBox::No;
    case MessageAnswer::Cancel: return QMessageBox::Cancel;
    case MessageAnswer::Ok: break;
  }
  return QMessageBox::Ok;
}

// What a box closed without a button means for each set of buttons.
MessageAnswer dismissed_answer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: break;
  }
  return MessageAnswer::Cancel;
}

// With no button clicked, standardButton gives NoButton, which reaches the default case and so
// dismissed_answer.
MessageAnswer answer_of(QAbstractButton* clicked, const QMessageBox& box,
                        MessageButtons buttons) {
  switch (box.standardButton(clicked)) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: break;
  }
  return dismissed_answer(buttons);
}

}  // namespace

QString message_box_default_caption() { return QString::fromUtf8(resource_string(IDS_APP_NAME)); }

MessageAnswer message_box(QWidget* owner, const QString& text, const QString& caption,
                          MessageIcon icon, MessageButtons buttons,
                          MessageAnswer default_answer) {
  QMessageBox box(owner);
  // Qt's default, AutoText, would render text that looks like HTML as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setWindowTitle(caption.isEmpty() ? message_box_default_caption() : caption);
  box.setIcon(qt_icon(icon));
  box.setStandardButtons(qt_buttons(buttons));
  // button() finds only buttons already added, so setStandardButtons must come first; it gives
  // null for one outside the set, and Qt's own choice of default then stands.
  if (QAbstractButton* preferred = box.button(qt_button(default_answer))) {
    box.setDefaultButton(qobject_cast<QPushButton*>(preferred));
  }
  // Esc and the window's close button count as this button, so YesNo answers No.
  box.setEscapeButton(box.button(qt_button(dismissed_answer(buttons))));
  box.raise();
  box.activateWindow();
  // Declared after box, so it is destroyed first and unlists the box while that still exists.
  OpenBox shown(&box);
  box.exec();
  return answer_of(box.clickedButton(), box, buttons);
}

void message_boxes_dismiss() {
  // Copied: a box that ends runs no code of ours until its exec returns, but stay safe anyway.
  const std::vector<QPointer<QMessageBox>> boxes = open_boxes;
  // done() clicks no button, so each waiting message_box call returns its dismissed_answer.
  for (const QPointer<QMessageBox>& box : boxes)
    if (box) box->done(QDialog::Rejected);
}

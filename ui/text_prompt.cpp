/*
 * Runs a one-line text dialog and hands its text back in a caller's buffer or as an optional
 * string. text_prompt_ask calls text_prompt_show, which runs the dialog template with a
 * PromptProcedure on its stack. The procedure fills the controls in init and keeps the text in
 * command, from where it is read after the dialog has ended. The text is cut twice, first to the
 * prompt's own limit and then to the caller's capacity.
 */
#include "ui/text_prompt.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <optional>

#include "platform/dialog_builder.h"
#include "resources/resource_ids.h"
#include "ui/text_units.h"

namespace {

// The confirmed text is read into a 256-unit area: 255 units and the terminator.
constexpr int kMaxEnteredUnits = 255;

void place_caret_at_end(QLineEdit* field) {
  field->deselect();
  field->setCursorPosition(static_cast<int>(field->text().size()));
}

// Declared ahead because the two classes need each other: the filter calls the procedure's
// command, and the procedure's init creates the filter. For the same reason eventFilter is defined
// below both.
class PromptProcedure;

// Enter in the field confirms the prompt as "OK" does, and no line break reaches the field.
class EnterConfirms : public QObject {
 public:
  // The dialog becomes the QObject parent and deletes the filter. The procedure is only
  // referenced, so it must live as long as key events can arrive.
  EnterConfirms(PromptProcedure& procedure, TemplateDialog& dialog)
      : QObject(&dialog), procedure_(procedure), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PromptProcedure& procedure_;
  TemplateDialog& dialog_;
};

class PromptProcedure : public DialogProcedure {
 public:
  PromptProcedure(const QString& title, const QString& initial, const QString& label)
      : title_(title), initial_(initial), label_(label) {}

  // The deferred caret call has the field as its context object, so Qt drops it if the field is
  // destroyed first.
  void init(TemplateDialog& dialog) override {
    dialog.setWindowTitle(title_);
    auto* field = dialog.controlAs<QLineEdit>(PROMPT_TEXT_ID);
    if (!field) return;
    label_field(dialog, *field);
    field->installEventFilter(new EnterConfirms(*this, dialog));
    field->setText(initial_);
    field->setFocus();
    place_caret_at_end(field);
    // Showing the dialog focuses the field as a tab would, which selects the whole text; the
    // caret goes back after the preset once the dialog is up, so typing adds to it.
    QTimer::singleShot(0, field, [field] { place_caret_at_end(field); });
  }

  void command(TemplateDialog& dialog, int id) override {
    if (id == CMD_OK) {
      const auto* field = dialog.controlAs<QLineEdit>(PROMPT_TEXT_ID);
      // A missing field counts as empty text. With 300 units typed, 255 are kept, or 254 if the
      // 255th is the first half of a surrogate pair.
      entered_ = text_cut_to_units(field ? field->text() : QString(), kMaxEnteredUnits);
      dialog.end(1);
    } else if (id == CMD_CANCEL) {
      dialog.end(0);
    }
  }

  const std::optional<QString>& entered() const { return entered_; }

 private:
  void label_field(TemplateDialog& dialog, QLineEdit& field) const {
    auto* label = dialog.controlAs<QLabel>(PROMPT_LABEL_ID);
    if (!label) return;
    label->setText(label_);
    label->setVisible(!label_.isEmpty());
    label->setBuddy(&field);
    // Without a label the field keeps whatever accessible name it had.
    if (!label_.isEmpty()) field.setAccessibleName(label_);
  }

  QString title_;
  QString initial_;
  QString label_;
  // Empty until OK is chosen, which tells a cancelled prompt from one confirmed with no text.
  std::optional<QString> entered_;
};

// The filter sees the key before the field does. Returning true consumes it, so the same press is
// not handled a second time.
bool EnterConfirms::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      procedure_.command(dialog_, CMD_OK);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace

int text_prompt_show(QWidget* parent, const QString& title, const QString& initial,
                     char16_t* out, int capacity, const QString& label) {
  if (!out || capacity < 1) return -1;
  PromptProcedure procedure(title, initial, label);
  const int result = run_template_dialog(kPromptDialog, procedure, parent);
  // Only command's end(1) counts as confirmed; any other result leaves out as an empty string.
  if (result != 1 || !procedure.entered()) {
    out[0] = u'\0';
    return -1;
  }
  const QString text = text_cut_to_units(*procedure.entered(), capacity - 1);
  // With capacity 10 at most 9 units are copied, to out[0] through out[8]. copy writes no
  // terminator, so the next line adds it, at out[9] at the latest.
  text.toStdU16String().copy(out, static_cast<std::size_t>(text.size()));
  out[text.size()] = u'\0';
  return 0;
}

std::optional<QString> text_prompt_ask(QWidget* parent, const QString& title, const QString& initial,
                                       const QString& label) {
  // Has room for everything command keeps, so the second cut in text_prompt_show shortens nothing
  // here.
  char16_t answer[kMaxEnteredUnits + 1];
  if (text_prompt_show(parent, title, initial, answer, kMaxEnteredUnits + 1, label) != 0)
    return std::nullopt;
  return QString::fromUtf16(answer);
}

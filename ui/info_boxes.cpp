// The About box (kAboutDialog) and the help box.
#include "ui/commands.h"

#include "platform/dialog_builder.h"
#include "resources/resources.h"
#include "ui/slash_commands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The title bar's OK button and a close both end the box.
class AboutProcedure : public DialogProcedure {
 public:
  void init(TemplateDialog& /*dialog*/) override {}
  void command(TemplateDialog& dialog, int id) override {
    if (id == CMD_OK) dialog.end(CMD_OK);
  }
  void close(TemplateDialog& dialog) override { dialog.end(0); }
};

// The box fills its parent, as the handheld's full-screen boxes do, and its text scrolls; without
// a parent it takes the handheld's screen.
constexpr QSize kHelpSizeWithoutParent(360, 480);

}  // namespace

QString help_text() {
  return QString::fromUtf8(resource_string(IDS_HELP_TEXT)).arg(slash_command_help().join(u'\n'));
}

void about_box_show(QWidget* parent) {
  AboutProcedure procedure;
  run_template_dialog(kAboutDialog, procedure, parent);
}

void help_box_show(QWidget* parent) {
  QDialog box(parent);
  box.setWindowTitle(QString::fromUtf8(resource_string(IDS_HELP_CAPTION)));
  auto* text = new QPlainTextEdit(help_text(), &box);
  text->setObjectName(QStringLiteral("help_text"));
  text->setReadOnly(true);
  text->setAccessibleName(box.windowTitle());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(text);
  layout->addWidget(buttons);
  box.resize(parent != nullptr ? parent->size() : kHelpSizeWithoutParent);
  text->setFocus();
  box.exec();
}

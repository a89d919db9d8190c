// The About box (kAboutDialog) and the help box.
#include "ui/commands.h"

#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "ui/slash_commands.h"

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

constexpr char kHelpText[] =
    "The left soft key connects or disconnects. The right soft key opens the options: "
    "About, Help, Exit, Preferences and, while connected, Set Topic, Get Topic, Open Private "
    "and Join Channel.\n\n"
    "The \"x\" beside the tabs closes the selected tab: a channel is left, a private "
    "conversation closed; on \".status\" it asks whether to reconnect or disconnect.\n\n"
    "A line typed into the input line goes to the selected tab: as a message to its channel or "
    "partner, or, in \".status\", as a raw IRC line (for example JOIN #channel). A line "
    "beginning with \"/\" is a command:\n%1\n\n"
    "Tap and hold a nick for Kick, Kick-Ban, Ban and Copy Nick; double-tap it to talk in "
    "private.\n\n"
    "Profiles are INI files (name.ini) in the folder of the program file; start the program "
    "without an argument to manage them.";

QString help_text() { return QString::fromUtf8(kHelpText).arg(slash_command_help().join(u'\n')); }

}  // namespace

void about_box_show(QWidget* parent) {
  AboutProcedure procedure;
  run_template_dialog(kAboutDialog, procedure, parent);
}

void help_box_show(QWidget* parent) {
  message_box(parent, help_text(), QStringLiteral("Help"), MessageIcon::Information,
              MessageButtons::Ok);
}

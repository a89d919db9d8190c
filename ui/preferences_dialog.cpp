// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "client/client_state.h"
#include "ui/preferences_checks.h"
#include "ui/preferences_form.h"
#include "config/profile.h"
#include "config/profile_values.h"

#include "ui/preferences_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <optional>

#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/soft_key_bar.h"
#include "resources/resources.h"

namespace {

constexpr int kBoxHeightUnits = 12;

// The form scrolls in ten steps over its full height.
constexpr int kFormHeightUnits = 477;
constexpr int kFirstPosition = 1;
constexpr int kLastPosition = 10;

bool is_client(const QString& caller_kind) {
  return caller_kind == QString::fromUtf16(kPreferencesCallerClient);
}

bool is_manager(const QString& caller_kind) {
  return caller_kind == QString::fromUtf16(kPreferencesCallerManager);
}

// The settings of the profile file, each missing one at its default; false when the file
// cannot be read.
bool read_profile_file(const QString& file_name, ProfileValues* values) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return false;
  const std::u16string name = file_name.toStdU16String();
  const bool loaded = profile_ini_load(&ini, name.c_str()) == 0;
  if (loaded) profile_values_read(&ini, values);
  iniparser_destroy(&ini);
  return loaded;
}

// The template's height of a drop-down list counts its open list, as the handheld's drop-downs
// do; closed, it is as tall as the boxes beside it, so it does not cover the row below.
void fit_drop_down_lists(TemplateDialog& dialog) {
  for (const int id : {PREF_ENCODING_ID, PREF_SASL_ID, PREF_STAMPS_ID})
    if (auto* list = dialog.controlAs<QComboBox>(id))
      list->resize(list->width(), dialog.unitsToPixelsY(kBoxHeightUnits));
}

class PreferencesProcedure : public DialogProcedure {
 public:
  PreferencesProcedure(const QString& caller_kind, const QString& profile_file)
      : caller_kind_(caller_kind), profile_file_(profile_file) {}

  void init(TemplateDialog& dialog) override {
    SoftKeyBar* bar = SoftKeyBar::create(kOkCancelMenuBar, &dialog);
    if (!bar) return;
    QObject::connect(bar, &SoftKeyBar::command, &dialog, [this, &dialog](int id) { command(dialog, id); });
    dialog.setBottomBar(bar);
    fit_drop_down_lists(dialog);
    dialog.setScrollRange(kFirstPosition, kLastPosition);
    dialog.setScrollPosition(kFirstPosition);
    fill(dialog);
    dialog.raise();
    dialog.activateWindow();
  }

  void command(TemplateDialog& dialog, int id) override {
    if (id == CMD_OK)
      confirm(dialog);
    else if (id == CMD_CANCEL)
      dialog.end(0);
  }

  void verticalScroll(TemplateDialog& dialog, int code, int pos) override {
    const int current = dialog.scrollPosition();
    int target = current;
    switch (code) {
      case SCROLL_LINE_UP:
      case SCROLL_PAGE_UP:
      case SCROLL_TOP: target = current - 1; break;
      case SCROLL_LINE_DOWN:
      case SCROLL_PAGE_DOWN:
      case SCROLL_BOTTOM: target = current + 1; break;
      case SCROLL_THUMB_POSITION:
      case SCROLL_THUMB_TRACK: target = pos; break;
      default: return;
    }
    if (target == current || target < kFirstPosition || target > kLastPosition) return;
    const int step = dialog.unitsToPixelsY(kFormHeightUnits) / 10;
    dialog.scrollContent((current - target) * step);
    dialog.setScrollPosition(target);
  }

 private:
  void fill(TemplateDialog& dialog) {
    ProfileValues values{};
    // An unreadable file leaves the whole form empty: only Cancel leads out.
    if (!read_profile_file(profile_file_, &values)) return;
    preferences_form_set_box_text(dialog, PREF_CALLER_KIND_ID, caller_kind_);
    preferences_form_set_box_text(dialog, PREF_PROFILE_ID, profile_file_);
    if (is_client(caller_kind_)) {
      // What is in force, rather than what the file says.
      preferences_values_from_settings(client_state().settings, &values);
      preferences_form_fill(dialog, values, FormPart::All);
    } else {
      preferences_form_fill(dialog, values,
                            is_manager(caller_kind_) ? FormPart::All : FormPart::ServerClientAutoJoin);
    }
  }

  void confirm(TemplateDialog& dialog) {
    const QString caller_kind = preferences_form_box_text(dialog, PREF_CALLER_KIND_ID);
    const QString file_name = preferences_form_box_text(dialog, PREF_PROFILE_ID);
    ProfileValues values{};
    // The keys the form has no box for (the highlight words, the bubble's text, the ignore list)
    // keep what the file says.
    read_profile_file(file_name, &values);
    preferences_form_read(dialog, &values);
    if (const std::optional<FormRefusal> refusal = preferences_first_refusal(dialog, values)) {
      message_box(&dialog, refusal->message, QString(), MessageIcon::Error, MessageButtons::Ok);
      focusForCorrection(dialog, refusal->box_id);
      return;
    }
    const std::u16string name = file_name.toStdU16String();
    // A failed save leaves the dialog open, so the user may try again or cancel; the running
    // client keeps the settings of the file it still has.
    if (profile_values_write(name.c_str(), &values) != 0) {
      // Named after the file the dialog was opened for: an unreadable one leaves the Profile box
      // empty.
      message_box(&dialog, QString::fromUtf8(resource_string(IDS_PROFILE_NOT_SAVED)).arg(profile_file_),
                  QString(), MessageIcon::Error, MessageButtons::Ok);
      return;
    }
    if (is_client(caller_kind)) preferences_values_to_settings(values, &client_state().settings);
    dialog.end(1);
  }

  // Scrolls the form until the box is in view and puts the caret in it, its text selected.
  void focusForCorrection(TemplateDialog& dialog, int box_id) {
    QWidget* box = dialog.control(box_id);
    if (!box) return;
    const QWidget* area = box->parentWidget();
    for (int step = kFirstPosition; step < kLastPosition; ++step) {
      const int before = dialog.scrollPosition();
      if (box->y() < 0)
        verticalScroll(dialog, SCROLL_LINE_UP, 0);
      else if (area && box->geometry().bottom() > area->height())
        verticalScroll(dialog, SCROLL_LINE_DOWN, 0);
      if (dialog.scrollPosition() == before) break;
    }
    box->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
  }

  QString caller_kind_;
  QString profile_file_;
};

}  // namespace

int preferences_dialog_show(QWidget* parent, const QString& caller_kind,
                            const QString& profile_file) {
  PreferencesProcedure procedure(caller_kind, profile_file);
  return run_template_dialog(kPreferencesDialog, procedure, parent) == 1 ? 1 : 0;
}

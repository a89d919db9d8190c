// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "client/client_state.h"
#include "config/module_path.h"
#include "config/profile.h"
#include "config/profile_folder.h"
#include "config/profile_values.h"

#include "ui/profile_manager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#include "ui/preferences_dialog.h"
#include "ui/profile_row.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "platform/soft_key_bar.h"
#include "resources/resources.h"
#include "ui/client_widgets.h"
#include "ui/layout.h"
#include "ui/text_prompt.h"
#include "ui/window_title.h"

namespace {

constexpr char16_t kProfileExtension[] = u".ini";
// A name and ".ini" must fit a 256-unit file name with its terminator.
constexpr qsizetype kMaxNameLength = kProfilePathSize - 1 - 4;

// The full path of a file in the program's folder; empty when the name cannot form one.
QString program_file_path(const QString& file_name) {
  const std::u16string name = file_name.toStdU16String();
  char16_t path[kProfilePathSize];
  if (program_dir_path(name.c_str(), path) != 0) return {};
  return QString::fromUtf16(path);
}

// The "*.ini" files of the program's folder ("*.INI" and folders are not profiles), in name
// order regardless of case.
QStringList profile_files() {
  const QString pattern = program_file_path(QStringLiteral("*.ini"));
  if (pattern.isEmpty()) return {};
  const QFileInfo where(pattern);
  QDir folder(where.path(), where.fileName(), QDir::Name | QDir::IgnoreCase,
              QDir::Files | QDir::CaseSensitive);
  QStringList usable;
  for (const QString& name : folder.entryList())
    if (!program_file_path(name).isEmpty()) usable << name;
  return usable;
}

// A box with the application's own caption that the user acknowledges.
void tell(QWidget* owner, const QString& text, MessageIcon icon) {
  message_box(owner, text, QString(), icon, MessageButtons::Ok);
}

// Why there are no profiles to list or make; empty when there is a folder for them.
QString no_folder_notice() {
  const std::string refusal = profile_folder_refusal();
  if (refusal.empty()) return {};
  return QStringLiteral("No folder for profiles: %1.").arg(QString::fromStdString(refusal));
}

QString running_note(const QStringList& running) {
  return QStringLiteral("These profiles are not removed while their clients run:\n") +
         running.join(QLatin1Char('\n'));
}

// The lock of the client that runs file_name, held while the profile is being removed so that
// the client cannot start meanwhile; nothing when that client runs (its lock is held elsewhere).
std::unique_ptr<SingleInstance> claim_profile(const QString& file_name) {
  auto claim = std::make_unique<SingleInstance>(window_title_of_profile(file_name).toStdString());
  if (claim->heldElsewhere()) return nullptr;
  return claim;
}

}  // namespace

ProfileManager::ProfileManager(QWidget* parent, ProcessStarter start_process)
    : QWidget(parent), start_process_(std::move(start_process)) {
  if (!start_process_) start_process_ = process_start;
  ClientState& state = client_state();
  state.dpi_x = screen_dpi_x();
  state.dpi_y = screen_dpi_y();
  buildList();
  QPointer<SoftKeyBar>& bar = client_widgets().menu_bar;
  bar = SoftKeyBar::create(kManagerMenuBar, this);
  if (bar) connect(bar, &SoftKeyBar::command, this, &ProfileManager::runCommand);
  profiles_label_ = new QLabel(QStringLiteral("Profiles"), this);
  selected_label_ = new QLabel(QStringLiteral("Selected"), this);
  for (QLabel* label : {profiles_label_, selected_label_}) label->setTextFormat(Qt::PlainText);
  if (const QString notice = no_folder_notice(); !notice.isEmpty()) {
    notice_label_ = new QLabel(notice, this);
    notice_label_->setTextFormat(Qt::PlainText);
    notice_label_->setWordWrap(true);
  }
  placeAll();
}

ProfileManager::~ProfileManager() = default;

void ProfileManager::buildList() {
  rows_.clear();
  for (const QString& name : profile_files()) {
    // Profiles past the eighth are left out without a word.
    if (static_cast<int>(rows_.size()) == kMaxRows) break;
    appendRow(name);
  }
}

QString ProfileManager::refusalToAdd(const QString& file_name) const {
  if (static_cast<int>(rows_.size()) == kMaxRows)
    return QStringLiteral("Cannot create more profiles.");
  const bool listed = std::any_of(rows_.begin(), rows_.end(), [&](const QCheckBox* row) {
    return row->text().compare(file_name, Qt::CaseInsensitive) == 0;
  });
  // A file that is there but not listed (made since the list was read) is not overwritten.
  if (listed || QFileInfo::exists(program_file_path(file_name)))
    return QStringLiteral("A profile with that name already exists.");
  return {};
}

void ProfileManager::appendRow(const QString& file_name) {
  auto* row = new ProfileRow(file_name, this);
  rows_.push_back(row);
  placeRow(static_cast<int>(rows_.size()) - 1);
  row->show();
}

void ProfileManager::removeRow(int slot) {
  delete rows_[slot];
  rows_.erase(rows_.begin() + slot);
  for (int later = slot; later < static_cast<int>(rows_.size()); ++later) placeRow(later);
}

bool ProfileManager::trashProfileFile(const QString& file_name) {
  const QString path = program_file_path(file_name);
  // The desktop's trash keeps the file for the user to restore: a profile holds passwords and
  // settings typed by hand. The trash of the home folder is made inside the data folder, which a
  // new account may lack.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  // A file that is gone already is as good as removed; one that stays would be listed again at
  // the next start, so its row stays too.
  if (!path.isEmpty() && (QFile::moveToTrash(path) || !QFileInfo::exists(path))) return true;
  tell(this, QString::fromUtf8(resource_string(IDS_PROFILE_NOT_REMOVED)).arg(file_name),
       MessageIcon::Error);
  return false;
}

void ProfileManager::placeRow(int slot) {
  rows_[slot]->setGeometry(scale_x(5), scale_y(25) + slot * scale_y(20), scale_x(180), scale_y(20));
}

void ProfileManager::placeAll() {
  ClientState& state = client_state();
  state.dpi_x = screen_dpi_x();
  state.dpi_y = screen_dpi_y();
  if (profiles_label_) profiles_label_->setGeometry(scale_x(5), scale_y(5), scale_x(75), scale_y(20));
  if (selected_label_) selected_label_->setGeometry(scale_x(170), scale_y(5), scale_x(75), scale_y(20));
  // Where the rows would be: without a folder there are none.
  if (notice_label_)
    notice_label_->setGeometry(scale_x(5), scale_y(25), std::max(scale_x(180), width() - 2 * scale_x(5)),
                               scale_y(100));
  for (int slot = 0; slot < static_cast<int>(rows_.size()); ++slot) placeRow(slot);
  if (SoftKeyBar* bar = client_widgets().menu_bar; bar && bar->parentWidget() == this) {
    const int bar_height = bar->barHeight();
    bar->setGeometry(0, height() - bar_height, width(), bar_height);
  }
}

std::vector<int> ProfileManager::tickedSlots() const {
  std::vector<int> ticked;
  for (int slot = 0; slot < static_cast<int>(rows_.size()); ++slot)
    if (rows_[slot]->isChecked()) ticked.push_back(slot);
  return ticked;
}

QStringList ProfileManager::tickedFiles() const {
  QStringList files;
  for (int slot : tickedSlots()) files << rows_[slot]->text();
  return files;
}

void ProfileManager::runCommand(int id) {
  switch (id) {
    case PROFILE_NEW: newProfile(); break;
    case PROFILE_REMOVE: removeProfiles(); break;
    case PROFILE_EXIT: close(); break;
    case PROFILE_LAUNCH: launchProfiles(); break;
    case PROFILE_EDIT: editProfiles(); break;
    default: break;
  }
}

void ProfileManager::newProfile() {
  if (const QString notice = no_folder_notice(); !notice.isEmpty()) {
    tell(this, notice, MessageIcon::Error);
    return;
  }
  char16_t typed[kProfilePathSize];
  const QString label = QString::fromUtf8(resource_string(IDS_PROFILE_NAME_LABEL));
  if (text_prompt_show(this, QStringLiteral("New Profile"), QString(), typed, kProfilePathSize,
                       label) != 0)
    return;
  const QString name = QString::fromUtf16(typed);
  if (name.isEmpty() || name.size() > kMaxNameLength || profile_name_check(typed) != 0) {
    tell(this, QStringLiteral("Invalid Profile Name."), MessageIcon::Error);
    return;
  }
  const QString file_name = name + QString::fromUtf16(kProfileExtension);
  if (const QString refusal = refusalToAdd(file_name); !refusal.isEmpty()) {
    tell(this, refusal, MessageIcon::Warning);
    return;
  }
  appendRow(file_name);
  const int slot = static_cast<int>(rows_.size()) - 1;
  const std::u16string file = file_name.toStdU16String();
  const ProfileValues fresh = profile_values_for_new();
  if (profile_values_write(file.c_str(), &fresh) != 0) {
    // A listed profile without a file would only fail later, in its client.
    removeRow(slot);
    tell(this, QStringLiteral("The profile could not be created: %1 cannot be written.").arg(file_name),
         MessageIcon::Error);
    return;
  }
  // A new profile exists only once its preferences were confirmed.
  if (preferences_dialog_show(this, QString::fromUtf16(kPreferencesCallerManager), file_name) == 0) {
    // Only the defaults just written: nothing the user would look for in the trash.
    QFile::remove(program_file_path(file_name));
    removeRow(slot);
  }
}

void ProfileManager::editProfiles() {
  for (const QString& file_name : tickedFiles())
    preferences_dialog_show(this, QString::fromUtf16(kPreferencesCallerManager), file_name);
}

ProfileManager::Removal ProfileManager::planRemoval() const {
  Removal plan;
  for (int slot : tickedSlots()) {
    const QString file_name = rows_[slot]->text();
    if (std::unique_ptr<SingleInstance> claim = claim_profile(file_name)) {
      plan.claims.push_back(std::move(claim));
      plan.to_remove.push_back(slot);
      plan.names << file_name;
    } else {
      plan.running << file_name;
    }
  }
  return plan;
}

void ProfileManager::removeProfiles() {
  if (tickedSlots().empty()) {
    tell(this, QStringLiteral("No profile is ticked: tick the profiles to remove first."),
         MessageIcon::Information);
    return;
  }
  // The claims are held from before the question, so the profiles it names are still not running
  // when the answer comes.
  const Removal plan = planRemoval();
  if (plan.to_remove.empty()) {
    tell(this, running_note(plan.running), MessageIcon::Information);
    return;
  }
  QString question = QStringLiteral("Move these profiles to the trash?\n\n") + plan.names.join(QLatin1Char('\n'));
  if (!plan.running.isEmpty()) question += QStringLiteral("\n\n") + running_note(plan.running);
  const MessageAnswer answer = message_box(this, question, QStringLiteral("Confirmation"),
                                           MessageIcon::Question, MessageButtons::YesNo, MessageAnswer::No);
  if (answer != MessageAnswer::Yes) return;
  // From the last to the first, so the slots still to go keep their numbers.
  for (auto slot = plan.to_remove.rbegin(); slot != plan.to_remove.rend(); ++slot)
    if (trashProfileFile(rows_[*slot]->text())) removeRow(*slot);
}

void ProfileManager::launchProfiles() {
  const QStringList files = tickedFiles();
  if (files.isEmpty()) return;
  const QString program = QString::fromStdU16String(program_module_path());
  // A client that cannot be started is not reported: the others still start.
  for (const QString& file_name : files) start_process_(program, file_name);
  close();
}

void ProfileManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeAll();
}

void ProfileManager::closeEvent(QCloseEvent* event) {
  for (QCheckBox* row : rows_) delete row;
  rows_.clear();
  delete profiles_label_;
  delete selected_label_;
  delete notice_label_;
  profiles_label_ = selected_label_ = notice_label_ = nullptr;
  event->accept();
  QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

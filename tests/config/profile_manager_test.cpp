// The profile manager in a temporary program folder, through its real widgets: the listed rows,
// the soft keys and the prompt, boxes and preferences dialogs they open. Launch goes through a
// recording process starter.
// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "client/client_state.h"
#include "config/module_path.h"
#include "config/profile_folder.h"
#include "config/profile_values.h"
#include "profile_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/profile_manager.h"
#include "modal_watch.h"
#include "platform/single_instance.h"
#include "scratch_mount.h"
#include "platform/soft_key_bar.h"
#include "ui/client_widgets.h"
#include "ui/layout.h"

namespace {

// Compared letter for letter with the box that Remove opens when no row is ticked, or when there
// are no rows, so a new wording in the manager has to be made here too.
const QString kNothingTicked = "No profile is ticked: tick the profiles to remove first.";

// Puts one name on each line after a blank line, in row order. When some ticked clients run, the
// expected box is this text, a blank line and then running_note.
QString remove_question(const QStringList& names) {
  return "Move these profiles to the trash?\n\n" + names.join('\n');
}

// Serves both as a whole box, when every ticked client runs, and as the tail of the remove
// question, when only some do.
QString running_note(const QStringList& names) {
  return "These profiles are not removed while their clients run:\n" + names.join('\n');
}

// Sets an environment variable for the life of the object.
class EnvVar {
 public:
  // qgetenv gives an empty array for an unset variable as well as for an empty one, so had_
  // records which it was before the value is changed. The name is kept as a bare pointer and has
  // to outlive the object; the callers pass string literals.
  EnvVar(const char* name, const std::string& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~EnvVar() {
    if (had_) qputenv(name_, old_); else qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// One call of the recording starter. The defaulted comparison and PrintTo let EXPECT_EQ compare
// whole vectors of calls and print them readably when they differ.
struct Started {
  QString program;
  QString argument;
  friend bool operator==(const Started&, const Started&) = default;
  friend void PrintTo(const Started& s, std::ostream* out) {
    *out << s.program.toStdString() << " " << s.argument.toStdString();
  }
};

// Turns a place given in layout units into pixels, scaling position and size separately, as the
// expected geometry of the labels.
QRect scaled(int x, int y, int width, int height) {
  return QRect(scale_x(x), scale_y(y), scale_x(width), scale_y(height));
}

// The row height is scaled first and then multiplied by the slot, so each row starts exactly where
// the one above ends: slot 2 lies at scale_y(25) + 2 * scale_y(20). Scaling 65 in one go could
// round to another pixel.
QRect row_place(int slot) { return QRect(scale_x(5), scale_y(25) + slot * scale_y(20), scale_x(180), scale_y(20)); }

// Types name into the New Profile prompt and confirms it.
void answer_prompt(const QString& name, QString* title = nullptr) {
  // Has to be called before the command that opens the prompt, because that command returns only
  // after the prompt is answered. The title pointer is used when the prompt appears, so its target
  // must still exist then. insert passes the text through the field's validation, as typing would,
  // where setText would skip a validator.
  watch_template_dialog(kPromptDialog, [name, title](TemplateDialog* prompt) {
    if (title) *title = prompt->windowTitle();
    prompt->controlAs<QLineEdit>(PROMPT_TEXT_ID)->insert(name);
    find_button(prompt, "OK")->click();
  });
}

// The desktop's trash and the locks of running clients lie in the test's own folders.
class ProfileManagerTest : public ProfileFolder {
 protected:
  // The environment members are built before SetUp and so already name these folders, which are
  // made only here. The client state and widgets live outside the fixture and are reset so that
  // nothing carries over from the previous test's window.
  void SetUp() override {
    ProfileFolder::SetUp();
    client_state_reset();
    client_widgets_reset();
    std::filesystem::create_directories(home());
    std::filesystem::create_directory(runtime());
  }

  std::filesystem::path home() const { return temp_.path() / "home"; }
  std::filesystem::path runtime() const { return temp_.path() / "run"; }
  // Lies under the folder that data_var_ puts in XDG_DATA_HOME, where the desktop trash keeps a
  // files and an info folder side by side.
  std::filesystem::path trash() const { return home() / ".local" / "share" / "Trash"; }
  // Whether name went to the trash from the program folder, with the record to restore it by.
  bool in_trash(const std::string& name) const {
    // A missing record leaves the stream unreadable and the text empty, so the answer is false and
    // not an error. For b.ini both files/b.ini and info/b.ini.trashinfo must exist, and the record
    // must hold a Path= entry and the name.
    std::ifstream info(trash() / "info" / (name + ".trashinfo"));
    const std::string text((std::istreambuf_iterator<char>(info)), {});
    return std::filesystem::exists(trash() / "files" / name) &&
           text.find("Path=") != std::string::npos && text.find(name) != std::string::npos;
  }

  // Empty files are enough, since the manager lists profiles by file name and not by content.
  void make_profiles(std::initializer_list<const char*> names) {
    for (const char* name : names) write(name, "");
  }

  // Call it after the profile files are written, because the manager reads the folder when it
  // opens; a file made later gets no row. The reference stays good until the next call or the end
  // of the fixture.
  ProfileManager& open() {
    // The starter only notes the call and reports success, so no process is ever started from
    // these tests.
    manager_ = std::make_unique<ProfileManager>(nullptr, [this](const QString& program, const QString& argument) {
      started_.push_back({program, argument});
      return true;
    });
    manager_->resize(360, 640);
    manager_->show();
    return *manager_;
  }

  QStringList row_texts() const {
    QStringList texts;
    for (const QCheckBox* row : manager_->rows()) texts << row->text();
    return texts;
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

  QString program() const { return QString::fromStdU16String(program_module_path()); }

  // home() and runtime() use temp_, a member of the base class, which is built before these
  // members. As they are declared ahead of manager_, they are also destroyed after it, so the
  // window goes down while the variables still point into the temporary folder.
  EnvVar home_var_{"HOME", home().string()};
  EnvVar data_var_{"XDG_DATA_HOME", (home() / ".local" / "share").string()};
  EnvVar runtime_var_{"XDG_RUNTIME_DIR", runtime().string()};
  std::unique_ptr<ProfileManager> manager_;
  std::vector<Started> started_;
};

TEST_F(ProfileManagerTest, EmptyFolderShowsTheLabelsAndTheCommandsDoNothing) {
  ProfileManager& manager = open();
  const auto labels = manager.findChildren<QLabel*>();
  // findChildren returns hidden labels as well, so a count of two also shows that no unseen notice
  // label was made.
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->text(), "Profiles");
  EXPECT_EQ(labels[0]->geometry(), scaled(5, 5, 75, 20));
  EXPECT_EQ(labels[1]->text(), "Selected");
  EXPECT_EQ(labels[1]->geometry(), scaled(170, 5, 75, 20));
  EXPECT_TRUE(manager.rows().empty());

  {
    // The sentinel collects any dialog that appears while it is in scope. Its block ends before
    // Remove is run, since Remove is expected to open a box. Running the event loop for a moment
    // also catches a dialog that opens late.
    ModalSentinel none;
    manager.runCommand(PROFILE_LAUNCH);
    manager.runCommand(PROFILE_EDIT);
    spin_for(50);
    EXPECT_TRUE(none.seen().isEmpty()) << none.seen().join(" | ").toStdString();
  }
  EXPECT_TRUE(started_.empty());
  EXPECT_TRUE(manager.isVisible()) << "Launch with nothing ticked does not close";

  SeenBox told;
  answer_box(&told, "OK");
  manager.runCommand(PROFILE_REMOVE);
  EXPECT_EQ(told.count, 1) << "Remove says why it does nothing";
  EXPECT_EQ(told.text, kNothingTicked);
  EXPECT_EQ(told.icon, QMessageBox::Information);
  EXPECT_TRUE(manager.rows().empty());
}

TEST_F(ProfileManagerTest, ListsAtMostEightIniFilesTickedInNameOrder) {
  // Written from p9 down to p1, so that the expected order cannot come from the order of creation.
  // If case counted, Z0.ini would sort ahead of the p names and take the first row. notes.txt and
  // folder.ini would sort ahead of p1.ini in either order, so their absence shows that other
  // endings and folders are passed over.
  for (int i = 9; i >= 1; --i) write("p" + std::to_string(i) + ".ini", "");
  write("Z0.ini", "");  // last of the ten when case is not told apart
  write("notes.txt", "");
  write("SHOUT.INI", "");
  std::filesystem::create_directory(file("folder.ini"));
  ProfileManager& manager = open();
  EXPECT_EQ(row_texts(), QStringList({"p1.ini", "p2.ini", "p3.ini", "p4.ini", "p5.ini", "p6.ini",
                                      "p7.ini", "p8.ini"}));
  for (int slot = 0; slot < static_cast<int>(manager.rows().size()); ++slot) {
    EXPECT_TRUE(manager.rows()[slot]->isChecked()) << slot;
    EXPECT_EQ(manager.rows()[slot]->geometry(), row_place(slot)) << slot;
  }

  // The name extra is well formed and not in use, so the full list is the only ground left for
  // refusing it.
  SeenBox refusal;
  answer_prompt("extra");
  answer_box(&refusal, "OK");
  manager.runCommand(PROFILE_NEW);
  EXPECT_EQ(refusal.text, "Cannot create more profiles.");
  EXPECT_EQ(refusal.icon, QMessageBox::Warning);
  EXPECT_EQ(manager.rows().size(), 8u);
  EXPECT_FALSE(exists("extra.ini"));
}

// The listed files exist before the manager opens. The icon differs with the reason: Warning for a
// well-formed name that is taken, Critical for a name that could not be used at all.
struct RefusalCase {
  const char* name;
  std::vector<const char*> listed;
  QString typed;
  const char* message;
  QMessageBox::Icon icon;
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

const RefusalCase kRefusals[] = {
    {"SameNameInOtherCase", {"work.ini"}, "Work", "A profile with that name already exists.",
     QMessageBox::Warning},
    {"Blank", {}, "my profile", "Invalid Profile Name.", QMessageBox::Critical},
    {"Empty", {}, "", "Invalid Profile Name.", QMessageBox::Critical},
    {"Dot", {}, "x.y", "Invalid Profile Name.", QMessageBox::Critical},
    {"Underscore", {}, "a_b", "Invalid Profile Name.", QMessageBox::Critical},
    {"NotAscii", {}, QString::fromUtf8("\xC3\xBC"), "Invalid Profile Name.", QMessageBox::Critical},
    {"LongerThan251", {}, QString(252, u'a'), "Invalid Profile Name.", QMessageBox::Critical},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NewProfileRefusal : public ProfileManagerTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(NewProfileRefusal, ShowsWhyAndChangesNothing) {
  const RefusalCase& c = GetParam();
  // The files get some content so that overwriting one with defaults or with nothing would show in
  // the last check.
  for (const char* name : c.listed) write(name, "[server]\nhost=kept\n");
  ProfileManager& manager = open();
  const QStringList before = row_texts();
  SeenBox refusal;
  answer_prompt(c.typed);
  answer_box(&refusal, "OK");
  manager.runCommand(PROFILE_NEW);
  EXPECT_EQ(refusal.count, 1);
  EXPECT_EQ(refusal.text, c.message);
  EXPECT_EQ(refusal.icon, c.icon);
  EXPECT_EQ(refusal.caption, QStringLiteral("Tarnwick"));
  EXPECT_EQ(row_texts(), before);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(program_folder_))
    files.push_back(entry.path().filename().string());
  // Counting every entry of the folder catches a file created under any name, not only under the
  // one typed.
  EXPECT_EQ(files.size(), c.listed.size()) << "no file was created";
  for (const char* name : c.listed) EXPECT_EQ(read(name), "[server]\nhost=kept\n");
}

INSTANTIATE_TEST_SUITE_P(Names, NewProfileRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(ProfileManagerTest, NewRefusesAFileThatIsThereButNotListed) {
  ProfileManager& manager = open();
  write("late.ini", "[server]\nhost=mine\n");  // made after the list was read
  SeenBox refusal;
  // The list holds no row for late.ini, so comparing with the rows finds no clash, and only a look
  // at the folder can refuse the name and keep the file's content.
  answer_prompt("late");
  answer_box(&refusal, "OK");
  manager.runCommand(PROFILE_NEW);
  EXPECT_EQ(refusal.text, "A profile with that name already exists.");
  EXPECT_TRUE(manager.rows().empty());
  EXPECT_EQ(read("late.ini"), "[server]\nhost=mine\n");
}

TEST_F(ProfileManagerTest, CancelledPromptDoesNothing) {
  ProfileManager& manager = open();
  watch_template_dialog(kPromptDialog, [](TemplateDialog* prompt) { find_button(prompt, "Cancel")->click(); });
  // The filter lets the sentinel count every dialog but the prompt itself. A modal that is no
  // TemplateDialog, such as a message box, gives a null cast and is counted too.
  ModalSentinel none([](QDialog* modal) {
    auto* dialog = qobject_cast<TemplateDialog*>(modal);
    return !dialog || dialog->form().id != kPromptDialog;
  });
  manager.runCommand(PROFILE_NEW);
  spin_for(30);
  EXPECT_TRUE(none.seen().isEmpty()) << none.seen().join(" | ").toStdString();
  EXPECT_TRUE(manager.rows().empty());
}

TEST_F(ProfileManagerTest, NewThenCancelLeavesNeitherRowNorFile) {
  make_profiles({"a.ini"});
  ProfileManager& manager = open();
  QString prompt_title;
  bool listed_meanwhile = false;
  bool written_meanwhile = false;
  QString shown_name;
  answer_prompt("home", &prompt_title);
  watch_template_dialog(kPreferencesDialog, [&](TemplateDialog* dialog) {
    // Taken down while the preferences are still open, because Cancel removes both the row and the
    // file and nothing could be seen of them afterwards.
    listed_meanwhile = row_texts() == QStringList({"a.ini", "home.ini"});
    written_meanwhile = exists("home.ini");
    shown_name = dialog->controlAs<QLineEdit>(PREF_PROFILE_ID)->text();
    find_button(dialog, "Cancel")->click();
  });
  manager.runCommand(PROFILE_NEW);
  EXPECT_EQ(prompt_title, "New Profile");
  EXPECT_TRUE(listed_meanwhile);
  EXPECT_TRUE(written_meanwhile) << "the preferences open on a default profile";
  EXPECT_EQ(shown_name, "home.ini");
  EXPECT_EQ(row_texts(), QStringList({"a.ini"}));
  EXPECT_FALSE(exists("home.ini"));
  EXPECT_TRUE(exists("a.ini"));
}

TEST_F(ProfileManagerTest, NewThenOkKeepsATickedRowAndTheSavedProfile) {
  make_profiles({"a.ini", "b.ini"});
  ProfileManager& manager = open();
  answer_prompt("Home2");
  watch_template_dialog(kPreferencesDialog, [&](TemplateDialog* dialog) {
    EXPECT_EQ(dialog->controlAs<QLineEdit>(PREF_NICK_ID)->text(), "change_me") << "defaults shown";
    dialog->controlAs<QLineEdit>(PREF_NICK_ID)->setText("me");
    find_button(dialog, "OK")->click();
  });
  // Only the nick was changed in the dialog, so the channels and logging values checked below show
  // that the untouched defaults are saved along with it.
  manager.runCommand(PROFILE_NEW);
  ASSERT_EQ(row_texts(), QStringList({"a.ini", "b.ini", "Home2.ini"}));
  EXPECT_TRUE(manager.rows()[2]->isChecked());
  EXPECT_TRUE(manager.rows()[2]->isVisible());
  EXPECT_EQ(manager.rows()[2]->geometry(), row_place(2));
  ProfileValues saved{};
  iniparser_t ini;
  ASSERT_EQ(iniparser_init(&ini), 0);
  ASSERT_EQ(profile_ini_load(&ini, u"Home2.ini"), 0);
  profile_values_read(&ini, &saved);
  iniparser_destroy(&ini);
  EXPECT_STREQ(saved.nick, "me");
  EXPECT_STREQ(saved.channels, "#tarnwick");
  EXPECT_EQ(saved.logging, 1) << "a new profile logs its conversations";
  EXPECT_NE(read("Home2.ini").find("logging=1\n"), std::string::npos) << read("Home2.ini");
}

TEST_F(ProfileManagerTest, NewWhereTheFileCannotBeWrittenSaysSoAndListsNothing) {
  // The folder gone is never created, so no file can be made in it, not even by root, for whom a
  // read-only folder would be no obstacle.
  program_module_path_set(wide((program_folder_ / "gone" / "tarnwick").string()));
  ProfileManager& manager = open();
  SeenBox error;
  bool preferences_opened = false;
  answer_prompt("home");
  answer_box(&error, "OK");
  // This dialog is not expected. Should it open, it is cancelled, so that the test fails on the
  // flag and does not hang in a modal loop. The callback refers to locals of the test, so the
  // watcher is deleted before they go; the QPointer turns null if the watcher has already gone,
  // and deleting null does nothing.
  QPointer<ModalWatcher> preferences_watch = watch_template_dialog(
      kPreferencesDialog,
      [&](TemplateDialog* dialog) {
        preferences_opened = true;
        find_button(dialog, "Cancel")->click();
      },
      500, false);
  manager.runCommand(PROFILE_NEW);
  EXPECT_EQ(error.text, "The profile could not be created: home.ini cannot be written.");
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_TRUE(manager.rows().empty());
  EXPECT_FALSE(preferences_opened);
  delete preferences_watch;
}

TEST_F(ProfileManagerTest, RemovingRowsOneAndThreeOfFiveMovesTheOthersUp) {
  make_profiles({"a.ini", "b.ini", "c.ini", "d.ini", "e.ini"});
  ProfileManager& manager = open();
  // Rows count from zero and start ticked, so clearing 0, 2 and 4 leaves b.ini and d.ini to be
  // removed. Afterwards c.ini moves from slot 2 to 1 and e.ini from slot 4 to 2.
  for (int slot : {0, 2, 4}) manager.rows()[slot]->setChecked(false);
  SeenBox question;
  answer_box(&question, "Yes");
  manager.runCommand(PROFILE_REMOVE);
  EXPECT_EQ(question.text, remove_question({"b.ini", "d.ini"}));
  EXPECT_EQ(question.caption, "Confirmation");
  EXPECT_EQ(question.icon, QMessageBox::Question);
  // With No as the default button, a stray Return key removes nothing.
  EXPECT_EQ(question.default_button, QMessageBox::No);
  ASSERT_EQ(row_texts(), QStringList({"a.ini", "c.ini", "e.ini"}));
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(manager.rows()[slot]->geometry(), row_place(slot)) << slot;
  // Counts the check boxes that are still children of the window, so a removed row that was merely
  // hidden would be noticed.
  EXPECT_EQ(manager.findChildren<QCheckBox*>().size(), 3) << "removed rows are gone from the window";
  EXPECT_FALSE(exists("b.ini"));
  EXPECT_FALSE(exists("d.ini"));
  EXPECT_TRUE(in_trash("b.ini"));
  EXPECT_TRUE(in_trash("d.ini"));
  for (const char* kept : {"a.ini", "c.ini", "e.ini"}) EXPECT_TRUE(exists(kept)) << kept;
}

// Regression: with every row ticked at start, Remove and Yes deleted every profile, those whose
// clients were running included, for good.
TEST_F(ProfileManagerTest, RemoveKeepsTheProfilesWhoseClientsRun) {
  make_profiles({"a.ini", "b.ini", "c.ini", "d.ini"});
  ProfileManager& manager = open();
  // Stands in for a running client by holding the lock of its profile, named by the profile
  // without its .ini ending. Both objects have to live until Remove has run, since the lock is
  // what marks the client as running.
  SingleInstance b_runs("Tarnwick b");
  SingleInstance d_runs("Tarnwick d");
  ASSERT_TRUE(b_runs.acquired() && d_runs.acquired());
  SeenBox question;
  answer_box(&question, "Yes");
  manager.runCommand(PROFILE_REMOVE);
  EXPECT_EQ(question.count, 1);
  // A single box covers both groups: a.ini and c.ini under the question, then a blank line, then
  // b.ini and d.ini as kept.
  EXPECT_EQ(question.text, remove_question({"a.ini", "c.ini"}) + "\n\n" + running_note({"b.ini", "d.ini"}));
  EXPECT_EQ(row_texts(), QStringList({"b.ini", "d.ini"}));
  EXPECT_TRUE(exists("b.ini"));
  EXPECT_TRUE(exists("d.ini"));
  EXPECT_TRUE(in_trash("a.ini"));
  EXPECT_TRUE(in_trash("c.ini"));
}

TEST_F(ProfileManagerTest, RemoveWithEveryTickedClientRunningOnlySaysSo) {
  make_profiles({"a.ini", "b.ini"});
  ProfileManager& manager = open();
  // Leaves b.ini as the only ticked row, and its client runs, so nothing is left to remove. The
  // box then carries the note alone and is answered with OK instead of Yes or No.
  manager.rows()[0]->setChecked(false);
  SingleInstance b_runs("Tarnwick b");
  ASSERT_TRUE(b_runs.acquired());
  SeenBox told;
  answer_box(&told, "OK");
  manager.runCommand(PROFILE_REMOVE);
  EXPECT_EQ(told.count, 1) << "nothing to ask about";
  EXPECT_EQ(told.text, running_note({"b.ini"}));
  EXPECT_EQ(row_texts(), QStringList({"a.ini", "b.ini"}));
  EXPECT_TRUE(exists("b.ini"));
}

// Regression: with no folder for profiles the manager opened empty, the reason on stderr alone.
TEST_F(ProfileManagerTest, WithoutAProfileFolderALineSaysWhyAndNewRefuses) {
  write("beside.ini", "");
  const std::filesystem::path not_a_folder = temp_.path() / "config";
  TempFolder::write_to(not_a_folder, "a file");
  EnvVar config_home("XDG_CONFIG_HOME", not_a_folder.string());
  // A program folder that others may write is passed over even by root, who may write any.
  std::filesystem::permissions(program_folder_, std::filesystem::perms::all,
                               std::filesystem::perm_options::replace);
  // Both candidates fail here: the program folder because others may write it, the XDG base
  // because it is a file. The rest of the test only makes sense without a folder, hence ASSERT.
  ASSERT_FALSE(profile_folder_decide());
  const QString notice = QString::fromStdString("No folder for profiles: " + not_a_folder.string() +
                                                " is not a folder.");
  ProfileManager& manager = open();
  // Only visible labels are gathered, since the point is what the user can read; the notice is
  // expected as the last of them.
  QStringList labels;
  for (const QLabel* label : manager.findChildren<QLabel*>())
    if (label->isVisible()) labels << label->text();
  EXPECT_EQ(labels, QStringList({"Profiles", "Selected", notice}));
  EXPECT_TRUE(manager.rows().empty()) << "nothing beside the program is listed";

  SeenBox refusal;
  answer_box(&refusal, "OK");
  bool prompted = false;
  // Watches for a prompt that must not come, and cancels it if it does, so a wrong order of checks
  // shows as a failed expectation instead of a blocked test.
  QPointer<ModalWatcher> prompt_watch = watch_template_dialog(
      kPromptDialog,
      [&](TemplateDialog* prompt) {
        prompted = true;
        find_button(prompt, "Cancel")->click();
      },
      500, false);
  manager.runCommand(PROFILE_NEW);
  EXPECT_EQ(refusal.text, notice);
  EXPECT_EQ(refusal.icon, QMessageBox::Critical);
  EXPECT_FALSE(prompted) << "no name is asked for a profile that cannot be made";
  delete prompt_watch;
  // What profile_folder_decide settled is kept outside the fixture, so it is undone here before
  // the next test.
  profile_folder_set(u"");
  std::filesystem::permissions(program_folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

// Regression: the row went and the file stayed, to be listed again at the next start.
TEST_F(ProfileManagerTest, RemoveThatCannotDeleteTheFileSaysSoAndKeepsTheRow) {
  make_profiles({"a.ini", "b.ini"});
  ProfileManager& manager = open();
  manager.rows()[0]->setChecked(false);
  // Moving a file away needs write permission on its folder, not on the file, so a read-only
  // folder is what makes the move to the trash fail. Where the folder cannot be made so, the test
  // is skipped, as the move would succeed.
  ReadOnlyFolder read_only(program_folder_);
  if (!read_only.ready()) GTEST_SKIP() << read_only.why_not();
  SeenBox error;
  // The question and the error are both message boxes. The watch for the error is set only once
  // the question is up, and before Yes is clicked, because set earlier it could take the question
  // for the error.
  watch_modal<QMessageBox>([&](QMessageBox* question) {
    answer_box(&error, "OK");
    find_button(question, "Yes")->click();
  });
  manager.runCommand(PROFILE_REMOVE);
  EXPECT_EQ(error.count, 1);
  EXPECT_EQ(error.text, "The profile could not be removed: b.ini cannot be moved to the trash.");
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_EQ(row_texts(), QStringList({"a.ini", "b.ini"}));
  EXPECT_TRUE(exists("b.ini"));
}

TEST_F(ProfileManagerTest, RemoveAnsweredNoKeepsEverything) {
  make_profiles({"a.ini", "b.ini"});
  ProfileManager& manager = open();
  SeenBox question;
  answer_box(&question, "No");
  manager.runCommand(PROFILE_REMOVE);
  // Shows that the question really was asked, as the other checks would also pass if Remove had
  // done nothing.
  EXPECT_EQ(question.count, 1);
  EXPECT_EQ(row_texts(), QStringList({"a.ini", "b.ini"}));
  EXPECT_TRUE(exists("a.ini"));
  EXPECT_TRUE(exists("b.ini"));
}

TEST_F(ProfileManagerTest, LaunchRightAwayStartsOneClientPerListedProfileAndCloses) {
  make_profiles({"home.ini", "work.ini"});
  ProfileManager& manager = open();
  // No row is touched first: rows start ticked, so every listed profile is launched. Each start
  // gets the program's own path and the bare file name.
  manager.runCommand(PROFILE_LAUNCH);
  const std::vector<Started> expected = {{program(), "home.ini"}, {program(), "work.ini"}};
  EXPECT_EQ(started_, expected);
  EXPECT_FALSE(manager.isVisible());
}

TEST_F(ProfileManagerTest, LaunchStartsOnlyTheTickedRows) {
  make_profiles({"a.ini", "b.ini", "c.ini"});
  ProfileManager& manager = open();
  manager.rows()[1]->setChecked(false);
  manager.runCommand(PROFILE_LAUNCH);
  const std::vector<Started> expected = {{program(), "a.ini"}, {program(), "c.ini"}};
  EXPECT_EQ(started_, expected);
}

TEST_F(ProfileManagerTest, EditOpensTheTickedProfilesOneAfterAnother) {
  make_profiles({"a.ini", "b.ini", "c.ini"});
  ProfileManager& manager = open();
  manager.rows()[1]->setChecked(false);
  QStringList opened;
  // Both dialogs open within the one Edit command, the second after the first closes. Its watch is
  // therefore set inside the first callback, before Cancel is clicked. Cancelling the first must
  // not end the round.
  watch_template_dialog(kPreferencesDialog, [&](TemplateDialog* first) {
    opened << first->controlAs<QLineEdit>(PREF_PROFILE_ID)->text();
    watch_template_dialog(kPreferencesDialog, [&](TemplateDialog* second) {
      opened << second->controlAs<QLineEdit>(PREF_PROFILE_ID)->text();
      second->controlAs<QLineEdit>(PREF_HOST_ID)->setText("edited.example");
      find_button(second, "OK")->click();
    });
    find_button(first, "Cancel")->click();
  });
  manager.runCommand(PROFILE_EDIT);
  EXPECT_EQ(opened, QStringList({"a.ini", "c.ini"}));
  // A cancelled dialog leaves the file as it was, still empty, without even the defaults written
  // into it.
  EXPECT_EQ(read("a.ini"), "");
  EXPECT_NE(read("c.ini").find("host=edited.example"), std::string::npos);
  EXPECT_EQ(row_texts(), QStringList({"a.ini", "b.ini", "c.ini"}));
}

TEST_F(ProfileManagerTest, SoftKeysAtTheBottomRunTheCommands) {
  make_profiles({"a.ini"});
  ProfileManager& manager = open();
  // The bar is reached through the shared widget record, so it is fetched after open() has built
  // the window.
  SoftKeyBar* bar = client_widgets().menu_bar;
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->keyCount(), 5);
  QStringList keys;
  for (int i = 0; i < bar->keyCount(); ++i) keys << bar->key(i)->text();
  EXPECT_EQ(keys, QStringList({"New", "Edit", "Remove", "Exit", "Launch"}));
  // QRect::bottom() is the last pixel row inside the rectangle, top + height - 1, so in a window
  // 640 pixels high a bar that touches the lower edge has its bottom at 639.
  EXPECT_EQ(bar->geometry().bottom(), manager.height() - 1);
  EXPECT_GE(bar->geometry().top(), manager.rows().back()->geometry().bottom());

  bar->key(4)->click();  // Launch
  EXPECT_EQ(started_, std::vector<Started>({{program(), "a.ini"}}));
  EXPECT_FALSE(manager.isVisible());
}

TEST_F(ProfileManagerTest, ExitClosesWithoutStartingAnything) {
  make_profiles({"a.ini"});
  ProfileManager& manager = open();
  // Key 3 is Exit, counting from zero in the order New, Edit, Remove, Exit, Launch.
  client_widgets().menu_bar->key(3)->click();
  EXPECT_FALSE(manager.isVisible());
  EXPECT_TRUE(started_.empty());
  EXPECT_TRUE(manager.rows().empty()) << "closing takes the rows down";
  EXPECT_TRUE(exists("a.ini"));
}

TEST_F(ProfileManagerTest, ClosingEndsTheProgramWithExitCodeZero) {
  ProfileManager& manager = open();
  // The close is queued so that it happens once exec() is running; closing beforehand would leave
  // no running loop to end. If the close does not end the loop, the second timer does so after
  // five seconds with 99, and the test fails instead of hanging.
  QTimer::singleShot(0, &manager, [&manager] { manager.close(); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // the manager never ended it
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(ProfileManagerTest, TappingANameTogglesItsRow) {
  make_profiles({"a.ini"});
  ProfileManager& manager = open();
  QCheckBox* row = manager.rows()[0];
  // In layout units the row runs from 5 to 185, and the Selected heading starts at 170. A point
  // three units in from the left edge therefore lies on the name, far from that column.
  const QPoint on_the_name(scale_x(3), row->height() / 2);
  QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, on_the_name);
  EXPECT_FALSE(row->isChecked());
  QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, on_the_name);
  EXPECT_TRUE(row->isChecked());
}

TEST_F(ProfileManagerTest, RowsFollowTheScreenResolution) {
  make_profiles({"a.ini", "b.ini"});
  ProfileManager& manager = open();
  // The window opens at 360 by 640, so this is a real change of size. Slot 1 is checked because
  // its top depends on both the scaled offset and the scaled row height. row_place is worked out
  // after the resize, with the scale then in force.
  manager.resize(400, 700);
  EXPECT_EQ(client_state().dpi_x, screen_dpi_x());
  EXPECT_EQ(client_state().dpi_y, screen_dpi_y());
  EXPECT_EQ(manager.rows()[1]->geometry(), row_place(1));
}

// An installed program keeps its profiles in a folder of the user's: everything the manager does
// happens there, and the program's own folder is not looked at.
TEST_F(ProfileManagerTest, ProfilesLiveInTheChosenProfileFolder) {
  const std::filesystem::path own = program_folder_ / "config";
  std::filesystem::create_directory(own);
  write("beside.ini", "");
  // The temporary stream is closed at the end of the statement, so the file is there before the
  // manager reads the folder.
  std::ofstream(own / "mine.ini") << "";
  profile_folder_set(wide(own.string()));
  ProfileManager& manager = open();
  EXPECT_EQ(row_texts(), QStringList({"mine.ini"}));

  answer_prompt("new");
  watch_template_dialog(kPreferencesDialog, [](TemplateDialog* dialog) { find_button(dialog, "OK")->click(); });
  manager.runCommand(PROFILE_NEW);
  EXPECT_EQ(row_texts(), QStringList({"mine.ini", "new.ini"}));
  EXPECT_TRUE(std::filesystem::exists(own / "new.ini"));
  EXPECT_FALSE(exists("new.ini"));

  manager.runCommand(PROFILE_LAUNCH);
  // The argument stays a bare file name although the profiles lie in another folder, and the
  // program path is unchanged by that choice. new.ini is among the starts because a newly made row
  // is ticked.
  const std::vector<Started> expected = {{program(), "mine.ini"}, {program(), "new.ini"}};
  EXPECT_EQ(started_, expected);
  profile_folder_set(u"");
}

}  // namespace

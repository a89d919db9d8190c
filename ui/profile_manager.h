// The profile manager: the main window when the program starts without a profile. It lists the
// "*.ini" files of the profile folder (at most eight, each a ticked check box), and its soft
// keys New, Edit, Remove, Exit and Launch work on the ticked rows. Remove names the profiles it
// will move to the desktop's trash and keeps those whose clients are running; without a profile
// folder, a line says why.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "resources/resource_ids.h"

class QCheckBox;
class QLabel;
class SingleInstance;

class ProfileManager : public QWidget {
  Q_OBJECT

 public:
  // Starts program with one argument; false when it cannot be started.
  using ProcessStarter = std::function<bool(const QString& program, const QString& argument)>;

  static constexpr int kMaxRows = 8;

  // Lists the profiles and creates the soft-key bar (kept in ClientWidgets::menu_bar). Launch
  // starts clients through start_process (the platform's detached start unless given).
  explicit ProfileManager(QWidget* parent = nullptr, ProcessStarter start_process = {});
  ~ProfileManager() override;

  // The listed rows in slot order (their texts are the profiles' file names).
  const std::vector<QCheckBox*>& rows() const { return rows_; }

 public slots:
  // Runs a soft-key command (PROFILE_*); other ids are ignored.
  void runCommand(int id);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Closing takes every row down and asks the application to quit with exit code 0.
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildList();
  // Why file_name cannot be added as a new row (table full, already there); empty when it can.
  QString refusalToAdd(const QString& file_name) const;
  void appendRow(const QString& file_name);
  // Takes the row out and moves the later rows up one slot.
  void removeRow(int slot);
  // Moves the profile's file to the desktop's trash; false, after saying so, when it stays.
  bool trashProfileFile(const QString& file_name);
  void placeRow(int slot);
  void placeAll();
  std::vector<int> tickedSlots() const;
  QStringList tickedFiles() const;

  // The ticked profiles split into those to remove (their clients' locks held by the plan, so
  // that none starts meanwhile) and those whose clients run.
  struct Removal {
    std::vector<std::unique_ptr<SingleInstance>> claims;
    std::vector<int> to_remove;  // slot numbers, in slot order
    QStringList names;
    QStringList running;
  };
  Removal planRemoval() const;

  void newProfile();
  void editProfiles();
  void removeProfiles();
  void launchProfiles();

  ProcessStarter start_process_;
  std::vector<QCheckBox*> rows_;
  QLabel* profiles_label_ = nullptr;
  QLabel* selected_label_ = nullptr;
  QLabel* notice_label_ = nullptr;  // why there is no folder for profiles, when there is none
};

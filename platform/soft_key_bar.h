// The soft-key bar at the bottom of a main window, built from a menu-bar resource.
//
// Each key is a text button. A key with a plain command emits command(id); a key that names a
// menu opens that menu's first popup, whose items emit command(id) when chosen.
#pragma once

#include <QWidget>
#include <vector>

class QMenu;
class QPushButton;

class SoftKeyBar : public QWidget {
  Q_OBJECT

 public:
  // The bar of menu-bar resource bar_id as a child of parent, or nullptr when no such resource
  // exists. The caller (or parent) owns it.
  static SoftKeyBar* create(int bar_id, QWidget* parent);

  int barId() const { return bar_id_; }
  // The height the owner subtracts from its own.
  int barHeight() const;
  int keyCount() const { return static_cast<int>(keys_.size()); }
  // The key's button, or nullptr for a bad index.
  QPushButton* key(int i) const;
  // The popup a key opens, or nullptr for a plain command key or a bad index.
  QMenu* keyMenu(int i) const;

 signals:
  void command(int id);

 private:
  SoftKeyBar(int bar_id, QWidget* parent);
  QMenu* build_menu(int menu_id);
  void open_menu(int i);

  int bar_id_;
  std::vector<QPushButton*> keys_;
  std::vector<QMenu*> menus_;
};

/*
 * Presents a TabControl to assistive technology as a tab list with one child per tab. Qt calls the
 * factory at the end for the bar's interface, which creates a child interface when an index is
 * first asked for and keeps its id in a map. The children store only the bar and an index and read
 * everything else live, so inserting or removing tabs needs no update here. The selection events
 * the bar sends name a child by that same index.
 */
#include "platform/tab_control_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <map>

#include "platform/shown_text.h"
#include "platform/tab_control.h"

namespace {

class TabItemAccessible : public QAccessibleInterface {
 public:
  TabItemAccessible(TabControl* tabs, int index) : tabs_(tabs), index_(index) {}

  // An index past the end makes the child invalid, not deleted: with five tabs cut to three,
  // children 3 and 4 are invalid until the bar grows again.
  bool isValid() const override { return tabs_ != nullptr && index_ < tabs_->count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return tabs_ ? tabs_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(tabs_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return QString();
    return shown_outside_text(tabs_->itemText(index_));  // as the bar shows it, without codes
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect local = tabs_->tabRect(index_);
    return QRect(tabs_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    // Taken from the bar's own selection, which may be none, while QTabBar always keeps a current
    // tab.
    s.selected = tabs_->currentSelection() == index_;
    s.focused = s.selected && tabs_->hasFocus();
    // A tab scrolled wholly out of the bar is invisible; one cut by the edge still counts as
    // visible.
    s.invisible = !tabs_->isVisible() || !tabs_->tabRect(index_).intersects(tabs_->rect());
    return s;
  }

 private:
  // Becomes null when the bar is destroyed, which isValid() checks first.
  QPointer<TabControl> tabs_;
  int index_;
};

class TabControlAccessible : public QAccessibleWidget {
 public:
  explicit TabControlAccessible(TabControl* tabs)
      : QAccessibleWidget(tabs, QAccessible::PageTabList) {}
  ~TabControlAccessible() override {
    // Registering handed the children to Qt's cache, so they are deleted through their ids.
    for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return tabs()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= tabs()->count()) return nullptr;
    auto found = children_.find(index);
    if (found != children_.end()) return QAccessible::accessibleInterface(found->second);
    auto* item = new TabItemAccessible(tabs(), index);
    children_[index] = QAccessible::registerAccessibleInterface(item);
    return item;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, id] : children_) {
      // A cached child beyond the present count is no longer reported as a child.
      if (QAccessible::accessibleInterface(id) == child) return index < childCount() ? index : -1;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Accessibility passes screen coordinates, while tabAt() expects the bar's own.
    const int index = tabs()->tabAt(tabs()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
  }

 private:
  TabControl* tabs() const { return static_cast<TabControl*>(widget()); }
  mutable std::map<int, QAccessible::Id> children_;
};

}  // namespace

QAccessibleInterface* tab_control_accessible_factory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("TabControl") || object == nullptr || !object->isWidgetType()) {
    // Null lets Qt go on to its other factories.
    return nullptr;
  }
  auto* tabs = qobject_cast<TabControl*>(object);
  return tabs != nullptr ? new TabControlAccessible(tabs) : nullptr;
}

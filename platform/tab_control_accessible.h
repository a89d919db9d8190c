// What screen readers see of a TabControl: a page-tab list whose tabs carry their plain names
// and which one is selected (ours may have none, unlike QTabBar's built-in view of itself).
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessibility factory for TabControl; installed once by the first TabControl.
QAccessibleInterface* tab_control_accessible_factory(const QString& class_name, QObject* object);

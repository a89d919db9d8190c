// Every tab within two taps however many there are: a button beside the tab bar opens a menu of
// all tabs in their order, the selected one checked and those with unseen text marked; choosing
// one selects it as a tap on its tab would. The button itself shows a mark while a tab with unseen
// text is scrolled out of the bar's view. Window thread only.
#pragma once

#include <QString>

class QMenu;
class QPushButton;
class QWidget;
class TabControl;

// What marks a tab with unseen text in the menu, and the button while such a tab is out of view.
inline constexpr char16_t kUnseenMark[] = u"\u25CF";  // a black circle

// Creates the button as a child of window for tabs; its taps open tab_list_menu below it.
QPushButton* tab_list_button_create(QWidget* window, TabControl* tabs);

// The menu of tabs, a child of parent (owned by it; deleted when closed if shown by the button).
QMenu* tab_list_menu(TabControl* tabs, QWidget* parent);

// The text of tab index's menu entry: its name, after the mark when it has unseen text.
QString tab_list_entry_text(TabControl* tabs, int index);

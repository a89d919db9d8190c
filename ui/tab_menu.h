// A tab's own menu, opened by a right-click or a tap and hold on the tab (kTabMenu; kStatusTabMenu
// for ".status"): Close, Clear and Copy Name for a channel or private tab, Disconnect and Clear for
// ".status". Each entry acts on the tab the menu was opened on, wherever the selection is.
// Window thread only.
#pragma once

#include <QPoint>
#include <QString>

class QMenu;
class QWidget;
class TabControl;

// Fills menu with the first popup of menu resource menu_id; each action carries its command id
// as its data. Nothing is added for an id that names no menu.
void fill_resource_menu(QMenu& menu, int menu_id);

// Opens the menu of tab index of tabs at global_pos (screen coordinates) over window and carries
// out the entry chosen. Returns once the menu has closed; nothing happens for a bad index.
void tab_menu_show(QWidget* window, TabControl* tabs, int index, QPoint global_pos);

// Carries out entry id of the menu for the tab named tab (found again by name: the tab may have
// moved while the menu was open): TAB_MENU_CLOSE closes it as its "x" would (a channel is parted),
// TAB_MENU_CLEAR empties its view, TAB_MENU_COPY_NAME puts its name on the clipboard,
// TAB_MENU_DISCONNECT disconnects while connected. -1 when no tab has that name, the id is not one
// of these, or the entry does not fit the tab (Close or Copy Name on ".status").
int tab_menu_command(QWidget* window, const QString& tab, int id);

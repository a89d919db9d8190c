// The client window's fixed children and its soft-key bar.
//
// The children, created in this order at their ClientWidgets::layout rectangles: the input line
// (typing limited to 256 characters), the "Send" button (id CMD_SEND), the tab bar of the chat
// windows (TAB_BAR_ID, with its padding), the button that lists every tab, the "x" button that
// closes the selected tab (id CMD_CLOSE_TAB) and the hidden input-panel control. Their pointers go
// into ClientWidgets (ui/client_widgets.h). Window thread only.
#pragma once

class QWidget;
class SoftKeyBar;

inline constexpr int kInputTypedLimit = 256;

// Creates the children of window. A ClientWindow routes their commands and notifications.
void client_controls_create(QWidget* window);

// Destroys the children and every chat window with its record; the ClientWidgets pointers become
// null. Safe to call when some or all of them are gone already.
void client_controls_destroy();

// Creates the soft-key bar of menu-bar resource id at the bottom of window and stores it in
// ClientWidgets::menu_bar (null when no such resource exists). The caller destroys the previous
// bar first. A ClientWindow routes the bar's commands and lays itself out above it.
SoftKeyBar* menu_bar_create(QWidget* window, int id);

// Hides ClientWidgets::menu_bar and destroys it once the current event has been handled (the
// switch may run inside a click on one of its keys), then creates the bar of id on window; no
// new bar for an id of 0 or a null window.
void menu_bar_switch(QWidget* window, int id);

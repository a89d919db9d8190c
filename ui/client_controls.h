// The client window's fixed children and its soft-key bar.
//
// The children, created in this order at their ClientState::layout rectangles: the input line
// (typing limited to 256 characters), the "Send" button (id CMD_SEND), the tab bar of the chat
// windows (TAB_BAR_ID, with its padding), the button that lists every tab, the "x" button that
// closes the selected tab (id CMD_CLOSE_TAB) and the hidden input-panel control. Their pointers go
// into ClientState. Window thread only.
#pragma once

class QWidget;
class SoftKeyBar;

inline constexpr int kInputTypedLimit = 256;

// Creates the children of window. A ClientWindow routes their commands and notifications.
void client_controls_create(QWidget* window);

// Destroys the children and every chat window with its record; the ClientState pointers become
// null. Safe to call when some or all of them are gone already.
void client_controls_destroy();

// Creates the soft-key bar of menu-bar resource id at the bottom of window and stores it in
// ClientState::menu_bar (null when no such resource exists). The caller destroys the previous
// bar first. A ClientWindow routes the bar's commands and lays itself out above it.
SoftKeyBar* menu_bar_create(QWidget* window, int id);

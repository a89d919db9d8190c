// The client window's commands: the "x" beside the tab bar (CMD_CLOSE_TAB) and the soft keys and
// their popup menus (CMD_CONNECT to CMD_MENU_DISCONNECT and CMD_REVIEW_CERTIFICATE,
// resources/resource_ids.h). Each runs at once on the window thread; the client window messages
// it needs are sent, not posted, so a connection attempt ends inside the command.
#pragma once

#include "resources/resource_ids.h"

#include <QString>

class QWidget;

// Runs command id for the client window window. Returns 0 when id is CMD_CLOSE_TAB, one of
// CMD_CONNECT to CMD_MENU_CONNECT, CMD_MENU_DISCONNECT or CMD_REVIEW_CERTIFICATE (whatever the
// command then decided), -1 for any other id (nothing happens).
int client_command(QWidget* window, int id);

// Closes tab index as the "x" closes the selected tab: a channel is parted with the profile's part
// message, a private tab just closes, and the status tab is never closed (while connected the "x"'s
// question is asked). Closing a tab that is not the selected one leaves the selection where it
// was. -1 for a bad index, else 0.
int client_close_tab(QWidget* window, int index);

// Asks the server to join channel, as Join Channel and /join do: a "0" is refused (the selected
// tab says why), and the channel's tab appears, selected, when the server confirms the join.
// 0 when the JOIN was queued, -1 when it was not.
int client_join_channel(const QString& channel);

// The About box (kAboutDialog) and the help box, modal over parent. The help box is as large as
// parent and scrolls its text: the soft keys, the tab and nick menus, the slash commands and the
// keys.
void about_box_show(QWidget* parent);
void help_box_show(QWidget* parent);
// What the help box says.
QString help_text();

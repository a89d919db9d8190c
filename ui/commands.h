// The client window's commands: the "x" beside the tab bar (200) and the soft keys and their
// popup menus (600 to 616). Each runs at once on the window thread; the client window messages it
// needs are sent, not posted, so a connection attempt ends inside the command.
#pragma once

class QWidget;

enum ClientCommand : int {
  CMD_CLOSE_TAB = 200,
  CMD_CONNECT = 600,
  CMD_DISCONNECT = 601,
  CMD_OPTIONS = 602,  // the right soft key: opens its popup, nothing to run
  CMD_ABOUT = 603,
  CMD_HELP = 604,
  CMD_EXIT = 605,
  CMD_PREFERENCES = 606,
  CMD_SET_TOPIC = 607,
  CMD_GET_TOPIC = 608,
  CMD_OPEN_PRIVATE = 609,
  CMD_JOIN_CHANNEL = 610,
  CMD_MENU_CONNECT = 611,
  CMD_MENU_DISCONNECT = 616,
};

// Runs command id for the client window window. Returns 0 when id is one of the commands above
// (whatever the command then decided), -1 for any other id (nothing happens).
int client_command(QWidget* window, int id);

// Closes tab index as the "x" closes the selected tab: a channel is parted with the profile's part
// message, a private tab just closes, and the status tab is never closed (while connected the "x"'s
// question is asked). Closing a tab that is not the selected one leaves the selection where it
// was. -1 for a bad index, else 0.
int client_close_tab(QWidget* window, int index);

// The About box (dialog 401) and the help box, modal over parent.
void about_box_show(QWidget* parent);
void help_box_show(QWidget* parent);

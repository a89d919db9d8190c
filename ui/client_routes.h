// Who carries out the client window's commands and the nick lists' double taps: the menu
// commands (CMD_CLOSE_TAB, CMD_CONNECT to CMD_MENU_DISCONNECT), Send (CMD_SEND) and the double tap
// that opens a private tab. Window thread.
#pragma once

class ClientWindow;
class ListBox;

// Runs command id for window; ids without a route do nothing.
void route_command(ClientWindow* window, int id);

// A double tap on an entry of list, a nick list of window.
void route_nick_double_tap(ClientWindow* window, ListBox* list);

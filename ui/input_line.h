// Talking: the Send command of the input line, the nick lists' tap-and-hold menu and their double
// tap. Everything here runs on the window thread and works on ClientState (client/client_state.h)
// and ClientWidgets (ui/client_widgets.h).
#pragma once

#include "resources/resource_ids.h"

class ListBox;
class QObject;
class QWidget;

// Send (CMD_SEND, from the "Send" button or Enter in the input line): the input line's text
// goes to the selected tab, as PRIVMSG to a channel or private partner, as a raw line from the
// status tab ".status". A line beginning with "/" is a command (ui/slash_commands.h), "//" says
// a line beginning with "/". Only a line the session accepted is echoed into the tab ("own nick:
// text") and cleared from the input line, and only a command carried out clears it; otherwise
// (offline, empty, no tab selected, an unknown or incomplete command, a line too long or a failed
// send) the text stays. Returns 0 when the line was sent or the command carried out, -1 otherwise.
int input_send(QWidget* window);

// The double tap on an entry of a nick list: opens a private tab named after the entry's bare nick
// (unless one exists, in any letter case) and selects it. -1 when the list has no selected entry
// or the entry has no bare nick.
int nick_double_tap(QWidget* window, ListBox* list);

// Runs a nick menu command on the entry selected in list: Kick, Kick-Ban and Ban act on the
// selected tab's channel with the entry's bare nick; Kick first asks for the reason in the text
// prompt, offering the profile's kick message (Cancel sends nothing and gives -1), Kick-Ban sends
// the profile's kick message as it is; Copy Nick
// appends the bare nick and a blank to the input line, caret at the end, focus in the input line
// (the clipboard is not touched). -1 for an unknown id, an empty or nick-less entry, or (for the
// sends) no selected tab or a failed send.
int nick_menu_command(ListBox* list, int id);

// Creates the nick lists' event filter (tap and hold, or a right click, opens kNickMenu on the
// pressed entry) as a child of window and stores it in ClientWidgets::nick_list_proc, so that
// chat_window_create installs it on every nick list made afterwards. Call before the first
// channel tab exists. Returns the filter.
QObject* nick_menu_install(QWidget* window);

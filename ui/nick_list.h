// The nick lists of the channel tabs: adding, removing and clearing entries, and merging NAMES
// replies.
//
// Entries are matched by their bare nick: the entry converted to the session's code page
// (ClientState::settings.code_page) and stripped of its mode prefix by irc_get_nick, compared byte
// for byte (case matters). So "@bob", "+bob" and "bob" are the same member. An entry or name that
// has no bare nick (empty, or a nick after the prefix longer than the server's nick length) never
// matches.
//
// Every operation may be called from any thread and runs whole on the window thread.
#pragma once

#include "client/screens.h"

#include <QStringList>
#include <QStringView>

#include <optional>

class TabControl;

// Changes tab index's nick list. 0; -1 when the tab has no ChatWindow or no nick list, when the
// given nick has no bare nick, or when NICK_REMOVE finds no entry with it. Another mode returns 0
// and changes nothing. Adding the same text twice gives two entries.
int nick_list_edit(TabControl* tabs, int index, std::optional<QStringView> nick, int mode);

// Merges one NAMES reply line into the channel's nick list: names are the reply's entries in the
// session's code page (as irc_tokenize_nicklist split them, possibly prefixed). An entry whose
// bare nick the reply names is replaced by the reply's text when the two differ (a changed mode
// prefix); an entry the reply does not name stays, since one channel's NAMES may span several
// lines; a name that matches no entry is added. Nothing happens when the channel has no tab or no
// nick list. The cost grows with the number of names, not with the number of entries.
void nick_list_merge_names(TabControl* tabs, QStringView channel, char* const* names, int count);
// The same merge of entries as the session model shows its members: each text is taken as it is
// (sharing its characters) and coded in the session's code page to be matched.
void nick_list_merge_shown(TabControl* tabs, QStringView channel, const QStringList& shown);

// The nick lists of the channel tabs, as views of the session model's members: the model says
// which texts go and come (client/session_model.h), the list keeps them in its order. Window
// thread only.
#pragma once

#include <QStringList>
#include <QStringView>

class ListBox;
class TabControl;

// Changes the nick list of the tab named channel: each text of gone loses one entry with exactly
// that text, then the texts of came are added in one batch, so the view hears of them at once.
// Nothing when no tab of that name has a nick list.
void nick_list_change(TabControl* tabs, QStringView channel, const QStringList& gone,
                      const QStringList& came);

// Empties the nick list of the tab named channel.
void nick_list_clear(TabControl* tabs, QStringView channel);

// The member of the tab named channel shown as shown went away or came back: its entry is dimmed
// or shown plain again.
void nick_list_set_away(TabControl* tabs, QStringView channel, const QString& shown, bool away);

// Dims the entries of texts (just added to list) whose members the session model knows are away.
void nick_list_dim_away(ListBox& list, const QStringList& texts);

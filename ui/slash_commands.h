// Commands typed into the input line: a line that begins with "/" names a command instead of
// being said. "//text" is the way to say "/text". Everything here runs on the window thread.
//
//   /me TEXT              an action (CTCP ACTION) to the tab's channel or partner, echoed
//   /msg NICK TEXT        a message to NICK, echoed into NICK's private tab (opened for it)
//   /query NICK [TEXT]    opens and selects NICK's private tab, and says TEXT there if given
//   /notice TARGET TEXT   a notice
//   /join #CHANNEL [KEY]  joins; the tab opens when the server confirms
//   /part [#C] [TEXT]     leaves #C (the tab's channel), with TEXT or the profile's part message
//   /topic [#C] [TEXT]    asks for #C's (the tab's channel's) topic, or sets it to TEXT
//   /names [#C]           the members of #C, shown in the tab as one line
//   /invite /kick /ban /unban /mode /op /deop /voice /devoice   the channel operator's commands,
//                         each taking a leading channel name or the tab's channel
//   /away REASON, /back   away and back again
//   /ping [NICK]          the round trip to NICK (CTCP PING) or to the server, shown in the tab
//   /ignore [MASK], /unignore MASK   the ignore list ([client] ignore), listed by /ignore alone
//   /nick NEW             asks for another nick
//   /quit [TEXT]          disconnects with TEXT or the profile's quit message
//   /raw LINE, /quote LINE  sends LINE as it is
//   /clear                empties the tab's view
//   /help                 lists the commands in the tab
//
// Every line goes out through the session's outgoing queue (irc_queue_message), so its length
// and line-break rules apply to each: a command whose line the session refuses has not happened.
#pragma once

#include "ui/chat_lines.h"

#include <QString>
#include <QStringList>

// True when the typed text names a command: it begins with "/" but not with "//".
bool is_slash_command(const QString& typed);

// The typed text as the line to say: "//text" gives "/text", anything else is itself.
QString said_line(const QString& typed);

// Runs the command in typed for the selected tab. 0 when it was carried out (the input line may
// be emptied); -1 when it was not: an unknown command or missing arguments (a one-line usage is
// shown in the tab), a command the tab cannot take (a channel command outside a channel), no
// selected tab, or a line the session refused. Nothing is sent when -1 is returned for a usage.
// The caller refuses every command while offline, as any typed line.
int slash_command_run(const QString& typed);

// The echo of a line the user said: "own nick: text", each piece isolated as other people's are.
QString own_said_line(QStringView text);
// How the own nick that begins such a line is drawn.
NickRun own_nick_run();

// True when the comma-separated channels name "0", which servers take for leaving every channel;
// the selected tab is then told to use /part instead. Every join the user asks for checks it.
bool refuse_leaving_every_channel(QStringView channels);

// The commands' names with their "/" ("/me", "/msg", ...), in the order /help lists them.
const QStringList& slash_command_names();

// The lines /help shows, one per command.
const QStringList& slash_command_help();

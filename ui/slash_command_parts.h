// The pieces every slash command is made of: the typed words, their conversion to session bytes,
// the line shown in the selected tab, and the commands of the files beside slash_commands.cpp.
// Window thread only.
#pragma once

#include "client/client_state.h"
#include "ui/chat_lines.h"
#include "ui/command_words.h"
#include "ui/session_text.h"

#include <QString>

#include <cstddef>

namespace slash {

// Texts of a command line are converted in buffers as large as the typed line's.
inline constexpr std::size_t kTextSize = 1024;
inline constexpr std::size_t kNameSize = kStateTextSize;
// What a command returns when its usage line is to be shown.
inline constexpr int kShowUsage = -2;

struct Words {
  QString first;
  QString rest;  // after the blanks that follow the first word
};
Words split_first(const QString& text);

// A text in session bytes, or empty with ok false when it does not convert whole.
template <std::size_t Size>
struct SessionText {
  char bytes[Size] = {};
  bool ok = false;
  explicit SessionText(QStringView text) { ok = to_session_text(text, bytes, Size) >= 0; }
};

struct Context {
  QString rest;
  const char* tab;  // the selected tab's name in session bytes
};

// True when name (session bytes, or wide) is a channel name by the server's rules.
bool is_channel(const char* name);
bool is_channel_name(QStringView name);

// The selected tab's name as shown.
QString tab_name();

// The channel the command acts on (a leading channel name, else the tab's channel) and the words
// after it.
ChannelWords target_channel(const Context& c);

void show_in_current(const QString& line, const ColourRecord* colour = nullptr,
                     int brk = BREAK_STAMPED, const NickRun* nick = nullptr);

// The line as it is; -1 when refused or when it does not convert whole.
int send_raw(const QString& line);

// The commands of channel_commands.cpp.
int run_invite(const Context& c);
int run_kick(const Context& c);
int run_ban(const Context& c);
int run_unban(const Context& c);
int run_mode(const Context& c);
int run_op(const Context& c);
int run_deop(const Context& c);
int run_voice(const Context& c);
int run_devoice(const Context& c);

// The commands of user_commands.cpp.
int run_away(const Context& c);
int run_back(const Context& c);
int run_names(const Context& c);
int run_ping(const Context& c);
int run_ignore(const Context& c);
int run_unignore(const Context& c);

}  // namespace slash

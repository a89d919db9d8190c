#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "irc/irc.h"
#include "irc/send.h"
#include "irc/session_side.h"
#include "net/tcp_limits.h"

namespace {

using tarnwick::irc::Clock;
using tarnwick::irc::own_nick_lock;
using tarnwick::irc::session_limits;
namespace net = tarnwick::net;

// Both the server and the client count 512 bytes per line, CR LF included.
constexpr std::size_t kLineLimit = 512;
constexpr std::size_t kLineBreak = 2;
constexpr int kMostArgs = 3;

// One outgoing form: the line is pieces[0] arg0 pieces[1] arg1 ... pieces[argc].
struct Command {
  int code;
  int argc;
  std::array<std::string_view, kMostArgs + 1> pieces;
};

constexpr Command kCommands[] = {
    {IRC_SEND_PRIVMSG, 2, {"PRIVMSG ", " :", ""}},
    {IRC_SEND_JOIN, 1, {"JOIN :", ""}},
    {IRC_SEND_PART, 1, {"PART ", ""}},
    {IRC_SEND_PART, 2, {"PART ", " :", ""}},
    {IRC_SEND_KICK, 3, {"KICK ", " ", " :", ""}},
    {IRC_SEND_QUIT, 0, {"QUIT"}},
    {IRC_SEND_QUIT, 1, {"QUIT :", ""}},
    {IRC_SEND_PONG, 1, {"PONG ", ""}},
    {IRC_SEND_NICK, 0, {"NICK "}},  // the random nick is supplied as the one argument
    {IRC_SEND_NICK, 1, {"NICK ", ""}},
    {IRC_SEND_USER, 2, {"USER ", " 8 * :", ""}},
    {IRC_SEND_RAW, 1, {"", ""}},
    {IRC_SEND_CTCP, 2, {"PRIVMSG ", " :\1", "\1"}},
    {IRC_SEND_TOPIC_SET, 2, {"TOPIC ", " :", ""}},
    {IRC_SEND_TOPIC_GET, 1, {"TOPIC ", ""}},
    {IRC_SEND_MODE, 2, {"MODE ", " ", ""}},
    {IRC_SEND_MODE, 3, {"MODE ", " ", " ", ""}},
    {IRC_SEND_USER_MODE, 1, {"MODE ", " ", ""}},  // the own nick goes in front of the modes
    {IRC_SEND_NAMES, 1, {"NAMES ", ""}},
    {IRC_SEND_PASS, 1, {"PASS ", ""}},
};

const Command *find_command(int code, int argc) {
  for (const Command &command : kCommands)
    if (command.code == code && command.argc == argc) return &command;
  return nullptr;
}

// The line's arguments after the command's own additions (the random nick). The own nick is not
// among them: it is read only while the line is built.
struct Arguments {
  std::array<const char *, kMostArgs> texts{};
  int count = 0;
  bool own_nick_first = false;
  char random_nick[16] = {};
};

// "tarnwick" and 0..999, reseeded from the millisecond tick on every call.
void make_random_nick(char (&nick)[16]) {
  const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  std::srand(static_cast<unsigned>(tick.count()));
  std::snprintf(nick, sizeof nick, "tarnwick%d", std::rand() % 1000);
}

// A line break inside an argument would smuggle a second command onto the wire.
bool holds_line_break(const char *text) { return std::strpbrk(text, "\r\n") != nullptr; }
bool is_line_break(char c) { return c == '\r' || c == '\n'; }

bool gather_arguments(const Command &command, char **args, Arguments &out) {
  out.own_nick_first = command.code == IRC_SEND_USER_MODE;
  if (command.code == IRC_SEND_NICK && command.argc == 0) {
    make_random_nick(out.random_nick);
    out.texts[out.count++] = out.random_nick;
  }
  for (int i = 0; i < command.argc; ++i) out.texts[out.count++] = args[i];
  for (int i = 0; i < out.count; ++i)
    if (holds_line_break(out.texts[i])) return false;
  return true;
}

// The line's length without CR LF and without the own nick, or -1 when it would not fit.
long line_length(const Command &command, const Arguments &arguments) {
  std::size_t length = 0;
  for (int i = 0; i < arguments.count; ++i) length += std::strlen(arguments.texts[i]);
  for (std::string_view piece : command.pieces) length += piece.size();
  return length + kLineBreak <= kLineLimit ? static_cast<long>(length) : -1;
}

// Copies the own nick in one pass, each byte read once, measuring the room as it goes: a nick
// measured first and copied after could be longer the second time. The count copied, or -1 when
// the nick does not fit into room or holds a line break.
long copy_own_nick(char *to, const char *nick, std::size_t room) {
  const volatile char *from = nick;
  for (std::size_t i = 0;; ++i) {
    const char c = from[i];
    if (c == '\0') return static_cast<long>(i);
    if (i == room || is_line_break(c)) return -1;
    to[i] = c;
  }
}

// Builds the line; its length without CR LF, or -1 when the own nick made it too long.
long format_line(char *line, const char *own_nick, const Command &command, const Arguments &arguments,
                 long length) {
  char *cursor = line;
  auto append = [&cursor](std::string_view text) {
    if (text.empty()) return;  // an unused piece has no storage at all
    std::memcpy(cursor, text.data(), text.size());
    cursor += text.size();
  };
  append(command.pieces[0]);
  std::size_t piece = 1;
  if (arguments.own_nick_first) {
    const long nick_length = copy_own_nick(cursor, own_nick, kLineLimit - kLineBreak - static_cast<std::size_t>(length));
    if (nick_length < 0) return -1;
    cursor += nick_length;
    append(command.pieces[piece++]);
  }
  for (int i = 0; i < arguments.count; ++i) {
    append(arguments.texts[i]);
    append(command.pieces[piece++]);
  }
  *cursor = '\0';
  return cursor - line;
}

bool take_send_lock(irc_t *irc, Clock::time_point deadline) {
  if (deadline == net::kNoDeadline) return pthread_mutex_lock(&irc->send_lock) == 0;
  // The timed lock counts on the wall clock; the wait is short, so a clock step hardly matters.
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
  const auto until = std::chrono::system_clock::now().time_since_epoch() + std::max(left, std::chrono::nanoseconds(0));
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(until);
  const timespec wall{static_cast<time_t>(whole.count()), static_cast<long>((until - whole).count())};
  return pthread_mutex_timedlock(&irc->send_lock, &wall) == 0;
}

// Sum of the argument lengths; -1 when one of them is NULL; 0 for argc 0 or less.
long args_length(char **args, int argc) {
  long total = 0;
  for (int i = 0; i < argc; ++i) {
    if (args == nullptr || args[i] == nullptr) return -1;
    total += static_cast<long>(std::strlen(args[i]));
  }
  return total;
}

// The own nick is renamed by the reader under its own lock, never held across a wait, so a line
// built on any thread sees either name whole.
long format_with_own_nick(irc_t *irc, char *line, const Command &command, const Arguments &arguments, long length) {
  if (!arguments.own_nick_first) return format_line(line, irc->nick, command, arguments, length);
  std::lock_guard guard(own_nick_lock(*irc));
  return format_line(line, irc->nick, command, arguments, length);
}

}  // namespace

namespace tarnwick::irc {

long build_message(irc_t *irc, int code, char **args, int argc, char (&line)[512]) {
  if (args_length(args, argc) < 0) return -1;
  const Command *command = find_command(code, argc);
  if (command == nullptr) return -1;
  Arguments arguments;
  if (!gather_arguments(*command, args, arguments)) return -1;
  const long length = line_length(*command, arguments);
  if (length < 0) return -1;
  return format_with_own_nick(irc, line, *command, arguments, length);
}

int send_built_line(irc_t *irc, const char *line, long length, Clock::time_point deadline) {
  const net::SendLimit limit{session_limits(*irc).send, deadline};
  if (!take_send_lock(irc, deadline)) return -1;
  int result = -1;
  // Without a receive buffer the record is not connected: there is no delimiter to stamp.
  if (irc->buf.delimiter != nullptr) {
    std::memcpy(irc->send_line, line, static_cast<std::size_t>(length));
    result = net::sendtext_tcp_within(&irc->net, &irc->buf, irc->send_line, static_cast<int>(length + kLineBreak),
                                      limit);
  }
  pthread_mutex_unlock(&irc->send_lock);
  return result;
}

}  // namespace tarnwick::irc

extern "C" int irc_send_message(irc_t *irc, int code, char **args, int argc) {
  char line[kLineLimit];
  const long length = tarnwick::irc::build_message(irc, code, args, argc, line);
  if (length < 0) return -1;
  return tarnwick::irc::send_built_line(irc, line, length, tarnwick::net::kNoDeadline);
}

#include <atomic>
#include <string_view>

#include "irc/irc.h"
#include "irc/link.h"
#include "irc/parse.h"
#include "irc/readers.h"

using namespace tarnwick::irc;

namespace {

constexpr int kNeedsReceive = -2;

// Takes the next CR LF line into recv_line as a NUL-terminated text; false when the connection
// failed, closed, or sent a line over 512 bytes (with or without its CR LF).
bool read_line(irc_t *irc) {
  if (gettext_tcp(&irc->net, &irc->buf) <= 0) return false;
  const int size = buffer_read_get_data(&irc->buf, irc->recv_line, sizeof irc->recv_line);
  if (size < 2) return false;
  irc->recv_line[size - 2] = '\0';
  return true;
}

// A line the engine acts on by itself in a way its caller may have to wait for: a PING is
// answered at once, a 005 changes the channel and prefix rules and a NICK of the user's own
// changes the nick; messages before it are to be handled under the old state.
bool acts_on_session(const irc_t &irc, const char *line, int size) {
  // The line as the classifier will see it: without its CR LF, up to a NUL byte.
  std::string_view text(line, static_cast<std::size_t>(size - 2));
  text = text.substr(0, text.find('\0'));
  if (text.starts_with("PING")) return true;
  if (!text.starts_with(':')) return false;
  const std::size_t blank = text.find(' ');
  const std::size_t command_start = text.find_first_not_of(' ', blank);
  if (command_start == std::string_view::npos) return false;
  const std::string_view command = text.substr(command_start);
  if (command.starts_with("005")) return true;
  if (!command.starts_with("NICK")) return false;
  const std::string_view prefix = text.substr(1, blank - 1);
  return prefix.substr(0, prefix.find('!')) == std::string_view(irc.nick);
}

// Whether the next line can be taken from the buffer alone and nothing before it acts on the
// session.
bool next_line_is_buffered(irc_t *irc) {
  const int size = buffer_get_avaiable_data_size(&irc->buf);
  return size > 0 && !acts_on_session(*irc, buffer_get_avaiable_data_buffer(&irc->buf), size);
}

// The lines of irc_recv_message; with only_buffered, kNeedsReceive instead of a line that is not
// fully received yet or acts on the session.
int next_message(irc_t *irc, char **params, int *count, bool only_buffered) {
  const ReaderMark reading(*irc);
  for (;;) {
    if (!link_is_open(*irc)) return -1;
    if (only_buffered && !next_line_is_buffered(irc)) return kNeedsReceive;
    if (!read_line(irc)) return -1;
    char *ping_parameter = nullptr;
    const int kind = classify_line(irc, irc->recv_line, params, count, &ping_parameter);
    if (kind == kLineSkipped) continue;
    if (kind != kLinePing) return kind;
    if (ping_parameter == nullptr || irc_send_message(irc, IRC_SEND_PONG, &ping_parameter, 1) != 0)
      return -1;
  }
}

}  // namespace

extern "C" int irc_recv_message(irc_t *irc, char **params, int *count) {
  return next_message(irc, params, count, false);
}

extern "C" int irc_recv_buffered_message(irc_t *irc, char **params, int *count) {
  const int kind = next_message(irc, params, count, true);
  return kind == kNeedsReceive ? IRC_RECV_NONE : kind;
}

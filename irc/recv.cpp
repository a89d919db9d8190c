#include <atomic>

#include "irc/irc.h"
#include "irc/link.h"
#include "irc/parse.h"
#include "irc/readers.h"

using namespace tarnwick::irc;

namespace {

// Takes the next CR LF line into recv_line as a NUL-terminated text; false when the connection
// failed, closed, or sent a line over 512 bytes (with or without its CR LF).
bool read_line(irc_t *irc) {
  if (gettext_tcp(&irc->net, &irc->buf) <= 0) return false;
  const int size = buffer_read_get_data(&irc->buf, irc->recv_line, sizeof irc->recv_line);
  if (size < 2) return false;
  irc->recv_line[size - 2] = '\0';
  return true;
}

}  // namespace

extern "C" int irc_recv_message(irc_t *irc, char **params, int *count) {
  const ReaderMark reading(*irc);
  for (;;) {
    if (!link_is_open(*irc) || !read_line(irc)) return -1;
    char *ping_parameter = nullptr;
    const int kind = classify_line(irc, irc->recv_line, params, count, &ping_parameter);
    if (kind == kLineSkipped) continue;
    if (kind != kLinePing) return kind;
    if (ping_parameter == nullptr || irc_send_message(irc, IRC_SEND_PONG, &ping_parameter, 1) != 0)
      return -1;
  }
}

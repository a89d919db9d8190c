#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "irc/answers.h"
#include "irc/capabilities.h"
#include "irc/held_lines.h"
#include "irc/irc.h"
#include "irc/link.h"
#include "irc/parse.h"
#include "irc/readers.h"
#include "irc/sasl.h"
#include "irc/session_side.h"
#include "irc/tags.h"
#include "net/tcp_limits.h"

using namespace tarnwick::irc;
namespace net = tarnwick::net;

namespace {

constexpr int kNeedsReceive = -2;

// A quiet link is asked whether it is still there with a PING of our own.
bool ask_peer(irc_t *irc, LinkWatch &watch) {
  std::snprintf(watch.token, sizeof watch.token, "tarnwick-check-%u", ++watch.serial);
  char ping[sizeof watch.token + 8];
  std::snprintf(ping, sizeof ping, "PING :%s", watch.token);
  char *args[] = {ping};
  if (irc_send_message(irc, IRC_SEND_RAW, args, 1) != 0) return false;
  watch.asked = true;
  watch.asked_at = Clock::now();
  return true;
}

// The protocol's line limit for the part after the tags, CR LF included.
constexpr std::size_t kMostLineBytes = sizeof(irc_t::recv_line);

enum class Taken { line, skipped, too_long };

// A tagged line: its tags unpacked into recv_tags, the rest into recv_line. A tag section or a
// rest past its limit, or no command after the tags, skips the line: the tags are the server's
// addition, and one it got wrong costs that line, not the link.
Taken take_tagged_line(irc_t *irc, std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank + 1 > kMostTagBytes) return Taken::skipped;
  const std::size_t rest_start = line.find_first_not_of(' ', blank);
  if (rest_start == std::string_view::npos) return Taken::skipped;
  const std::string_view rest = line.substr(rest_start);
  if (rest.size() + 2 > kMostLineBytes) return Taken::skipped;
  irc->recv_tags_size = static_cast<int32_t>(unpack_tags(line.substr(1, blank - 1), irc->recv_tags, sizeof irc->recv_tags));
  rest.copy(irc->recv_line, rest.size());
  irc->recv_line[rest.size()] = '\0';
  return Taken::line;
}

// The buffer's first line (size bytes with its CR LF) into recv_line, then out of the buffer.
Taken take_line(irc_t *irc, LinkWatch &watch, int size) {
  const std::string_view line(buffer_get_avaiable_data_buffer(&irc->buf), static_cast<std::size_t>(size - 2));
  irc->recv_tags_size = 0;
  Taken taken = Taken::skipped;
  if (watch.discarding)
    watch.discarding = false;  // the end of a line already given up
  else if (line.starts_with('@'))
    taken = take_tagged_line(irc, line);
  else if (line.size() + 2 > kMostLineBytes)
    return Taken::too_long;
  else {
    line.copy(irc->recv_line, line.size());
    irc->recv_line[line.size()] = '\0';
    taken = Taken::line;
  }
  buffer_read_data(&irc->buf);
  return taken;
}

// A tagged line longer than the buffer holds without its CR LF: what has come of it is dropped,
// all but a last byte that may be the CR of its end, and the rest is dropped as it comes. false
// when the buffer is past its limit with a line that began without tags.
bool discard_overlong_line(irc_t *irc, LinkWatch &watch) {
  buffer_t &buf = irc->buf;
  if (buffer_get_avaiable_data_size(&buf) != -1) return false;
  if (!watch.discarding && buf.data[0] != '@') return false;
  watch.discarding = true;
  buf.data[0] = buf.data[buf.length - 1];
  buf.length = 1;
  return true;
}

// Takes the next CR LF line into recv_line as a NUL-terminated text (its tags into recv_tags);
// fails when the connection failed, closed, went quiet past the limits, or sent a line without
// tags over 512 bytes (with or without its CR LF).
// kLineRead, kLineDropped (a line skipped: the caller decides whether to wait for the next) or
// kReadFailed.
constexpr int kLineRead = 1;
constexpr int kLineDropped = 0;
constexpr int kReadFailed = -1;

int read_line(irc_t *irc, LinkWatch &watch, const SessionLimits &limits) {
  for (;;) {
    const int got = net::gettext_tcp_by(&irc->net, &irc->buf, watch.deadline(limits));
    if (got == net::kReceiveTimedOut) {
      if (watch.asked || !ask_peer(irc, watch)) return kReadFailed;
      continue;
    }
    if (got < 0 && discard_overlong_line(irc, watch)) continue;
    if (got < 2) return kReadFailed;
    watch.heard(Clock::now());
    switch (take_line(irc, watch, got)) {
      case Taken::line: return kLineRead;
      case Taken::skipped: return kLineDropped;
      case Taken::too_long: break;
    }
    return kReadFailed;
  }
}

// Where a line's command begins once its tags are left out: the tags are read with the line.
std::string_view without_tags(std::string_view line) {
  if (!line.starts_with('@')) return line;
  const std::size_t rest = line.find_first_not_of(' ', line.find(' '));
  return rest == std::string_view::npos ? std::string_view() : line.substr(rest);
}

// The server's answer to our own PING: ":server PONG server :token". The caller never asked
// for it, so it is not handed on.
bool answers_own_ping(const LinkWatch &watch, std::string_view line) {
  if (watch.token[0] == '\0' || !line.starts_with(':')) return false;
  const std::size_t command_start = line.find_first_not_of(' ', line.find(' '));
  if (command_start == std::string_view::npos) return false;
  const std::string_view command = line.substr(command_start);
  if (!command.starts_with("PONG ")) return false;
  const std::size_t trailing = command.find(" :");
  const std::string_view last = trailing != std::string_view::npos
                                    ? command.substr(trailing + 2)
                                    : command.substr(command.find_last_of(' ') + 1);
  return last == watch.token;
}

// ":server ERROR :reason" or, as most servers send it, "ERROR :reason": the server's last word
// before it closes the link, which the classifier would drop for want of a prefix.
bool take_error(char *line, char **params, int *count) {
  std::string_view text(line);
  std::size_t start = 0;
  if (text.starts_with(':')) {
    start = text.find(' ');
    if (start == std::string_view::npos) return false;
    start = text.find_first_not_of(' ', start);
    if (start == std::string_view::npos) return false;
  }
  const std::string_view command = text.substr(start);
  if (!command.starts_with("ERROR") || (command.size() > 5 && command[5] != ' ')) return false;
  std::size_t reason = std::min(start + 5, text.size());
  while (line[reason] == ' ') ++reason;
  if (line[reason] == ':') ++reason;
  params[0] = line + reason;
  *count = 1;
  return true;
}

// "NOTICE target :text" and "PRIVMSG target :text" without a prefix come from the server itself:
// laid out as a server's line whose prefix is empty (the line's terminator, so that every entry
// stays inside the line).
int take_prefixless_message(char *line, char **params, int *count) {
  const std::string_view text(line);
  int kind = 0;
  std::size_t skip = 0;
  if (text.starts_with("NOTICE ")) {
    kind = IRC_RECV_NOTICE;
    skip = 7;
  } else if (text.starts_with("PRIVMSG ")) {
    kind = IRC_RECV_PRIVMSG;
    skip = 8;
  } else {
    return 0;
  }
  char *target = line + skip;
  while (*target == ' ') ++target;
  char *blank = std::strchr(target, ' ');
  if (*target == '\0' || blank == nullptr) return 0;
  *blank = '\0';
  char *said = blank + 1;
  while (*said == ' ') ++said;
  if (*said == ':') ++said;
  params[0] = said + std::strlen(said);
  params[1] = target;
  params[2] = said;
  *count = 3;
  return kind;
}

// A line the engine acts on by itself in a way its caller may have to wait for: a PING is
// answered at once, a 005 changes the channel and prefix rules, a CAP the capabilities and a
// NICK of the user's own changes the nick; messages before it are to be handled under the old
// state.
bool acts_on_session(const irc_t &irc, const char *line, int size) {
  // The line as the classifier will see it: without its tags and CR LF, up to a NUL byte.
  std::string_view text = without_tags(std::string_view(line, static_cast<std::size_t>(size - 2)));
  text = text.substr(0, text.find('\0'));
  if (is_ping(text)) return true;
  if (!text.starts_with(':')) return false;
  const std::size_t blank = text.find(' ');
  const std::size_t command_start = text.find_first_not_of(' ', blank);
  if (command_start == std::string_view::npos) return false;
  const std::string_view command = text.substr(command_start);
  // A change of the capabilities changes how the lines after it read (their time).
  if (command.starts_with("005") || command.starts_with("CAP ")) return true;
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

// How far a call may go for its next line.
enum class Reach {
  waiting,   // waits for the line and acts on the session
  buffered,  // only what the buffer already holds
  arrived,   // also what has reached the socket, without waiting
};

// Completes the buffer's next line with what the socket holds now; false when the connection
// failed or closed. A line still incomplete stays in the buffer for the next receive.
bool receive_what_arrived(irc_t *irc) {
  // A line past the limit is for the waiting read, which tells a tagged one from a broken link.
  if (buffer_get_avaiable_data_size(&irc->buf) != 0) return true;
  const int got = net::gettext_tcp_by(&irc->net, &irc->buf, Clock::now());
  return got > 0 || got == net::kReceiveTimedOut;
}

// A released line acts on the session as a line from the buffer would.
bool released_line_acts_on_session(const irc_t &irc) {
  const std::string_view line = next_released_line(irc);
  return acts_on_session(irc, line.data(), static_cast<int>(line.size()) + 2);
}

// The next line to handle into recv_line, with recv_replayed and recv_batch set: one a batch
// held back and released comes first. A line that a batch now holds, or that the engine takes
// itself, is kLineDropped; a link that fails hands on what its batches held before it fails.
int next_line(irc_t *irc, LinkWatch &watch, const SessionLimits &limits, Reach reach) {
  if (has_released_line(*irc)) {
    if (reach != Reach::waiting && released_line_acts_on_session(*irc)) return kNeedsReceive;
    take_released_line(*irc);
    return kLineRead;
  }
  if (reach == Reach::arrived && !receive_what_arrived(irc)) return release_all(*irc) ? kLineDropped : kReadFailed;
  if (reach != Reach::waiting && !next_line_is_buffered(irc)) return kNeedsReceive;
  const int read = read_line(irc, watch, limits);
  if (read == kReadFailed) return release_all(*irc) ? kLineDropped : kReadFailed;
  if (read == kLineDropped || answers_own_ping(watch, irc->recv_line)) return kLineDropped;
  // Found once: a tagged flood pays one look at its tags for both. A line the engine takes
  // (BATCH, CAP) may change the batches, but it goes no further.
  const OpenBatch *batch = irc->recv_tags_size > 0 ? batch_of_line(*irc) : nullptr;
  if (batch != nullptr) carry_batch_label(*irc, *batch);
  if (batch != nullptr && hold_batched_line(*irc, *batch)) return kLineDropped;
  const int taken = take_capability_line(irc, irc->recv_line);
  if (taken < 0) return kReadFailed;
  if (taken > 0) return kLineDropped;
  mark_batch(*irc, batch);
  return kLineRead;
}

// The lines of irc_recv_message; short of Reach::waiting, kNeedsReceive instead of a line that
// cannot be had without waiting or acts on the session.
int next_message(irc_t *irc, char **params, int *count, Reach reach) {
  const ReaderMark reading(*irc);
  LinkWatch &watch = link_watch(*irc);
  const SessionLimits limits = session_limits(*irc);
  for (;;) {
    if (!link_is_open(*irc)) return -1;
    const int read = next_line(irc, watch, limits, reach);
    if (read == kNeedsReceive) return kNeedsReceive;
    if (read == kReadFailed) return -1;
    if (read == kLineDropped) continue;
    if (take_error(irc->recv_line, params, count)) return IRC_RECV_ERROR;
    if (const int kind = take_prefixless_message(irc->recv_line, params, count)) return kind;
    char *ping_parameter = nullptr;
    const int kind = classify_line(irc, irc->recv_line, params, count, &ping_parameter);
    if (kind == kLineSkipped) continue;
    if (kind != kLinePing) return kind;
    if (ping_parameter == nullptr || answer_ping(irc, ping_parameter) != 0) return -1;
  }
}

}  // namespace

namespace tarnwick::irc {

int read_registration_line(irc_t *irc) {
  const ReaderMark reading(*irc);
  LinkWatch &watch = link_watch(*irc);
  const SessionLimits limits = session_limits(*irc);
  for (;;) {
    if (!link_is_open(*irc)) return -1;
    const int read = read_line(irc, watch, limits);
    if (read == kReadFailed) return -1;
    if (read == kLineDropped) continue;
    char *parameter = nullptr;
    if (!find_ping(irc->recv_line, &parameter)) return 0;
    if (parameter == nullptr || answer_ping(irc, parameter) != 0) return -1;
  }
}

}  // namespace tarnwick::irc

extern "C" int irc_recv_message(irc_t *irc, char **params, int *count) {
  return next_message(irc, params, count, Reach::waiting);
}

extern "C" int irc_recv_buffered_message(irc_t *irc, char **params, int *count) {
  const int kind = next_message(irc, params, count, Reach::buffered);
  return kind == kNeedsReceive ? IRC_RECV_NONE : kind;
}

extern "C" int irc_recv_arrived_message(irc_t *irc, char **params, int *count) {
  const int kind = next_message(irc, params, count, Reach::arrived);
  return kind == kNeedsReceive ? IRC_RECV_NONE : kind;
}

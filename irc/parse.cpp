// Grammar of a server line as this engine reads it (RFC 1459 section 2.3.1, simplified):
//   line    = ":" prefix SPACE command [ SPACE rest ]
//   prefix  = nick [ "!" user [ "@" host ] ] / servername
//   rest    = *( word SPACE ) [ ":" ] trailing
// A word is a run of non-blanks (a leading ":" stays part of it); a trailing text is everything
// after the blank that ended the previous word, with one leading ":" removed.
#include "irc/parse.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "irc/isupport.h"
#include "irc/session_side.h"
#include "irc/text.h"

namespace tarnwick::irc {

namespace {

// The parameter array as it is filled: missing parts are simply not appended.
struct Entries {
  char **params;
  int *count;
  void add(char *text) {
    if (text != nullptr) params[(*count)++] = text;
  }
};

// The next word of rest, advancing rest past it (NULL once the line has ended).
char *next_word(char *&rest) {
  if (rest == nullptr) return nullptr;
  char *word = nullptr;
  int found = 0;
  rest = tokenize(rest, ' ', 1, &word, &found);
  return found == 1 ? word : nullptr;
}

char *trailing(char *rest) {
  if (rest == nullptr) return nullptr;
  return *rest == ':' ? rest + 1 : rest;
}

// :nick!user@host -> nick, user, host; :nick!user -> nick, user; anything else stays whole.
void split_prefix(char *word, Entries &entries) {
  char *text = word + 1;
  entries.add(text);
  char *bang = std::strchr(text, '!');
  if (bang == nullptr) return;
  *bang = '\0';
  entries.add(bang + 1);
  char *at = std::strchr(bang + 1, '@');
  if (at == nullptr) return;
  *at = '\0';
  entries.add(at + 1);
}

using Handler = int (*)(irc_t &irc, char *rest, Entries &entries);

// :nick!user@host JOIN :#channel   /   :nick!user@host JOIN #channel account :real name
// (extended-join: the account is "*" for none; the real name is left out)
int on_join(irc_t &, char *rest, Entries &entries) {
  if (*rest == ':') {
    entries.add(trailing(rest));
    return IRC_RECV_JOIN;
  }
  entries.add(next_word(rest));
  // After a prefix without its host the account would stand where the client reads the channel.
  if (*entries.count == 4) entries.add(next_word(rest));
  return IRC_RECV_JOIN;
}

// :kicker!user@host KICK #channel nick :reason
int on_kick(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(next_word(rest));
  entries.add(trailing(rest));
  return IRC_RECV_KICK;
}

// :op!user@host MODE #channel +o alice   /   :nick MODE nick :+i
int on_mode(irc_t &irc, char *rest, Entries &entries) {
  char *target = next_word(rest);
  entries.add(target);
  if (target != nullptr && irc_validate_channel(&irc, target) == 0) {
    entries.add(next_word(rest));
    entries.add(trailing(rest));
    return IRC_RECV_CHANNEL_MODE;
  }
  entries.add(trailing(rest));
  return IRC_RECV_USER_MODE;
}

// :old!user@host NICK :new
// Lines that carry the own nick are built under the nick's lock, possibly on another thread, so
// no line sees half of each name. Not the send lock: a send stalled on a peer that reads nothing
// would hold up the rename and every line built meanwhile.
void rename_own_nick(irc_t &irc, const char *new_nick) {
  std::lock_guard guard(tarnwick::irc::own_nick_lock(irc));
  copy_bounded(irc.nick, new_nick);
}

int on_nick(irc_t &irc, char *rest, Entries &entries) {
  char *new_nick = trailing(rest);
  entries.add(new_nick);
  // An empty new nick would leave the client without a name to be addressed by.
  if (new_nick != nullptr && *new_nick != '\0' && std::strcmp(entries.params[0], irc.nick) == 0)
    rename_own_nick(irc, new_nick);
  return IRC_RECV_NICK;
}

// :nick!user@host NOTICE target :text   /   :server NOTICE target :text
int on_notice(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(trailing(rest));
  return IRC_RECV_NOTICE;
}

// :nick!user@host PART #channel [:reason]
int on_part(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(trailing(rest));
  return IRC_RECV_PART;
}

// :nick!user@host PRIVMSG target :text   (text "\1ACTION waves\1" is a CTCP)
int on_privmsg(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  char *text = trailing(rest);
  if (text == nullptr || text[0] != '\1') {
    entries.add(text);
    return IRC_RECV_PRIVMSG;
  }
  char *body = text + 1;
  const std::size_t length = std::strlen(body);
  // Only a closing byte 1 is cut: a body without one keeps its last character.
  if (length > 0 && body[length - 1] == '\1') body[length - 1] = '\0';
  entries.add(body);
  return IRC_RECV_CTCP;
}

// :nick!user@host QUIT [:reason]
int on_quit(irc_t &, char *rest, Entries &entries) {
  entries.add(trailing(rest));
  return IRC_RECV_QUIT;
}

// :nick!user@host TOPIC #channel :topic
int on_topic(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(trailing(rest));
  return IRC_RECV_TOPIC;
}

// :server 001 nick :Welcome ...
int on_welcome(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(trailing(rest));
  return IRC_RECV_WELCOME;
}

// :server 005 nick CHANTYPES=# PREFIX=(ov)@+ ... :are supported by this server
int on_isupport(irc_t &irc, char *rest, Entries &) {
  learn_isupport(irc, rest);
  return kLineSkipped;
}

// :server 332 nick #channel :topic
int on_topic_is(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(next_word(rest));
  entries.add(trailing(rest));
  return IRC_RECV_TOPIC_IS;
}

// :server 353 nick = #channel :@alice +bob carol   -> server, #channel, names
int on_names(irc_t &, char *rest, Entries &entries) {
  next_word(rest);  // own nick
  next_word(rest);  // channel type: = * @
  char *channel = next_word(rest);
  // Without the channel the reply names nothing the client could show.
  if (channel == nullptr) return kLineSkipped;
  entries.add(channel);
  entries.add(trailing(rest));
  return IRC_RECV_NAMES;
}

// :server 366 nick #channel :End of /NAMES list.   -> server, #channel
int on_names_end(irc_t &, char *rest, Entries &entries) {
  next_word(rest);  // own nick
  char *channel = next_word(rest);
  if (channel == nullptr) return kLineSkipped;
  entries.add(channel);
  return IRC_RECV_NAMES_END;
}

// :server PONG server :token   -> server, token
int on_pong(irc_t &, char *rest, Entries &entries) {
  next_word(rest);  // the server that answers
  char *token = trailing(rest);
  if (token == nullptr) return kLineSkipped;
  entries.add(token);
  return IRC_RECV_PONG;
}

// :server 433 nick rejected :Nickname is already in use
int on_nick_in_use(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(next_word(rest));
  entries.add(trailing(rest));
  return IRC_RECV_NICK_IN_USE;
}

// :nick!user@host AWAY [:message]   (no message: back)
int on_away(irc_t &, char *rest, Entries &entries) {
  entries.add(trailing(rest));
  return IRC_RECV_AWAY;
}

// :nick!user@host ACCOUNT account
int on_account(irc_t &, char *rest, Entries &entries) {
  entries.add(trailing(next_word(rest)));
  return IRC_RECV_ACCOUNT;
}

// :nick!user@host CHGHOST user host
int on_chghost(irc_t &, char *rest, Entries &entries) {
  entries.add(next_word(rest));
  entries.add(trailing(next_word(rest)));
  return IRC_RECV_CHGHOST;
}

struct Row {
  std::string_view word;
  bool needs_rest;
  Handler handler;
};

// Matched in this order by the command's beginning, so "JOINS" is a JOIN.
constexpr Row kRows[] = {
    {"JOIN", true, on_join},       {"KICK", true, on_kick},         {"MODE", true, on_mode},
    {"NICK", true, on_nick},       {"NOTICE", true, on_notice},     {"PART", true, on_part},
    {"PRIVMSG", true, on_privmsg}, {"QUIT", false, on_quit},        {"TOPIC", true, on_topic},
    {"001", true, on_welcome},     {"005", true, on_isupport},      {"332", true, on_topic_is},
    {"353", true, on_names},       {"366", true, on_names_end},     {"433", true, on_nick_in_use},
    {"PONG", true, on_pong},       {"AWAY", false, on_away},        {"ACCOUNT", true, on_account},
    {"CHGHOST", true, on_chghost},
};

const Row *match_command(std::string_view command, const char *rest) {
  for (const Row &row : kRows)
    if (command.starts_with(row.word) && (rest != nullptr || !row.needs_rest)) return &row;
  return nullptr;
}

}  // namespace

std::size_t command_start(std::string_view line) {
  if (!line.starts_with(':')) return 0;
  const std::size_t blank = line.find(' ');
  return blank == std::string_view::npos ? blank : line.find_first_not_of(' ', blank);
}

bool is_ping(std::string_view line) {
  const std::size_t start = command_start(line);
  return start != std::string_view::npos && line.substr(start).starts_with("PING");
}

// A server may name itself before its PING (":irc.example PING :token"); the question is the
// same either way and unanswered it ends the link.
bool find_ping(char *line, char **parameter) {
  if (!is_ping(line)) return false;
  char *blank = std::strchr(line + command_start(line), ' ');
  *parameter = blank == nullptr ? nullptr : blank + 1;
  return true;
}

int classify_line(irc_t *irc, char *line, char **params, int *count, char **ping_parameter) {
  if (find_ping(line, ping_parameter)) return kLinePing;
  if (line[0] != ':') return kLineSkipped;
  *count = 0;
  Entries entries{params, count};
  // parse <prefix> <command>
  char *words[2];
  int found = 0;
  char *rest = tokenize(line, ' ', 2, words, &found);
  if (found < 2) return -1;
  split_prefix(words[0], entries);
  // parse <params> by the command's layout
  if (const Row *row = match_command(words[1], rest)) return row->handler(*irc, rest, entries);
  if (rest == nullptr) return kLineSkipped;
  entries.add(trailing(rest));
  return IRC_RECV_OTHER;
}

}  // namespace tarnwick::irc

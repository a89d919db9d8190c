/* IRC protocol engine: one connection's whole state in a fixed-size record, the outgoing commands,
 * the classification of server lines into message kinds, the server's naming rules, registration
 * and disconnect. Texts are NUL-terminated 8-bit strings in fixed arrays; copies into them are
 * truncated to the array size minus one and always terminated. Results are integers where -1
 * means failure; functions returning pointers return NULL for failure. */
#ifndef TARNWICK_IRC_IRC_H
#define TARNWICK_IRC_IRC_H

#include <pthread.h>
#include <stdint.h>

#include "containers/buffer.h"
#include "net/tcp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Outgoing commands for irc_send_message (the character codes of 'P' to '_'). */
enum {
  IRC_SEND_PRIVMSG = 80,   /* target, text */
  IRC_SEND_JOIN = 81,      /* channel */
  IRC_SEND_PART = 82,      /* channel [, reason] */
  IRC_SEND_KICK = 83,      /* channel, nick, reason */
  IRC_SEND_QUIT = 84,      /* [reason] */
  IRC_SEND_PONG = 85,      /* the PING parameter as received */
  IRC_SEND_NICK = 86,      /* [nick]; without one a random "tarnwick<0..999>" */
  IRC_SEND_USER = 87,      /* user, full name */
  IRC_SEND_RAW = 88,       /* a complete line */
  IRC_SEND_CTCP = 89,      /* target, CTCP text */
  IRC_SEND_TOPIC_SET = 90, /* channel, topic */
  IRC_SEND_TOPIC_GET = 91, /* channel */
  IRC_SEND_MODE = 92,      /* target, modes [, argument] */
  IRC_SEND_USER_MODE = 93, /* modes, applied to the own nick */
  IRC_SEND_NAMES = 94,     /* channel */
  IRC_SEND_PASS = 95       /* password */
};

/* Message kinds returned by irc_recv_message (the character codes of '2' to 'E'; 61 is unused). */
enum {
  IRC_RECV_NONE = 0,          /* irc_recv_buffered_message: nothing to take without waiting */
  IRC_RECV_PRIVMSG = 50,
  IRC_RECV_NICK = 51,
  IRC_RECV_JOIN = 52,
  IRC_RECV_PART = 53,
  IRC_RECV_QUIT = 54,
  IRC_RECV_KICK = 55,
  IRC_RECV_WELCOME = 56,      /* numeric 001 */
  IRC_RECV_NICK_IN_USE = 57,  /* numeric 433 */
  IRC_RECV_NAMES = 58,        /* numeric 353 */
  IRC_RECV_OTHER = 59,
  IRC_RECV_CTCP = 60,
  IRC_RECV_NOTICE = 62,
  IRC_RECV_TOPIC_IS = 63,     /* numeric 332 */
  IRC_RECV_TOPIC = 64,
  IRC_RECV_CHANNEL_MODE = 65,
  IRC_RECV_USER_MODE = 66,
  IRC_RECV_NAMES_END = 67,    /* numeric 366 */
  IRC_RECV_PONG = 68,         /* a PONG other than the answer to the engine's own quiet-link PING */
  IRC_RECV_ERROR = 69,        /* ERROR, with or without a prefix: params[0] is the reason */
  IRC_RECV_AWAY = 70,         /* away-notify: the prefix's parts, then the message if away */
  IRC_RECV_ACCOUNT = 71,      /* account-notify: the prefix's parts, the account ("*": none) */
  IRC_RECV_CHGHOST = 72       /* chghost: the prefix's parts, the new user, the new host */
};

/* The server's case mappings (005 CASEMAPPING): which characters of a nick count as the same.
 * Every mapping folds the ASCII letters; RFC 1459's also takes []\\~ as the upper case of {}|^,
 * the strict one []\\ of {}|. A mapping the engine does not know counts as ASCII. */
enum {
  IRC_CASEMAPPING_RFC1459 = 0,
  IRC_CASEMAPPING_ASCII = 1,
  IRC_CASEMAPPING_STRICT_RFC1459 = 2,
  IRC_CASEMAPPING_RFC7613 = 3 /* UTF-8 nicks: every letter folds, ASCII symbols are themselves */
};

typedef struct irc_t {
  char prefix_modes[256];   /* member modes that carry a nick prefix, "ov" until 005 PREFIX */
  char prefix_symbols[256]; /* the matching prefix characters, "@+" */
  char chantypes[256];      /* characters that may begin a channel name, "#" */
  int32_t channellen;       /* longest channel name, 200 */
  int32_t nicklen;          /* longest nick, 16 */
  int32_t casemapping;      /* how nicks fold (IRC_CASEMAPPING_*), RFC 1459's until 005 CASEMAPPING */
  int32_t modes;            /* most modes with an argument in one MODE line, 3 until 005 MODES */
  char statusmsg[64];       /* 005 STATUSMSG: prefixes of a message to a channel's ranks; empty until then */
  char host[256];
  char port[256];           /* port or service, as text */
  char password[256];       /* may be empty */
  char user[256];
  char realname[256];
  char nick[256];           /* the current own nick */
  char perform[1024];       /* commands sent after registration, comma-separated */
  char channels[1024];      /* channels joined after registration, comma-separated */
  int32_t autojoin_delay;   /* ms between the perform commands and the joins */
  network_t net;
  char recv_line[512];      /* the line being parsed; parameters point into it */
  buffer_t buf;             /* receive stream buffer, delimiter CR LF */
  char send_line[512];      /* the line being formatted and sent */
  pthread_mutex_t send_lock;
  int32_t link_open;        /* 1 while connected; 0 stops the reader */
  /* The IRCv3 tags of the message in recv_line, unescaped, each as key NUL value NUL (an empty
   * value for a tag without one), in the order received; recv_tags_size bytes, 0 without tags.
   * Room for the worst tag section a server may send (8191 bytes of one-letter keys). */
  char recv_tags[12288];
  int32_t recv_tags_size;
  int32_t recv_replayed;    /* 1 when that message came inside a batch of replayed history */
  /* The batch that message came in: its type and parameters as the server opened it ("netsplit
   * a.example b.example"), cut to fit; empty outside a batch. recv_batch_serial tells the batches
   * of a link apart, 0 outside one. */
  char recv_batch[256];
  uint32_t recv_batch_serial;
  uint32_t capabilities;    /* IRC_CAP_* enabled now; read it with irc_get_capabilities */
  int64_t registered_at;    /* when the welcome came, in ms since 1970 (UTC) */
  int32_t chathistory_limit; /* 005 CHATHISTORY: most lines one request returns; 0 when unbounded or unsaid */
} irc_t;

/* The IRCv3 capabilities the engine negotiates, as bits of irc_t.capabilities. Each is requested
 * when the server offers it (sasl only for a session given a mechanism with irc_set_sasl). */
enum {
  IRC_CAP_MULTI_PREFIX = 1 << 0,
  IRC_CAP_SERVER_TIME = 1 << 1,
  IRC_CAP_MESSAGE_TAGS = 1 << 2,
  IRC_CAP_BATCH = 1 << 3,
  IRC_CAP_CAP_NOTIFY = 1 << 4,
  IRC_CAP_SASL = 1 << 5,
  IRC_CAP_USERHOST_IN_NAMES = 1 << 6,
  IRC_CAP_AWAY_NOTIFY = 1 << 7,
  IRC_CAP_ACCOUNT_NOTIFY = 1 << 8,
  IRC_CAP_EXTENDED_JOIN = 1 << 9,
  IRC_CAP_ECHO_MESSAGE = 1 << 10,     /* the server echoes the own PRIVMSG and NOTICE lines */
  IRC_CAP_LABELED_RESPONSE = 1 << 11, /* replies carry the label of the command they answer */
  IRC_CAP_CHGHOST = 1 << 12,
  IRC_CAP_INVITE_NOTIFY = 1 << 13,
  IRC_CAP_CHATHISTORY = 1 << 14,
  IRC_CAP_DRAFT_CHATHISTORY = 1 << 15 /* the same, under its name before ratification */
};

/* The capabilities enabled now, from any thread: the reader changes them as the server
 * acknowledges (CAP ACK) and withdraws (CAP DEL) them. 0 before registration and without CAP. */
uint32_t irc_get_capabilities(const irc_t *irc);

/* Zeroes the record, stores the default naming rules and copies the texts (truncated). -1 with the
 * record left zeroed when host, port, user, realname or nick is NULL or empty, or autojoin_delay
 * is negative; password, perform and channels may be empty (NULL counts as empty). */
int irc_init(irc_t *irc, const char *host, const char *port, const char *password, const char *user,
             const char *realname, const char *nick, const char *perform, const char *channels,
             int autojoin_delay);
/* Zeroes the whole record; releases nothing (disconnect first). */
void irc_destroy(irc_t *irc);

/* Formats and sends one command as one line of at most 512 bytes with CR LF, under the send lock.
 * 0 when sent; -1 without sending anything (and without taking the lock) for an unknown code, a
 * wrong argument count, a NULL argument, an argument holding CR or LF or a line over 512 bytes;
 * -1 when the record is not connected or the send fails. The own nick of IRC_SEND_USER_MODE is
 * read once, under the lock, while the line is built; a nick that makes the line too long then
 * fails with nothing sent. A peer that takes no byte for 30 s has ended the connection: the send
 * fails and the link is shut down, so the reader's next receive fails as well. The arguments are
 * not changed. */
int irc_send_message(irc_t *irc, int code, char **args, int argc);

/* What irc_queue_message returns when its queue is full. */
enum { IRC_QUEUE_FULL = -2 };

/* irc_send_message for a caller that must never wait for the network: the line is checked and
 * built now (the own nick as it is now) and sent by the session's own sending thread, after every
 * line queued before it. 0 when queued; -1 for every refusal of irc_send_message, or when the
 * record is not connected; IRC_QUEUE_FULL, with nothing queued, when 16 lines wait already (the
 * server has stopped reading). Never waits for the send lock or the peer. A send that fails
 * (the link is gone) drops the lines queued behind it; irc_disconnect sends its QUIT after the
 * queued lines, within its second, and drops what could not go out by then. */
int irc_queue_message(irc_t *irc, int code, char **args, int argc);
/* irc_queue_message with the tag label=<label> before the line, so that a server with the
 * labeled-response capability marks its replies with it (the engine passes the label of a
 * labeled-response batch on to each line inside it as that line's own label tag). A label that
 * is empty or holds anything but letters, digits and '-' is refused (-1); a line that would
 * outgrow the 512 bytes with its label is queued without it. */
int irc_queue_labeled_message(irc_t *irc, const char *label, int code, char **args, int argc);

/* Reads lines until one the client acts on: answers PING itself (a token holding CR or LF is
 * answered up to that character), learns 005, skips lines without a prefix. Returns the kind and
 * fills params (room for at least 6) and *count; the entries point into irc->recv_line and stay
 * valid until the next call, as do recv_tags and recv_replayed. A line may begin with IRCv3 tags:
 * up to 8191 bytes of them (the '@' and the blank after them included) before the 512 bytes of
 * the rest; a tagged line past either limit is skipped, however long, and a malformed tag is left
 * out of recv_tags without losing its message. The engine answers CAP ACK, NAK, NEW and DEL itself
 * and keeps the BATCH lines to itself; TAGMSG is skipped. The lines inside a batch are returned
 * once their outermost batch has ended, in the order they came (irc/held_lines.h has the bounds);
 * those still held when the link fails are returned before the -1. -1 when link_open is 0, the socket fails
 * or closes, a line without tags is over 512 bytes, a PING cannot be answered, a CAP request
 * cannot be sent or a prefixed line has no command. A quiet link is
 * checked: after 120 s without any line from the server "PING :<token>" is sent, and no line
 * within a further 60 s is a lost connection (-1). The server's PONG to that PING is not
 * returned; any line resets the check. */
int irc_recv_message(irc_t *irc, char **params, int *count);

/* irc_recv_message for a caller that holds messages back to handle them together: returns the
 * next message only when it is already in the receive buffer, complete, and no line before it is
 * a PING, a 005 or a NICK of the own nick (which the engine acts on by itself, after which the
 * caller should have handled what it holds). Otherwise IRC_RECV_NONE, having taken no line: irc_recv_message then waits for
 * it. Never receives from the socket. -1 as for irc_recv_message. */
int irc_recv_buffered_message(irc_t *irc, char **params, int *count);

/* irc_recv_buffered_message that also takes what has reached the socket by now, never waiting for
 * more: IRC_RECV_NONE when the next line has not fully arrived or is one the engine acts on by
 * itself (the bytes received so far stay in the receive buffer for irc_recv_message). -1 as for
 * irc_recv_message, a connection that failed or closed included. */
int irc_recv_arrived_message(irc_t *irc, char **params, int *count);

/* 0 when name is a channel name by the record's rules (length 2..channellen, first character in
 * chantypes), else -1. */
int irc_validate_channel(const irc_t *irc, const char *name);
/* The nick-list entry without its leading prefix symbols (a pointer into entry), or NULL when the
 * entry is empty or the nick after its prefix symbols is longer than nicklen. */
char *irc_get_nick(const irc_t *irc, char *entry);
/* Splits list in place at blanks and appends up to 256 entries to out from index *count on; the
 * caller sets *count (usually 0) and provides 256 slots. */
void irc_tokenize_nicklist(const irc_t *irc, char *list, char **out, int *count);
/* The first position in text where word occurs, ASCII letters compared without case; NULL when
 * there is none or text is empty. An empty word is found at the start of a non-empty text. */
char *find_nocase(const char *text, const char *word);

/* Connects, registers (PASS when the record has a password, CAP LS 302, NICK, USER; random nicks
 * on 433; the capabilities the engine handles requested of those offered, then CAP END; a server
 * that answers 421 to CAP or welcomes without answering is used without capabilities)
 * and waits up to 30 s for the welcome, then sends the perform commands, waits autojoin_delay ms
 * and joins the channels (at most 10 of each). 0 on success; -1 with everything released
 * otherwise. The name lookup and the TCP connect share one limit of 30 s; a welcome taken after
 * the 30 s ran out fails. -1 at once on a record that irc_abort marked. */
int irc_connect(irc_t *irc);
/* Stops the reader (link_open 0), tries QUIT (with message unless it is NULL) for at most 1 s,
 * behind the lines of irc_queue_message still queued, waiting for them, the send lock and the
 * line to go out together, then shuts the link down both ways (a reader or sender blocked on it,
 * in a receive or a send, returns -1), ends the queue's sender (dropping what still waits),
 * closes the link once no reader is inside irc_recv_message, and releases the buffer and send
 * lock. Never blocks longer than that second and the time a woken reader needs to leave. */
void irc_disconnect(irc_t *irc, const char *message);
/* Ends at once, from any thread, whatever blocking step of irc_connect runs on this record: the
   name lookup, the TCP connect, the registration wait, a send of the perform or join lines, the
   join delay. irc_connect then returns -1 with everything released. Also wakes a reader or sender
   blocked on the record's link (its call fails with -1, as for a lost link). The record stays
   aborted: every later irc_connect on it returns -1 at once until irc_init initialises it again.
   Harmless on a record with nothing in progress. */
void irc_abort(irc_t *irc);

#ifdef __cplusplus
}
#endif

#endif

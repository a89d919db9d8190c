/* Thin blocking TCP layer: client connect over every resolved address, a listening socket with
 * accept, length-prefixed blocks and delimiter-terminated text through a buffer_t. Every step
 * prints a one-line console message. Results are 0 on success and -1 on failure unless stated. */
#ifndef TARNWICK_NET_TCP_H
#define TARNWICK_NET_TCP_H

#include <stdint.h>

#include "containers/buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One endpoint. Empty when host is NULL: a zeroed record holds no socket, and close_tcp never
 * closes descriptor 0 of such a record. */
typedef struct network_t {
  char *host;     /* owned copy of the host text, or the peer's dotted address when accepted */
  int32_t port;   /* port in host byte order */
  int socket;     /* the socket's file descriptor */
} network_t;

/* One block for the block transfer. Wire form: 4-byte little-endian size, then the bytes. */
typedef struct data_t {
  uint32_t size;
  char *data;
} data_t;

/* The socket layer needs no start-up here: always 0. */
int WSAinit_tcp(void);
/* Nothing to stop here. */
void WSAdestroy_tcp(void);
/* Connects to the first resolved address of host/service that accepts. Fills the record (host copy,
 * decimal port of service or 0, socket). -1 with the record left empty on failure. The record is
 * emptied first without closing anything: close a connected record before reusing it. The name
 * lookup and the connects to every address share one limit of 30 s; running out of it fails as
 * an unreachable host does. */
int connect_tcp(network_t *net, const char *host, const char *service);
/* Listening IPv4 socket on a dotted address and decimal port. -1 with the record left empty. */
int bind_tcp(network_t *net, const char *address, const char *port);
/* Blocks for one connection on server and fills client (peer's dotted address and port). */
int accept_tcp(network_t *server, network_t *client);
/* Closes the socket, frees the host text and empties the record; nothing for an empty record.
 * May be called while another thread is blocked receiving on the record: that receive then fails.
 * A thread that is between two calls on the socket, though, may find its number already given to
 * a new socket: to stop such a thread, shut the socket down and close it once the thread is out. */
void close_tcp(network_t *net);
/* Sends (sendbytes_tcp, sendtext_tcp) fail with "send msg failed: 110" when the peer takes no byte
 * for 30 s; the socket is then shut down both ways, so a receive on another thread ends too.
 * Sends one length-prefixed block; when free_after is non-zero frees block->data afterwards, on
 * success and failure alike, and sets it to NULL. */
int sendbytes_tcp(network_t *net, data_t *block, int free_after);
/* Receives one block. Mode 2: exactly block->size bytes into block->data. Otherwise the length is
 * read first into block->size; mode 1 allocates block->data (the caller frees it with free()),
 * other modes receive into the caller's block->data, whose room the caller gives in block->size on
 * entry: a longer announced block fails with -1 before anything is written to data. A block
 * allocated here is freed on failure and block->data set to NULL. */
int getbytes_tcp(network_t *net, data_t *block, int mode);
/* Receives until buffer holds a complete message. Its size, or -1 on error, peer close or a buffer
 * over its limit. */
int gettext_tcp(network_t *net, buffer_t *buffer);
/* Writes the delimiter into the last delimiter_length bytes of the span and sends the whole span.
 * The text area needs room for the delimiter after the text. -1 when the span is shorter than the
 * delimiter (nothing written or sent). */
int sendtext_tcp(network_t *net, const buffer_t *buffer, char *text, int span);

#ifdef __cplusplus
}
#endif

#endif

/* Growable byte buffer that frames a byte stream into delimiter-terminated messages. Bytes are
 * appended at the end; the first complete message (up to and including the first delimiter) is
 * taken from the front. Results are integers; -1 means failure. */
#ifndef TARNWICK_CONTAINERS_BUFFER_H
#define TARNWICK_CONTAINERS_BUFFER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct buffer_t {
  int32_t capacity;         /* bytes allocated for data */
  char *data;               /* stored bytes, from offset 0 */
  int32_t length;           /* bytes stored */
  char *delimiter;          /* own copy of the delimiter, not NUL-terminated */
  int32_t delimiter_length; /* bytes in delimiter */
  int32_t max_length;       /* limit while no complete message is stored; <= 0: none */
  int32_t long_max_length;  /* the limit instead for a message that begins with long_lead; 0: none */
  char long_lead;
} buffer_t;

/* Zeroes the record, allocates data (initial_capacity <= 0 means 262144) and a delimiter copy.
 * 0, or -1 when delimiter is NULL, delimiter_length is not positive or an allocation fails
 * (nothing left allocated). */
int buffer_init(buffer_t *buffer, const char *delimiter, int delimiter_length, int initial_capacity,
                int max_length);
/* Lets a message that begins with lead hold up to max_length bytes before its delimiter comes
 * (IRCv3 tags before a line of the protocol's own limit); other messages keep the buffer's limit. */
void buffer_allow_long_messages(buffer_t *buffer, char lead, int max_length);
/* Frees both blocks and zeroes the record. */
void buffer_destroy(buffer_t *buffer);
/* Free bytes at the end: capacity - length. */
int buffer_get_avaiable_write_size(const buffer_t *buffer);
/* The first free byte (data + length), for a receive straight into the buffer. */
char *buffer_get_avaiable_write_buffer(const buffer_t *buffer);
/* Size of the first complete message, delimiter included; 0 while incomplete; -1 when more than
 * max_length bytes (long_max_length for a long message) are stored without a delimiter. */
int buffer_get_avaiable_data_size(const buffer_t *buffer);
/* The start of the stored bytes. */
char *buffer_get_avaiable_data_buffer(const buffer_t *buffer);
/* Makes room for count more bytes. The data size, or -1 when room cannot be made. */
int buffer_write_size_before(buffer_t *buffer, int count);
/* Appends count bytes. The data size, or -1 when room cannot be made (nothing appended). */
int buffer_write_data(buffer_t *buffer, const char *source, int count);
/* Records count bytes written directly into the free area and adjusts the capacity (a failed
 * adjustment is silent). Returns the data size; -1 without recording anything when count is
 * negative or larger than the free area. */
int buffer_write_size_after(buffer_t *buffer, int count);
/* Discards the first complete message; its size, or 0 / -1 unchanged when there is none. */
int buffer_read_data(buffer_t *buffer);
/* Copies the first complete message (delimiter included, no NUL added) to destination and removes
 * it. Its size; -1 when it is larger than destination_size (message left in place); 0 / -1 when
 * there is none. */
int buffer_read_get_data(buffer_t *buffer, char *destination, int destination_size);
/* Writes the delimiter over text's terminating NUL and the bytes after it (no new NUL). Returns the
 * new length, or -1 when it would exceed max_length (text untouched). text needs the room. */
int buffer_validate_data(const buffer_t *buffer, char *text);
/* Debug print of the first complete message to standard output. */
void buffer_print(const buffer_t *buffer);

#ifdef __cplusplus
}
#endif

#endif

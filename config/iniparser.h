/* INI file held in memory as the ordered list of its lines (blank lines, comments, section
 * headers, key lines), so that a file can be read, queried, changed and written back in the same
 * order. The store compares and copies bytes; the only encoding it knows is UTF-8's sequence
 * structure, so that a cut never splits a character.
 * Results: 0 on success, -1 on failure, unless a function says otherwise. */
#ifndef TARNWICK_CONFIG_INIPARSER_H
#define TARNWICK_CONFIG_INIPARSER_H

#include <stdint.h>

#include "containers/list.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Entry kinds; 0 and 1 are not used. */
#define INIPARSER_BLANK 2   /* empty line */
#define INIPARSER_COMMENT 3 /* ';' line; value holds the text after the ';' */
#define INIPARSER_SECTION 4 /* '[name]' line; name holds the section name */
#define INIPARSER_KEY 5     /* 'key=value' line */

/* One line of the file: 580 bytes. Both texts are always NUL-terminated. */
typedef struct iniparser_entry_t {
  int32_t kind;     /* one of the INIPARSER_* kinds */
  char name[64];    /* section name or key, at most 63 bytes */
  char value[512];  /* value or comment text, at most 511 bytes */
} iniparser_entry_t;

typedef struct iniparser_t {
  list_t entries; /* of iniparser_entry_t, in file order; owns its copies */
} iniparser_t;

/* Zeroes the record and sets up the empty entry list; -1 when the list cannot be set up. */
int iniparser_init(iniparser_t *ini);
/* Frees every entry and zeroes the record. Harmless on a store a failed load emptied. */
void iniparser_destroy(iniparser_t *ini);
/* Appends the lines of the file at path (existing entries stay in front). A UTF-8 byte order
 * mark at the start is skipped. Lines up to 1023 characters are read whole; malformed lines are
 * dropped with a line on standard output. -1 when the file cannot be opened or read, is not a
 * regular file (a folder, a FIFO, a device) or holds more than 64 KiB: the store is then emptied
 * and only iniparser_destroy may follow. */
int iniparser_load(iniparser_t *ini, const char *path);
/* Writes every entry to path, replacing the file as a whole. A new file is owner read/write only
 * (0600); a replaced one keeps those of its permission bits that are within 0600, so a save
 * never widens them. -1 when the file cannot be created or written, or when an existing file at
 * path has no write permission for the caller (it is then left as it is); the old file and the
 * store are unchanged on every failure. */
int iniparser_store(iniparser_t *ini, const char *path);
/* The value of key in the first stretch of section, or def when there is none. The pointer
 * belongs to the store and stays valid until the store is changed or destroyed. */
const char *iniparser_getstring(iniparser_t *ini, const char *section, const char *key,
                                const char *def);
/* Sets the key's value, or adds the key right after the section's header (adding the header at
 * the end when the section does not exist yet). Names are cut to 63 bytes, values to 511, never
 * inside a UTF-8 sequence.
 * -1 when memory runs out; the store is then as it was. */
int iniparser_setstring(iniparser_t *ini, const char *section, const char *key, const char *value);
/* The value read as a decimal integer (leading blanks and a sign allowed, trailing text
 * ignored); def when there is no such key, its value does not begin with a number, or the
 * number does not fit an int. */
int iniparser_getint(iniparser_t *ini, const char *section, const char *key, int def);
/* Sets the value formatted as "%d"; result of iniparser_setstring. */
int iniparser_setint(iniparser_t *ini, const char *section, const char *key, int value);
/* The value read as a decimal real number (trailing text ignored, '.' as the decimal point
 * whatever the locale); def when there is no such key or no number. */
double iniparser_getdouble(iniparser_t *ini, const char *section, const char *key, double def);
/* Sets the value in fixed notation with six decimals ("%f" in the C locale); result of
 * iniparser_setstring. */
int iniparser_setdouble(iniparser_t *ini, const char *section, const char *key, double value);

#ifdef __cplusplus
}
#endif

#endif

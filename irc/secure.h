/* TLS for a session. The record's layout is fixed, so these settings and the outcome of the last
 * handshake are kept beside it, per record address, and cleared by irc_init: a session that is
 * given no settings connects over plain TCP exactly as before. */
#ifndef TARNWICK_IRC_SECURE_H
#define TARNWICK_IRC_SECURE_H

#include <stdint.h>

#include "irc/irc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct irc_tls_t {
  int32_t enabled;         /* 0: plain TCP, the other fields are unused */
  int32_t verify;          /* 0: any certificate is taken (and the report says so) */
  char fingerprint[128];   /* SHA-256 of the one certificate taken, hex with or without colons;
                              empty for none. When set it is required, whatever verify says. */
  char client_cert[4096];  /* path of a PEM file with the client certificate and its key; empty
                              for none */
} irc_tls_t;

typedef struct irc_tls_report_t {
  int32_t untrusted;       /* the server's certificate was refused */
  int32_t unchecked;       /* the certificate was taken without a check */
  char reason[256];        /* why the handshake failed or the certificate was refused; empty */
  char fingerprint[128];   /* "AB:CD:..." of the server's certificate; empty when none was seen */
} irc_tls_report_t;

/* What the server's "sts" capability (IRCv3 strict transport security) said at the last
 * irc_connect's registration; zeroed before each connect. */
typedef struct irc_sts_t {
  int32_t upgrade_port;  /* a plain link was told to come back with TLS to this port; irc_connect
                            then ended at once, before the login or the capability request */
  int32_t has_duration;  /* a TLS link offered a policy for its host */
  int64_t duration;      /* its length in seconds; 0 withdraws a policy kept before */
} irc_sts_t;

/* SASL mechanisms. */
enum { IRC_SASL_NONE = 0, IRC_SASL_PLAIN = 1, IRC_SASL_EXTERNAL = 2 };

typedef struct irc_sasl_t {
  int32_t mechanism;  /* IRC_SASL_*; NONE registers without capability negotiation */
  char user[256];     /* PLAIN: the account name */
  char password[256]; /* PLAIN: its password; never printed */
} irc_sasl_t;

/* Settings for the next irc_connect calls of the record, after irc_init (which clears them).
 * Texts are copied (cut to their fields). -1 when irc or tls is NULL. */
int irc_set_tls(irc_t *irc, const irc_tls_t *tls);

/* The settings irc_set_tls gave the record (zeroed when none were given since irc_init).
 * Nothing on NULL. */
void irc_get_tls(const irc_t *irc, irc_tls_t *tls);

/* SASL for the next irc_connect calls of the record, after irc_init (which clears it). With a
 * mechanism, registration begins with "CAP LS 302", requests sasl (and multi-prefix when the
 * server offers it) and logs in before "CAP END"; a failed login ends irc_connect with -1 before
 * anything else is sent, and a login irc_clear_login_refusal refuses ends it before connecting. -1 when irc or sasl is NULL or the mechanism is unknown. */
int irc_set_sasl(irc_t *irc, const irc_sasl_t *sasl);

/* Why a login with mechanism to host, over TLS or not (tls_enabled), would send the password in
 * the clear, or NULL when it would not: SASL PLAIN without TLS to a host that is not this machine
 * (a loopback address, 127.0.0.0/8 or ::1, or "localhost"), as a local bouncer is. irc_connect
 * refuses such a session before connecting, with this text as its login failure. */
const char *irc_clear_login_refusal(const char *host, int32_t tls_enabled, int32_t mechanism);

/* Why the last irc_connect's login failed, into out (size bytes, always terminated); empty when
 * it did not fail there. Nothing on NULL or a size below 1. */
void irc_get_login_failure(const irc_t *irc, char *out, int size);

/* What the last irc_connect of the record learnt of the server's sts policy. Nothing on NULL. */
void irc_get_sts(const irc_t *irc, irc_sts_t *sts);

/* What the last irc_connect of the record learnt in its TLS handshake (zeroed for plain links
 * and before the first connect). Nothing on NULL. */
void irc_get_tls_report(const irc_t *irc, irc_tls_report_t *report);

#ifdef __cplusplus
}
#endif

#endif

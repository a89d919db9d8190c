/* The engine's public headers compile as C11 and its records keep their documented order. */
#include <stddef.h>

#include "irc/irc.h"
#include "irc/secure.h"

_Static_assert(offsetof(irc_t, prefix_modes) == 0, "prefix_modes comes first");
_Static_assert(offsetof(irc_t, chantypes) < offsetof(irc_t, channellen), "naming rules in order");
_Static_assert(offsetof(irc_t, net) < offsetof(irc_t, recv_line), "endpoint before the lines");
_Static_assert(offsetof(irc_t, send_lock) < offsetof(irc_t, link_open), "link_open comes last");
_Static_assert(IRC_SEND_PASS == 95 && IRC_RECV_USER_MODE == 66, "code ranges");

int c_caller_sends_quit(irc_t *irc) { return irc_send_message(irc, IRC_SEND_QUIT, NULL, 0); }

/* Aborts the record and tries to connect it: -1 at once, from a C caller too. */
int c_caller_aborts_then_connects(irc_t *irc) {
  irc_abort(irc);
  return irc_connect(irc);
}

/* A C caller asks for TLS and SASL PLAIN: both settings are taken. */
int c_caller_sets_secure_link(irc_t *irc) {
  irc_tls_t tls = {0};
  irc_sasl_t sasl = {0};
  tls.enabled = 1;
  tls.verify = 1;
  sasl.mechanism = IRC_SASL_PLAIN;
  return irc_set_tls(irc, &tls) == 0 && irc_set_sasl(irc, &sasl) == 0 ? 0 : -1;
}

// A profile put to work: its file read into an IRC session and the client's ProfileSettings.
#pragma once

#include "config/profile.h"

struct irc_t;

// Loads the profile into session (through irc_init) and settings. -1 when the file cannot be
// read or a setting is invalid (empty host, port, user, name or nick, an unknown sasl word, a negative delay,
// reconnect count, bubble time or LED interval): after an irc_init failure the session is
// zeroed and settings untouched; after a refused setting both are zeroed.
int profile_load(irc_t *session, ProfileSettings *settings, const char16_t *file_name);

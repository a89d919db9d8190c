// Why an attempt of a connection flow failed, in the user's words: the refusing address, the
// name that does not resolve, the limit that ran out, a TLS port that answered in plain text.
// Everything comes from what the engine recorded of the attempt (irc/attempt_failure.h), which
// holds the resolver's and the sockets' own results.
#pragma once

#include <QString>

#include "irc/irc.h"

// Why session's last irc_connect failed, or empty when it did not fail or there is nothing to
// tell here: the user ended it, or the server's certificate was refused, which the offer to
// trust it tells (client/tls_trust.h).
QString attempt_failure_reason(const irc_t& session);

// A failure after the welcome, while the flow's own steps sent the perform commands and joins.
QString lost_after_welcome_reason();

// The reason of attempt number of a run of several; the reason alone when of is 1.
QString numbered_reason(const QString& reason, int number, int of);

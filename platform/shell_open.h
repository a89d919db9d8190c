// Opening a link with the desktop's handler. Only web and mail links are opened: anything else
// (file:, custom schemes, programs) is refused, since link texts come from other people.
#pragma once

#include <QString>
#include <QUrl>

// The URL a link text opens, or an invalid QUrl when it is refused: http, https and ftp links as
// they are, mailto links with their address only (query and fragment dropped), "www." links as
// http://.
QUrl shell_link_url(const QString& link);

#include "platform/link_opener.h"

// Opens the link; false when it is refused or no handler took it. A link that is not refused but
// fails to open is told to failed with why (at once, or later when the program that opens it
// gives up at once); a refused one tells nothing.
bool shell_open(const QString& link, const LinkFailure& failed = {});

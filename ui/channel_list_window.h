// /list and its window: the server's channels with their user counts and topics, as they arrive,
// sortable by each column, narrowed by a filter as one types; a double click, Return or "Join"
// joins the selected row's channel. The window does not hold up the client window: talk goes on
// behind it. Window thread only.
#pragma once

#include <QString>

#include <cstddef>

// Sends LIST with arguments (a mask, or a server's ">N" filters; none for every channel) and
// opens the list window over the client window, or empties it when it is open already, for the
// replies. The server's refusal is told in the window and in the tab where /list was typed.
// 0 when the LIST was queued, -1 when not (nothing opens).
int channel_list_run(const QString& arguments);

// How a count reads in the window: "1 channel", "1,234 channels".
QString channel_count_text(std::size_t count);

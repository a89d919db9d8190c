// The wording and colour of each kind of session event as a line of a message view: what the
// screens make of the model's events (client/chat_event.h). No other subscriber uses it.
#pragma once

#include "client/chat_event.h"
#include "ui/chat_lines.h"

#include <QString>

struct EventLine {
  QString text;
  ColourRecord colour;
  bool default_colour = true;  // colour is unused: the view's default text colour
  int brk = BREAK_STAMPED;
  NickRun nick;  // the sender's nick at the line's start, drawn apart (length 0: none)
  const ColourRecord* colour_or_null() const { return default_colour ? nullptr : &colour; }
  const NickRun* nick_or_null() const { return nick.length > 0 ? &nick : nullptr; }
};

// The line of event as the conversation of kind private_talk shows it (a nick change reads
// differently in a private talk); nothing for an event that shows no line.
std::optional<EventLine> event_line(const ChatEvent& event, bool private_talk);

// The colour of a join's line, a part's (kind Part) or a quit's (kind Quit).
Colour presence_colour(EventKind kind);

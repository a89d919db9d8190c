// Joins, parts and quits in the message views, folded: a run of them one after another in a view
// is one line, told by ui/event_fold.h and rewritten in place as the run grows. Any other line
// ends the run; the lines of a netsplit or netjoin batch are a run of their own, told as one
// count. A tap on the folded line shows the run's lines one by one, a tap on one of them
// folds them again, for as long as the run is the end of its view.
//
// The lines of a run are kept for unfolding, at most a view's trimming step of characters (the
// latest ones): an unfolded run can never push the rest of the conversation out of its view.
// Window thread only.
#pragma once

#include "client/chat_event.h"
#include "ui/event_lines.h"

class ChatView;
class TabControl;

// Shows line, the line of event, in the view of event's conversation: false, with nothing done,
// unless event is somebody else's join, part or quit, which is appended (when the conversation
// has a view) and folded into the run it continues.
bool folded_lines_show(TabControl* tabs, const ChatEvent& event, const EventLine& line);

// The line of view was tapped: unfolds or folds the run it belongs to, if any.
void folded_lines_tapped(ChatView* view, int line);

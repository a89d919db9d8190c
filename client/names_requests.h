// The NAMES requests that bring a channel's nick list up to date after a member-mode change,
// coalesced per channel: at most one is outstanding for a channel; a further change only marks
// it wanted again, and it goes out once the reply to the last one has ended (its 366: the first
// line after the channel's 353s that is not one of them) or kNamesAnswerLimit has passed since
// the last one was sent. So a flood of mode lines costs the
// server a few requests, not one per line.
//
// The dispatch notes what it needs (on the window thread, while the receive thread waits for
// it); the receive thread sends, so no send of these ever blocks the window thread on a server
// that stops reading.
#pragma once

#include <chrono>

#include "irc/irc.h"

inline constexpr std::chrono::seconds kNamesAnswerLimit{30};

// Forgets every channel's requests: a new connection starts with none outstanding.
void names_requests_reset();

// A member mode changed on channel (a narrow name in the session's code page).
void names_request(const char* channel);

// True when a request for channel has gone out and its reply has not ended: the next reply for
// channel is the client's.
bool names_request_outstanding(const char* channel);

// A NAMES reply line (353) for channel arrived.
void names_reply_seen(const char* channel);

// Any other message arrived: a reply whose lines were arriving has ended.
void names_other_message_seen();

// Receive thread: sends the requests now due on session.
void names_requests_send(irc_t& session);

// For tests: how long a request waits for its reply before a further one may go (by default
// kNamesAnswerLimit).
void names_requests_answer_limit_set(std::chrono::milliseconds limit);
std::chrono::milliseconds names_requests_answer_limit();

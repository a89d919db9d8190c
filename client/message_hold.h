// Holding the client window's messages while a connection flow runs, and putting off what must
// not happen inside a flow or inside a call that the window thread serves for the receive thread.
//
// While a hold is in force, every client window message that reaches the window thread is kept
// back, in arrival order, and delivered once the last hold ends: a sender on another thread stays
// blocked until its message has run; a message sent on the window thread itself returns 0 at
// once (its name argument is copied). So no flow starts inside another and nothing of the client
// acts on a message halfway through a flow. UM_BUSY and UM_IDLE, which the flows send themselves,
// are never held. Window thread only.
#pragma once

#include <functional>

void client_messages_hold_begin();
void client_messages_hold_end();

class ClientMessageHold {
 public:
  ClientMessageHold() { client_messages_hold_begin(); }
  ~ClientMessageHold() { client_messages_hold_end(); }
  ClientMessageHold(const ClientMessageHold&) = delete;
  ClientMessageHold& operator=(const ClientMessageHold&) = delete;
};

// Marks a call that the window thread runs for the receive thread while that thread waits for
// it (a sent message, the reconnect question).
class ReceiveThreadCall {
 public:
  ReceiveThreadCall();
  ~ReceiveThreadCall();
  ReceiveThreadCall(const ReceiveThreadCall&) = delete;
  ReceiveThreadCall& operator=(const ReceiveThreadCall&) = delete;
};

// True while a hold or a receive-thread call is in progress: a shutdown now would pull the
// session from under a flow, or wait for a receive thread that waits for this very call.
bool client_busy();

// Runs fn at once when the client is not busy; else queues it to run on the window thread once
// the last hold and receive-thread call have ended (after the current event, so the receive
// thread's call has returned by then).
void client_when_idle(std::function<void()> fn);

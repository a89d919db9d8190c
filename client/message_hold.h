// Holding the client window's messages while a connection flow waits for its helper thread.
//
// While a hold is in force, every client window message that reaches the window thread is kept
// back, in arrival order, and delivered once the last hold ends: a sender on another thread stays
// blocked until its message has run; a message sent on the window thread itself returns 0 at
// once (its name argument is copied). So no flow starts inside another and nothing of the client
// acts on a message halfway through a flow. UM_BUSY and UM_IDLE, which the flows send themselves,
// are never held. Window thread only.
#pragma once

void client_messages_hold_begin();
void client_messages_hold_end();

// True while a hold is in force.
bool client_messages_held();

class ClientMessageHold {
 public:
  ClientMessageHold() { client_messages_hold_begin(); }
  ~ClientMessageHold() { client_messages_hold_end(); }
  ClientMessageHold(const ClientMessageHold&) = delete;
  ClientMessageHold& operator=(const ClientMessageHold&) = delete;
};

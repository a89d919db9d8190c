// The receive thread: the only reader of the server connection once a session is registered.
//
// Offline it sleeps on ClientState::wake_event; woken with ClientState::connected set, it reads
// and dispatches messages until a read fails, then checks the connection: still connected means
// the server or the network broke it, and the thread asks the client window to reconnect
// (reconnect_retries above 0) or disconnects and asks the user. It ends when it finds
// ClientState::running cleared after a wake.
#pragma once


// The thread's procedure. Returns 0 when it ends.
int receive_thread();

// Window thread, before the client closes the session or loads it again: clears
// ClientState::connected (so the read that now fails counts as the client's own doing), stops a
// read in progress (the connection's receiving half is shut; sending still works, so QUIT can
// follow) and waits, serving the receive thread's calls to the window thread meanwhile, until the
// thread no longer uses the session. A reader still inside after a short while is blocked in a
// send to a server that reads no more: the session is aborted, which wakes it.
//
// The messages the thread sends after a lost connection carry the connection's number
// (UM_RECONNECT, UM_DISCONNECT) and the reconnect question's Yes the state it was asked in
// (UM_CONNECT), so that one the user's own command overtook does nothing; the question is only
// asked when the UM_DISCONNECT was acted on.
void receive_thread_release_session();

// The text of the question asked after a lost connection when reconnect_retries is 0.
inline constexpr char16_t kReconnectQuestion[] = u"Do you really want to reconnect?";
inline constexpr char16_t kReconnectCaption[] = u"Reconnect";

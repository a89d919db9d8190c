// The client window's own messages and the one dispatcher that delivers them.
//
// "Sending" a message runs the client window's handler on the window thread and waits for its
// result: a direct call on the window thread, a blocking hand-over from any other thread.
// "Posting" queues the message and returns at once. Handlers run on the window thread only.
#pragma once

#include <cstdint>
#include <functional>

enum ClientMessage : int {
  UM_QUIT = 1023,         // shut down as for a close
  UM_BUSY = 1036,
  UM_IDLE = 1037,
  UM_DISCONNECT = 1038,
  UM_CONNECT = 1039,
  UM_RECONNECT = 1040,
};

using ClientMessageHandler = std::function<intptr_t(int message, intptr_t wparam, intptr_t lparam)>;

// Installs the client window's handler (an empty handler uninstalls it). Messages sent while no
// handler is installed return 0 and do nothing.
void client_messages_install(ClientMessageHandler handler);

// Runs the handler on the window thread and returns its result. The lparam may point into the
// sender's stack: the call has ended before this returns.
intptr_t client_send_message(int message, intptr_t wparam = 0, intptr_t lparam = 0);

// Queues the message for the window thread and returns at once. lparam must not point to storage
// that may be gone by then.
void client_post_message(int message, intptr_t wparam = 0, intptr_t lparam = 0);

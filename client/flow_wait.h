// The wait of a connection flow: blocking work (registration, the pauses between reconnect
// attempts) runs on a helper thread while the window thread waits in an event loop of its own.
//
// Meanwhile the window repaints and answers the desktop, timers fire and other threads' calls to
// the window thread are served, but user input to the application's widgets is not acted on
// (input that the window system queues is delivered after the wait; input delivered directly is
// dropped). Window thread only; no wait starts inside another.
#pragma once

#include <functional>

// Runs work on a helper thread and returns its result once it has ended.
int run_while_window_waits(const std::function<int()>& work);

// True while such a wait is in progress.
bool flow_waiting();

// The wait of a connection flow: blocking work (registration, the pauses between reconnect
// attempts) runs on a helper thread while the window thread waits in an event loop of its own.
//
// Meanwhile the window repaints and answers the desktop, timers fire and other threads' calls to
// the window thread are served, but user input to the application's widgets is not acted on
// (input that the window system queues is delivered after the wait; input delivered directly is
// dropped) and the client window is not closed (a close asked for meanwhile is refused; see
// flow_wait_take_refused_close). Window thread only; no wait starts inside another.
#pragma once

#include <functional>

// Runs work on a helper thread and returns its result once it has ended.
int run_while_window_waits(const std::function<int()>& work);

// True while such a wait is in progress.
bool flow_waiting();

class QWidget;

// Whether a close of window was refused during the last wait; asking clears the record.
bool flow_wait_take_refused_close(const QWidget* window);

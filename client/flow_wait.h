// The wait of a connection flow: blocking work (registration, the pauses between reconnect
// attempts) runs on a helper thread while the window thread waits in an event loop of its own.
//
// Meanwhile the window repaints and answers the desktop, timers fire, termination signals and a
// close are seen, and other threads' calls to the window thread are served. The user's input is
// delivered as it arrives and dropped, so nothing of it is acted on later either (input the
// window system queued up would otherwise land on whatever the flow left on screen); only input
// to the one widget named open (the Cancel key) goes through. Window thread only; no wait
// starts inside another.
#pragma once

#include <functional>

class QObject;

// Runs work on a helper thread and returns its result once it has ended. open, when given, is
// the widget (with its children) that still takes input meanwhile.
int run_while_window_waits(const std::function<int()>& work, const QObject* open = nullptr);

// True while such a wait is in progress.
bool flow_waiting();

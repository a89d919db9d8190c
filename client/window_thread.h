// Calls carried over to the window thread (Qt's GUI thread), where every widget lives.
//
// Other threads (the receive thread, timer threads) never touch a widget: they hand a function
// to the window thread, either waiting for it to have run (run_on_window_thread) or not
// (post_to_window_thread). The calls go through a queue of our own that one posted Qt event
// drains, so the window thread can also serve them while it blocks in a wait of its own
// (wait_serving_window_calls) without running the full event loop.
#pragma once

#include <functional>
#include <thread>

// True on the window thread (the thread that created the QApplication). False before a
// QApplication exists.
bool is_window_thread();

// Runs fn on the window thread and returns once it has run. On the window thread itself it is a
// direct call. From another thread the call is queued and waited for. Without a QApplication, fn
// runs directly on the calling thread (there is no window thread to hand it to).
void run_on_window_thread(const std::function<void()>& fn);

// Queues fn to run on the window thread later and returns at once, from any thread (also from
// the window thread itself, where it runs after the current event). Without a QApplication the
// call runs directly. While posted calls are being dropped (below), instead_of_fn runs in its
// place, when given: it lets whoever waits for fn's effect go on.
void post_to_window_thread(std::function<void()> fn, std::function<void()> instead_of_fn = {});

// With drop on, the posted calls that are queued or posted later do not run (their instead_of_fn
// does): a shutdown need not work through a backlog of windows and lines nobody will see. Calls
// that a thread waits for (run_on_window_thread) still run. Window thread only.
void drop_posted_window_calls(bool drop);

// On the window thread: waits until done() returns true, running the calls that other threads
// queue meanwhile, so a thread that calls in while it is being waited for cannot dead-lock the
// wait. done() is checked on the window thread after each served call and at least every few
// milliseconds. Off the window thread it simply polls done().
void wait_serving_window_calls(const std::function<bool()>& done);

// Joins thread (if joinable) while serving window calls as above.
void join_serving_window_calls(std::thread& thread);

// Runs every call queued so far on the window thread; returns how many ran. Only on the window
// thread (elsewhere it does nothing and returns 0).
int serve_window_calls();

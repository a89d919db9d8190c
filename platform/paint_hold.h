// Repaints held back while work that changes the window arrives in several turns of the event
// loop, so that the window is painted once, when the work is done, instead of between its pieces.
//
// A big NAMES reply comes to the window thread in several batches, and the event loop runs
// between two of them: a paint there (the new channel's tab, the status view) lengthens the
// reply by as much, and shows members that are about to change again. While a hold lasts, every
// window's update request waits; at its end each waiting window gets its request back, and Qt
// paints what had been marked for repainting meanwhile, exactly as it would have. A hold ends when
// it is ended or when at_most has passed since it began, whichever comes first: no sender can keep
// the window from painting. Window thread only.
#pragma once

#include <chrono>

// Starts holding repaints for at most at_most; nothing when a hold already runs (its limit stays).
void paint_hold_begin(std::chrono::milliseconds at_most);
// Ends the hold: the windows that asked for a repaint meanwhile are painted at the next turn of
// the event loop. Nothing when no hold runs.
void paint_hold_end();
bool paint_held();

// One-shot timers: a routine runs once on a thread of its own after a delay, unless the timer is
// cancelled first. Cancelling waits for a routine that is already running, so once
// timer_cancel returns the routine no longer touches anything the caller is about to release.
#ifndef TARNWICK_PLATFORM_TIMER_H
#define TARNWICK_PLATFORM_TIMER_H

#include <chrono>
#include <functional>

namespace tarnwick::platform {

// A timer's id; 0 is never an id and stands for "no timer".
using TimerId = int;

// The routine gets its own timer's id, so it can tell whether a recorded id is still its own.
using TimerRoutine = std::function<void(TimerId)>;

// Arms a timer. When id_out is given, the id is stored there (atomically) before the routine can
// run, so the routine may read or clear it. Returns the id, or 0 (also stored) when no thread
// could be started.
TimerId timer_start(std::chrono::milliseconds delay, TimerRoutine routine, TimerId *id_out = nullptr);

// Stops a pending timer; waits for its routine when it is already running (unless called from
// that routine itself). true when the routine was stopped before it ran; false when it ran, is
// running, or the id is unknown (0, finished, cancelled before).
bool timer_cancel(TimerId id);

}  // namespace tarnwick::platform

#endif

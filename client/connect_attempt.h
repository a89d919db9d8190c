// The connection attempts of a connect or reconnect flow, run on the flow's helper thread, and
// their cancelling from the window thread.
//
// An attempt is the engine's irc_connect (lookup, TCP connect, registration) followed by what it
// would do after the welcome, taken over here: the perform commands, the join delay and the
// joins. So a cancel inside irc_connect aborts it through the engine, and a cancel after the
// welcome ends the registered session with QUIT, which the engine's abort could not say.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct AfterWelcome {
  std::string perform;   // comma-separated raw lines
  // The JOIN lines of the profile's channels and of every channel the user was in that the
  // profile does not name, so that a reconnect brings the user back wherever they were.
  std::vector<std::string> joins;
  std::chrono::milliseconds join_delay{0};
  std::string quit;      // the quit message for a session ended after its welcome
};

// Window thread, right after the profile was loaded into ClientState::session: moves the
// session's after-welcome steps out of it (irc_connect then returns at the welcome).
AfterWelcome take_after_welcome_steps();

// Window thread, as a flow begins: nothing cancelled.
void attempts_arm();
// Window thread: ends the flow's attempt or pause at once. Idempotent.
void attempts_cancel();
bool attempts_cancelled();
// When the last attempt that got as far as the welcome got it.
std::chrono::steady_clock::time_point attempt_registered_at();

// Which attempt of its run one is: number of of (1 of 1 for a connect).
struct AttemptNumber {
  int number = 1;
  int of = 1;
};

// Helper thread. One attempt: 0 with the session registered, its perform commands sent and its
// channels joined; -1 with everything released otherwise (also at once when cancelled). Why it
// failed is told in ".status" at once, numbered when the run has several attempts; a cancelled
// attempt tells nothing.
int connect_attempt(const AfterWelcome& steps, AttemptNumber number = {});
// Up to left attempts (at least one), each failure followed by the reconnect pause; 0 or -1.
// made counts the attempts begun, the one that succeeded included; the run's first made_before
// of total attempts went before these. A server certificate that is not the pinned one ends
// them at once.
int connect_attempts(const AfterWelcome& steps, int left, int& made, int made_before, int total);
// The reconnect pause; false when the flow was cancelled meanwhile.
bool attempt_pause_after_failure();

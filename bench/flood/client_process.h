// The real client program run for a flood: a copy of the binary in a fresh program folder (the
// client looks for profiles beside its own file) with a profile that connects on start-up to the
// flood server, started offscreen, measured through /proc and ended at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

namespace tarnwick::flood {

struct ClientUsage {
  double cpu_seconds = 0;  // user + system time so far
  double peak_mib = 0;     // VmHWM: the peak resident set
  double resident_mib = 0; // VmRSS: the resident set now
};

// Context switches (voluntary and forced) so far of each live thread, by thread id: each
// wake-up of a thread is one.
using ThreadSwitches = std::map<long, long long>;
// The wake-ups between two readings: what the threads alive at the second did since the first
// (threads started in between count from zero).
long long wakeups_between(const ThreadSwitches &before, const ThreadSwitches &after);

class ClientProcess {
 public:
  // Prepares the folder and starts binary with a profile for 127.0.0.1:port and nick; throws
  // std::runtime_error when the folder or the process cannot be made.
  // server_keys: more "key=value" lines of the profile's [server], each ended by a line break.
  ClientProcess(const std::filesystem::path &binary, int port, const std::string &nick,
                const std::string &server_keys = "");
  ~ClientProcess();
  ClientProcess(const ClientProcess &) = delete;
  ClientProcess &operator=(const ClientProcess &) = delete;

  pid_t pid() const { return pid_; }
  // Still running (not exited, not a zombie waiting for us).
  bool alive();
  ClientUsage usage() const;
  // CPU time of the window thread (the program's first thread) so far, to the nanosecond the
  // scheduler counts (the process's tick-grained figure is too coarse for a few milliseconds).
  double window_thread_cpu_seconds() const;
  ThreadSwitches thread_switches() const;
  // Asks the client to close as its close button does and waits for it (killing it after five
  // seconds); returns the seconds it took to exit, or a negative value when it had to be killed.
  double stop();

 private:

  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

// The client binary: $TARNWICK_CLIENT when set, else the build's own program.
std::filesystem::path client_binary();

}  // namespace tarnwick::flood

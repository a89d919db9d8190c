/*
 * Starts a Python script as a child process and talks to it in lines over two pipes. A reader
 * thread splits the child's output into events, stores them with their arrival times and wakes
 * waiters, while the test's thread writes commands and waits for matching events. Both threads
 * share the event lists under one mutex, and an event's index serves as a position in the history,
 * so a caller can take seen() first and then wait for what comes after.
 */
#include "other_user.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

extern char** environ;

namespace tarnwick::test {

OtherUser::OtherUser(int port, const std::string& nick) {
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec keeps these descriptors out of other spawned processes; a stray copy of a write
  // end would hold back the end of file that stops the reader. The dup2 copies made below as 0 and
  // 1 do not carry the flag, so the child keeps them.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  std::string python = "/usr/bin/python3";
  std::string script = OTHER_USER_SCRIPT;
  std::string host = "127.0.0.1";
  std::string port_text = std::to_string(port);
  std::string nick_text = nick;
  char* argv[] = {python.data(), script.data(), host.data(), port_text.data(), nick_text.data(),
                  nullptr};
  const int spawned = ::posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + script);
  // Started last, since the thread reads from_child_ as soon as it runs.
  reader_ = std::thread([this] { read_events(); });
}

OtherUser::~OtherUser() {
  if (to_child_ >= 0) {
    [[maybe_unused]] ssize_t ignored = ::write(to_child_, "quit\n", 5);
    ::close(to_child_);
  }
  int status = 0;
  // Gives the child about two seconds (100 times 20 ms) to act on "quit". If the loop reaped it,
  // the next waitpid returns -1 rather than 0, so the kill is skipped.
  for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  // The reader ends at end of file, which comes once the child is gone, so the join follows the
  // reaping and the descriptor is closed after it.
  if (reader_.joinable()) reader_.join();
  ::close(from_child_);
}

void OtherUser::read_events() {
  std::string pending;
  char bytes[4096];
  for (;;) {
    const ssize_t got = ::read(from_child_, bytes, sizeof bytes);
    if (got <= 0) return;
    // A read may end inside a line or hold several; the unfinished rest stays in pending for the
    // next read.
    pending.append(bytes, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      {
        std::lock_guard lock(mutex_);
        // Both lists grow under the same lock, so an index valid in one is valid in the other.
        events_.push_back(pending.substr(0, end));
        arrivals_.push_back(std::chrono::steady_clock::now());
      }
      changed_.notify_all();
      pending.erase(0, end + 1);
    }
  }
}

bool OtherUser::command(const std::string& line, std::chrono::milliseconds timeout) {
  // Taken before the write, so that a "done" left from an earlier use of the same command is not
  // mistaken for this one's answer.
  const std::size_t from = seen();
  const std::string text = line + "\n";
  if (::write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
  // The answer names the first word alone: "say #chan hello" is complete when "done\tsay" arrives.
  const std::string word = line.substr(0, line.find(' '));
  return wait_for("done\t" + word, timeout, from).has_value();
}

std::optional<std::size_t> OtherUser::wait_for(const std::string& event,
                                               std::chrono::milliseconds timeout,
                                               std::size_t from) {
  std::unique_lock lock(mutex_);
  std::optional<std::size_t> found;
  // The condition is checked before waiting, so an event that is already stored returns at once;
  // on a timeout found stays empty.
  changed_.wait_for(lock, timeout, [&] {
    for (std::size_t i = from; i < events_.size(); ++i)
      if (events_[i] == event) {
        found = i;
        return true;
      }
    return false;
  });
  return found;
}

std::size_t OtherUser::seen() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::chrono::steady_clock::time_point OtherUser::arrival(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return arrivals_.at(index);
}

std::string OtherUser::events() const {
  std::lock_guard lock(mutex_);
  std::string all;
  for (const std::string& event : events_) all += "  " + event + "\n";
  return all;
}

}  // namespace tarnwick::test

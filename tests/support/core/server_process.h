// What the fixtures of real IRC servers share: a free loopback port, a temporary folder for the
// generated configuration and the output, and the server run in the foreground as a child whose
// start counts only once the child itself listens.
#ifndef TARNWICK_TESTS_SUPPORT_SERVER_PROCESS_H
#define TARNWICK_TESTS_SUPPORT_SERVER_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::test {

// A loopback port that was free a moment ago; 0 when none could be had. A parallel test may take
// it before the server binds it, so callers retry on another one.
int free_loopback_port();

// A new folder below the temporary directory, named from prefix, that every user may write (a
// server that drops root must still read its configuration and write its files there), removed
// with everything in it by the destructor.
class ServerFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  explicit ServerFolder(const std::string &prefix);
  ~ServerFolder();
  ServerFolder(const ServerFolder &) = delete;
  ServerFolder &operator=(const ServerFolder &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One server run as a child process, its standard output and error appended to a log file.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;

  // Starts program with arguments (argv[0] not included); false when the fork failed.
  bool start(const std::string &program, const std::vector<std::string> &arguments, const std::string &log_file);
  // Waits up to timeout until the child itself listens on 127.0.0.1 at every port. False, with
  // the child stopped, when it exits, when given_up() says the start failed, or on the timeout.
  bool wait_listening(const std::vector<int> &ports, std::chrono::milliseconds timeout,
                      const std::function<bool()> &given_up = {});
  // Sends sig to the child, if there is one.
  void signal(int sig) const;
  // SIGTERM, then waits for the child to end (SIGKILL after 5 s).
  void stop();

 private:
  pid_t pid_ = -1;
};

// The whole of a text file, or an empty text: for failure messages.
std::string read_text_file(const std::string &path);

}  // namespace tarnwick::test

#endif

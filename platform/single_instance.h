// One window per title and user: a lock file named after the user and the title, held for the
// life of the process.
#pragma once

#include <string>

class SingleInstance {
 public:
  // Tries to take the lock of title at once (never waits). The lock file lives in
  // $XDG_RUNTIME_DIR when that is a folder of this user's that nobody else may write, else in a
  // folder tarnwick-<user id> of the temporary folder, made with mode 0700; the file's name
  // carries the user id too. A lock that cannot be made (that folder taken by another user, a
  // file at the lock's name that is not ours, a file system without locks) is written as one
  // line on standard error, and the process runs without it.
  explicit SingleInstance(const std::string& title);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the lock.
  bool acquired() const { return fd_ >= 0; }
  // True when another running process of this user holds the lock of this title: the one case
  // in which a start is refused.
  bool heldElsewhere() const { return held_elsewhere_; }
  // Why no lock could be made, as written on standard error; empty when acquired or held
  // elsewhere.
  const std::string& problem() const { return problem_; }
  const std::string& lockPath() const { return path_; }

 private:
  void take();
  int fd_ = -1;
  bool held_elsewhere_ = false;
  std::string path_;
  std::string problem_;
};

// The lock file's path for title and the calling user (characters outside [A-Za-z0-9._-] are
// encoded, so a title never names another folder).
std::string single_instance_lock_path(const std::string& title);

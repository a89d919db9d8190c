// One window per title: a lock file named after the title, held for the life of the process.
#pragma once

#include <string>

class SingleInstance {
 public:
  // Tries to take the lock of title at once (never waits). The lock file lives in
  // $XDG_RUNTIME_DIR, else the temporary folder.
  explicit SingleInstance(const std::string& title);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the lock; false when another holder has it (or the lock file
  // cannot be made).
  bool acquired() const { return fd_ >= 0; }
  const std::string& lockPath() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The lock file's path for title (characters outside [A-Za-z0-9._-] are encoded, so a title
// never names another folder).
std::string single_instance_lock_path(const std::string& title);

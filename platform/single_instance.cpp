#include "platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Well below NAME_MAX, leaving room for the prefix, the hash and the extension.
constexpr std::size_t kMaxEncodedTitle = 160;

std::string lock_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : temp.string();
}

bool is_plain_name_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '.' || c == '_' || c == '-';
}

// FNV-1a: stable across runs and builds, so two processes agree on a long title's file.
std::uint64_t stable_hash(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string encode_title(const std::string& title) {
  std::string encoded;
  for (unsigned char c : title) {
    if (is_plain_name_char(c)) {
      encoded += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  if (encoded.size() > kMaxEncodedTitle) {
    char hash[24];
    std::snprintf(hash, sizeof hash, "~%016llx",
                  static_cast<unsigned long long>(stable_hash(title)));
    encoded.resize(kMaxEncodedTitle);
    encoded += hash;
  }
  return encoded;
}

}  // namespace

std::string single_instance_lock_path(const std::string& title) {
  return lock_folder() + "/tarnwick-" + std::to_string(::geteuid()) + "-" + encode_title(title) +
         ".lock";
}

SingleInstance::SingleInstance(const std::string& title)
    : path_(single_instance_lock_path(title)) {
  take();
  if (!problem_.empty()) std::fprintf(stderr, "tarnwick: %s\n", problem_.c_str());
}

void SingleInstance::take() {
  const auto fail = [this](const std::string& reason) {
    problem_ = "no single-instance lock, running without one: " + reason;
  };
  const auto failed = [&](const char* action, int error) {
    fail(std::string(action) + " " + path_ + ": " + std::strerror(error));
  };
  // No link is followed: in a shared temporary folder the name could point anywhere.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return failed("cannot open", errno);
  struct stat status {};
  const bool examined = ::fstat(fd, &status) == 0;
  const int examine_error = errno;
  // A file of this name that is not ours says nothing about our own processes.
  if (!examined || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(fd);
    if (!examined) return failed("cannot examine", examine_error);
    return fail(path_ + " is not a file of this user");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      held_elsewhere_ = true;
      return;
    }
    return failed("cannot lock", error);
  }
  fd_ = fd;
}

SingleInstance::~SingleInstance() {
  // Closing releases the lock; the file stays so a racing starter never locks a deleted inode.
  if (fd_ >= 0) ::close(fd_);
}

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

#include "config/private_folder.h"

namespace {

// Well below NAME_MAX, leaving room for the prefix, the hash and the extension.
constexpr std::size_t kMaxEncodedTitle = 160;

std::string temporary_folder() {
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : temp.string();
}

// Where the locks live: $XDG_RUNTIME_DIR when it is a private folder of this user, as it should
// be; else a folder of our own in the temporary folder. A lock in a folder that others may write
// could be made, held or replaced by them, and so keep this user's program from starting.
// *refused says why $XDG_RUNTIME_DIR was passed over, when it was set.
std::string lock_folder(std::string* refused = nullptr) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string refusal = private_folder_refusal(runtime, false);
    if (refusal.empty()) return runtime;
    if (refused != nullptr) *refused = std::move(refusal);
  }
  return temporary_folder() + "/tarnwick-" + std::to_string(::geteuid());
}

// Makes the lock folder when it is the temporary one: why it cannot be used, or empty.
std::string prepare_lock_folder(const std::string& folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && folder == runtime) return {};
  // Not mkdir -p: the temporary folder itself is there, and its parents are not ours to make.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot make " + folder + ": " + std::strerror(errno);
  // Another user may have made it first, or put a link there.
  return private_folder_refusal(folder, true);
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

std::string lock_path_in(const std::string& folder, const std::string& title) {
  return folder + "/tarnwick-" + std::to_string(::geteuid()) + "-" + encode_title(title) + ".lock";
}

}  // namespace

std::string single_instance_lock_path(const std::string& title) {
  return lock_path_in(lock_folder(), title);
}

SingleInstance::SingleInstance(const std::string& title) {
  std::string runtime_refused;
  const std::string folder = lock_folder(&runtime_refused);
  path_ = lock_path_in(folder, title);
  if (!runtime_refused.empty())
    std::fprintf(stderr, "tarnwick: XDG_RUNTIME_DIR is not used for the lock: %s\n",
                 runtime_refused.c_str());
  if (const std::string refusal = prepare_lock_folder(folder); !refusal.empty())
    problem_ = "no single-instance lock, running without one: " + refusal;
  else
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

#include "client/log_writer.h"

#include "config/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Files kept open between batches: one per busy conversation; past this many all are closed.
constexpr std::size_t kMostOpenFiles = 64;

std::string system_problem(const std::string& what) { return what + ": " + std::strerror(errno); }

// Why path cannot hold logs: as private_folder_refusal, except that a link the user made is
// followed to the folder it names (which must then be the user's own in turn).
std::string logs_folder_refusal(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return system_problem(path);
  if (S_ISLNK(link.st_mode) && link.st_uid != ::geteuid()) return path + " is a link another user made";
  return private_folder_refusal(path, false);
}

// Writes all of bytes; the count written before a failure is left in written.
bool write_all(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

LogWriter::LogWriter(std::string logs_folder, std::string profile_folder, Report report)
    : logs_folder_(std::move(logs_folder)),
      profile_folder_(std::move(profile_folder)),
      report_(std::move(report)),
      thread_([this] { run(); }) {}

LogWriter::~LogWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  close_files();
  if (profile_fd_ >= 0) ::close(profile_fd_);
}

void LogWriter::append(const std::string& file, std::string_view lines) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (waiting_bytes_ + lines.size() > kLogMostWaitingBytes) return;
    if (waiting_.empty()) {
      first_waiting_ = std::chrono::steady_clock::now();
      wake = true;
    }
    waiting_[file].append(lines);
    waiting_bytes_ += lines.size();
    ++appended_;
    wake = wake || waiting_bytes_ >= kLogWakeBytes;
  }
  if (wake) wake_.notify_one();
}

void LogWriter::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = appended_;
  flush_asked_ = true;
  wake_.notify_one();
  written_.wait(lock, [&] { return written_up_to_ >= target; });
  flush_asked_ = false;
}

void LogWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || flush_asked_ || !waiting_.empty(); });
    // The first line of a batch waits for company, but never longer than the period.
    wake_.wait_until(lock, first_waiting_ + kLogWritePeriod, [&] {
      return stopping_ || flush_asked_ || waiting_bytes_ >= kLogWakeBytes;
    });
    Batch batch = std::move(waiting_);
    waiting_.clear();
    waiting_bytes_ = 0;
    const std::uint64_t taken = appended_;
    const bool last = stopping_;
    lock.unlock();
    write_batch(batch);
    lock.lock();
    written_up_to_ = taken;
    written_.notify_all();
    if (last && waiting_.empty()) return;
  }
}

void LogWriter::write_batch(Batch& batch) {
  if (batch.empty()) return;
  std::string problem;
  if (!open_profile_folder(problem)) {
    note(problem);
    return;
  }
  bool all_written = true;
  for (const auto& [file, lines] : batch)
    if (!write_file(file, lines, problem)) all_written = false;
  note(all_written ? std::string() : problem);
  // After a failure the folders are looked at again: they may have been put right, or replaced.
  if (!all_written || open_files_.size() > kMostOpenFiles) close_files();
  if (!all_written) {
    ::close(profile_fd_);
    profile_fd_ = -1;
  }
}

// Reports a change between working and failing; the same state again is not reported.
void LogWriter::note(const std::string& problem) {
  const bool failing = !problem.empty();
  if (failing == failing_) return;
  failing_ = failing;
  if (report_) report_(problem);
}

bool LogWriter::open_profile_folder(std::string& problem) {
  if (profile_fd_ >= 0) return true;
  // The logs folder is checked before anything is made inside it.
  if (problem = private_folder_make(logs_folder_); !problem.empty()) return false;
  if (problem = logs_folder_refusal(logs_folder_); !problem.empty()) return false;
  const std::string profile = logs_folder_ + "/" + profile_folder_;
  if (::mkdir(profile.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = system_problem(profile);
    return false;
  }
  if (problem = logs_folder_refusal(profile); !problem.empty()) return false;
  profile_fd_ = ::open(profile.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (profile_fd_ < 0) problem = system_problem(profile);
  return profile_fd_ >= 0;
}

int LogWriter::open_file(const std::string& file, std::string& problem) {
  if (const auto found = open_files_.find(file); found != open_files_.end()) return found->second;
  const std::size_t slash = file.find('/');
  const std::string folder = file.substr(0, slash);
  if (::mkdirat(profile_fd_, folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = system_problem(profile_folder_ + "/" + folder);
    return -1;
  }
  const int folder_fd = ::openat(profile_fd_, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) {
    problem = system_problem(profile_folder_ + "/" + folder);
    return -1;
  }
  const int fd = ::openat(folder_fd, file.c_str() + slash + 1,
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(folder_fd);
  if (fd < 0) {
    problem = system_problem(profile_folder_ + "/" + file);
    return -1;
  }
  open_files_.emplace(file, fd);
  return fd;
}

bool LogWriter::write_file(const std::string& file, const std::string& lines, std::string& problem) {
  const int fd = open_file(file, problem);
  if (fd < 0) return false;
  std::size_t written = 0;
  // The line a failed write cut short is ended first, so the next one reads back whole.
  if (torn_files_.contains(file)) {
    if (!write_all(fd, "\n", written)) {
      problem = system_problem(profile_folder_ + "/" + file);
      return false;
    }
    torn_files_.erase(file);
  }
  if (write_all(fd, lines, written)) return true;
  problem = system_problem(profile_folder_ + "/" + file);
  if (written > 0 && lines[written - 1] != '\n') torn_files_.insert(file);
  // A file whose folder went away, or whose disk filled, is opened anew next time.
  ::close(fd);
  open_files_.erase(file);
  return false;
}

void LogWriter::close_files() {
  for (const auto& [file, fd] : open_files_) ::close(fd);
  open_files_.clear();
}

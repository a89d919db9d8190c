// LogWriter: the thread that puts the logs' lines on disk. The window thread hands it whole lines
// for a file and never waits for the disk (it gathers them first: client/conversation_log.h); the thread writes what gathered at most
// kLogWritePeriod after its first line (sooner once kLogWakeBytes wait), so a killed program
// loses at most that much, and the destructor writes everything before it returns.
//
// It writes only below <logs>/<profile>/: both folders are made 0700 where missing and must be
// the user's own (a link there counts only when the user made it and it leads to a folder of the
// user's own), each conversation's folder is made 0700 and entered without following links, and
// files are made 0600 and opened without following links. A write that fails stops nothing:
// the lines of that batch are dropped, the problem is reported once, and the next batch tries
// again; the first that succeeds reports the end of the problem.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

inline constexpr std::chrono::milliseconds kLogWritePeriod{250};
inline constexpr std::size_t kLogWakeBytes = 64 * 1024;
// Lines waiting past this are dropped: a disk this far behind (a hung network folder) must not
// take the client's memory with it.
inline constexpr std::size_t kLogMostWaitingBytes = 4 * 1024 * 1024;

class LogWriter {
 public:
  // Called on the writer's thread: why logging stopped, or an empty text once it works again.
  using Report = std::function<void(const std::string& problem)>;

  // logs_folder and profile_folder name <logs> and <profile> (UTF-8, no trailing '/').
  LogWriter(std::string logs_folder, std::string profile_folder, Report report);
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Queues lines (each ending in LF) for file, "<conversation>/<month>.log" below the profile's
  // folder. Any thread; returns at once.
  void append(const std::string& file, std::string_view lines);
  // Returns once everything queued before the call has been written, or has failed.
  void flush();

 private:
  using Batch = std::unordered_map<std::string, std::string>;
  void run();
  void write_batch(Batch& batch);
  bool write_file(const std::string& file, const std::string& lines, std::string& problem);
  int open_file(const std::string& file, std::string& problem);
  bool open_profile_folder(std::string& problem);
  void close_files();
  void note(const std::string& problem);

  const std::string logs_folder_;
  const std::string profile_folder_;
  const Report report_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  Batch waiting_;                       // guarded by mutex_
  std::size_t waiting_bytes_ = 0;       // guarded by mutex_
  std::chrono::steady_clock::time_point first_waiting_;  // guarded by mutex_
  std::uint64_t appended_ = 0;          // batches of lines appended; guarded by mutex_
  std::uint64_t written_up_to_ = 0;     // appended_ as the last written batch left it; guarded
  bool flush_asked_ = false;            // guarded by mutex_
  bool stopping_ = false;               // guarded by mutex_

  // The writer thread's own.
  int profile_fd_ = -1;
  std::unordered_map<std::string, int> open_files_;
  std::unordered_set<std::string> torn_files_;  // a failed write may have left half a line
  bool failing_ = false;

  std::thread thread_;
};

// Search over one profile's conversation logs (the files client/log_format.h describes).
//
// A query is words and filters: every word must be in a line's TEXT, folded (ASCII case and
// Unicode simple case folding); from:NICK keeps the lines of that source, in:NAME those of that
// conversation, before:YYYY-MM-DD and after:YYYY-MM-DD those of earlier or later days (the day
// as the line's stamp shows it; the day named is excluded). Hits come newest first: the months
// newest first, and within a month the lines of all its conversations by their time, so that a
// reader can show the first page while the older months are still unread.
//
// Files are read as bytes in large blocks; a line that is not of the format (edited by hand,
// cut short, broken UTF-8, a megabyte long) is a line like any other to the scan and is skipped
// only when it cannot be parsed, so the lines around it are never lost. Nothing here writes.
#pragma once

#include "client/log_format.h"

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct LogQuery {
  std::vector<std::string> words;  // UTF-8 as typed
  std::string from;                // a nick, or empty for every source
  std::string in;                  // a conversation's name, or empty for all
  std::string before;              // "YYYY-MM-DD", or empty
  std::string after;               // "YYYY-MM-DD", or empty
};

// The query a user typed: blank-separated terms; from:, in:, before: and after: with a value
// (the dates in the YYYY-MM-DD form) are filters, anything else a word.
LogQuery log_query_parse(std::string_view text);

// What a query says nothing about: no word and no filter.
bool log_query_is_empty(const LogQuery& query);

struct LogHit {
  std::string folder;        // the conversation's folder, as on disk
  int month = 0;             // of the monthly file: year * 12 + month - 1
  std::uint64_t offset = 0;  // of the line's first byte in that file
  LogLine line;
};

// The monthly file a hit is in.
std::filesystem::path log_hit_file(const std::filesystem::path& profile_logs, const LogHit& hit);

// The conversation a folder is the log of: %HH decoded, the status folder as ".status". A name
// cut to its hash stays cut.
std::string log_conversation_of_folder(std::string_view folder);

// Finds needle (ASCII letters lower-case) in [at, end) ignoring ASCII case; null when absent.
const char* log_find_folded(const char* at, const char* end, std::string_view needle);

class LogSearch {
 public:
  // profile_logs: the profile's folder under the logs folder. Lists the files at once; reads
  // none until next asks.
  LogSearch(const std::filesystem::path& profile_logs, const LogQuery& query);
  ~LogSearch();
  LogSearch(const LogSearch&) = delete;
  LogSearch& operator=(const LogSearch&) = delete;

  // Appends up to limit further hits, newest first, reading as many months as that takes but at
  // most months of them (a screen that must keep taking keys reads one at a time). False once
  // every file is read and every hit handed out.
  bool next(std::vector<LogHit>& out, std::size_t limit, std::size_t months = SIZE_MAX);

 private:
  struct Matcher;
  struct MonthFile {
    std::string folder;
    int month;
    std::filesystem::path file;
  };
  void list_files(const std::filesystem::path& profile_logs);
  void read_month(const std::vector<MonthFile>& files);
  void read_file(const MonthFile& file);
  void take_line(const MonthFile& file, std::uint64_t offset, std::string_view line);

  std::unique_ptr<Matcher> matcher_;
  std::map<int, std::vector<MonthFile>, std::greater<>> months_;  // year * 12 + month - 1
  std::map<int, std::vector<MonthFile>, std::greater<>>::const_iterator next_month_;
  std::vector<LogHit> pending_;  // the month read last, newest first
  std::size_t pending_at_ = 0;
  std::unique_ptr<char[]> block_;
  std::size_t block_size_ = 0;
};

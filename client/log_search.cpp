#include "client/log_search.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStampSize = 29;  // "2027-01-04T16:14:57.123+01:00"
constexpr std::size_t kDateSize = 10;   // "2027-01-04"
// Large enough that a read costs little beside the scan, small enough that the kernel's copy
// and the scan that follows it stay in the core's own cache.
constexpr std::size_t kBlockSize = 128 << 10;

bool ascii_only(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string folded(std::string_view text) {
  if (ascii_only(text)) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toStdString();
}

bool equal_folded(const char* at, std::string_view lowered) {
  for (std::size_t i = 0; i < lowered.size(); ++i)
    if (ascii_lower(at[i]) != lowered[i]) return false;
  return true;
}

bool is_date(std::string_view text) {
  if (text.size() != kDateSize || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The byte that the two hex digits at text's start write; none when they are not two hex digits.
std::optional<char> hex_byte(std::string_view text) {
  unsigned value = 0;
  if (text.size() < 2) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + 2, value, 16);
  if (error != std::errc() || end != text.data() + 2) return std::nullopt;
  return static_cast<char>(value);
}

// "YYYY-MM.log" as year * 12 + month - 1; -1 for any other name.
int month_of_file_name(std::string_view name) {
  if (name.size() != 11 || name.substr(7) != ".log" || name[4] != '-') return -1;
  int year = 0, month = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    year = year * 10 + (name[i] - '0');
  }
  for (std::size_t i = 5; i < 7; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    month = month * 10 + (name[i] - '0');
  }
  return month >= 1 && month <= 12 ? year * 12 + month - 1 : -1;
}

std::string month_date(int month_key, unsigned day) {
  const std::string name = log_month_file(month_key / 12, static_cast<unsigned>(month_key % 12 + 1));
  return name.substr(0, 7) + (day < 10 ? "-0" : "-") + std::to_string(day);
}

// The TEXT of a line as written (escaped): what follows the third blank after the stamp.
std::string_view raw_text_of(std::string_view line) {
  std::size_t at = kStampSize;
  for (int blanks = 0; blanks < 3; ++blanks) {
    at = line.find(' ', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  return line.substr(at);
}

// The longest run of ASCII in a folded word: what a scan of raw bytes can look for.
std::string ascii_core(std::string_view word) {
  std::string_view best;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= word.size(); ++i) {
    if (i < word.size() && static_cast<unsigned char>(word[i]) < 0x80) continue;
    if (i - start > best.size()) best = word.substr(start, i - start);
    start = i + 1;
  }
  return std::string(best);
}

}  // namespace

// The query made ready for the scan: words folded and escaped as the file writes them, the
// conversation as its possible folder names.
struct LogSearch::Matcher {
  std::vector<std::string> ascii_words;
  std::vector<std::string> unicode_words;
  std::string needle;  // found in every matching line's bytes; empty when none is known
  std::string from;
  std::vector<std::string> in_folders;
  std::string before, after;

  explicit Matcher(const LogQuery& query) : from(folded(query.from)), before(query.before), after(query.after) {
    for (const std::string& word : query.words) {
      std::string escaped;
      log_append_escaped(escaped, folded(word));
      if (escaped.empty()) continue;
      if (ascii_only(escaped)) ascii_words.push_back(escaped);
      else unicode_words.push_back(escaped);
    }
    for (const std::string& word : ascii_words)
      if (word.size() > needle.size()) needle = word;
    for (const std::string& word : unicode_words)
      if (const std::string core = ascii_core(word); needle.empty() && core.size() >= 2) needle = core;
    // Without a word, the nick after its blank is still something to look for (a join's line
    // ends with it).
    if (needle.empty() && !from.empty() && ascii_only(from)) needle = ' ' + from;
    if (!query.in.empty()) {
      const QString name = QString::fromUtf8(query.in.data(), static_cast<qsizetype>(query.in.size()));
      for (CaseMapping mapping : {CaseMapping::Rfc1459, CaseMapping::Ascii, CaseMapping::StrictRfc1459, CaseMapping::Unicode})
        in_folders.push_back(log_conversation_folder(name, mapping));
    }
  }

  bool takes_folder(std::string_view folder) const {
    return in_folders.empty() || std::find(in_folders.begin(), in_folders.end(), folder) != in_folders.end();
  }

  bool takes_month(int month_key) const {
    if (!before.empty() && month_date(month_key, 1) >= before) return false;
    if (!after.empty() && month_date(month_key, 31) <= after) return false;
    return true;
  }

  bool takes_date(std::string_view line) const {
    const std::string_view date = line.substr(0, kDateSize);
    return (before.empty() || date < before) && (after.empty() || date > after);
  }

  bool takes_text(std::string_view raw) const {
    for (const std::string& word : ascii_words)
      if (log_find_folded(raw.data(), raw.data() + raw.size(), word) == nullptr) return false;
    if (unicode_words.empty()) return true;
    const std::string text = folded(raw);
    return std::all_of(unicode_words.begin(), unicode_words.end(),
                       [&](const std::string& word) { return text.find(word) != std::string::npos; });
  }

  // The line parsed when it passes every test.
  std::optional<LogLine> take(std::string_view line) const {
    if (line.size() < kStampSize || !takes_date(line) || !takes_text(raw_text_of(line))) return std::nullopt;
    std::optional<LogLine> parsed = log_parse_line(line);
    if (parsed && !from.empty() && folded(parsed->nick) != from) return std::nullopt;
    return parsed;
  }
};

namespace {

// The scan's core, for 16 or 32 bytes at a time: the first and last bytes of the needle compared
// at every place of a block, the places where both agree checked whole. A letter's upper case
// differs from its lower case only in bit 0x20, so setting that bit folds it and nothing else
// onto the lower case.
#if defined(__SSE2__)
char fold_bit_of(char lowered) { return lowered >= 'a' && lowered <= 'z' ? 0x20 : 0; }

const char* find_folded_sse2(const char*& at, const char* end, std::string_view needle) {
  const std::size_t size = needle.size();
  const __m128i first = _mm_set1_epi8(needle.front()), last = _mm_set1_epi8(needle.back());
  const __m128i fold_first = _mm_set1_epi8(fold_bit_of(needle.front()));
  const __m128i fold_last = _mm_set1_epi8(fold_bit_of(needle.back()));
  const std::string_view middle = size > 2 ? needle.substr(1, size - 2) : std::string_view();
  for (; end - at >= static_cast<std::ptrdiff_t>(size - 1 + 16); at += 16) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), fold_first);
    const __m128i b =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + size - 1)), fold_last);
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    for (; bits != 0; bits &= bits - 1) {
      const char* candidate = at + __builtin_ctz(bits);
      if (size == 1 || equal_folded(candidate + 1, middle)) return candidate;
    }
  }
  return nullptr;
}

__attribute__((target("avx2"))) const char* find_folded_avx2(const char*& at, const char* end,
                                                              std::string_view needle) {
  const std::size_t size = needle.size();
  const __m256i first = _mm256_set1_epi8(needle.front()), last = _mm256_set1_epi8(needle.back());
  const __m256i fold_first = _mm256_set1_epi8(fold_bit_of(needle.front()));
  const __m256i fold_last = _mm256_set1_epi8(fold_bit_of(needle.back()));
  const std::string_view middle = size > 2 ? needle.substr(1, size - 2) : std::string_view();
  for (; end - at >= static_cast<std::ptrdiff_t>(size - 1 + 32); at += 32) {
    const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), fold_first);
    const __m256i b =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + size - 1)), fold_last);
    auto bits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    for (; bits != 0; bits &= bits - 1) {
      const char* candidate = at + __builtin_ctz(bits);
      if (size == 1 || equal_folded(candidate + 1, middle)) return candidate;
    }
  }
  return nullptr;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

const char* log_find_folded(const char* at, const char* end, std::string_view needle) {
  const std::size_t size = needle.size();
  if (size == 0) return at;
  if (static_cast<std::size_t>(end - at) < size) return nullptr;
#if defined(__SSE2__)
  // Each leaves at where its blocks ended; the bytes after it are the plain loop's.
  if (const char* found = kHasAvx2 ? find_folded_avx2(at, end, needle) : nullptr) return found;
  if (const char* found = find_folded_sse2(at, end, needle)) return found;
#endif
  for (; static_cast<std::size_t>(end - at) >= size; ++at)
    if (equal_folded(at, needle)) return at;
  return nullptr;
}

LogQuery log_query_parse(std::string_view text) {
  LogQuery query;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t stop = std::min(text.find_first_of(" \t", start), text.size());
    const std::string_view term = text.substr(start, stop - start);
    at = stop;
    const std::size_t colon = term.find(':');
    const std::string_view key = term.substr(0, colon == std::string_view::npos ? 0 : colon);
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : term.substr(colon + 1);
    if (!value.empty() && key == "from") query.from = value;
    else if (!value.empty() && key == "in") query.in = value;
    else if (key == "before" && is_date(value)) query.before = value;
    else if (key == "after" && is_date(value)) query.after = value;
    else query.words.emplace_back(term);
  }
  return query;
}

bool log_query_is_empty(const LogQuery& query) {
  return query.words.empty() && query.from.empty() && query.in.empty() && query.before.empty() &&
         query.after.empty();
}

std::string log_conversation_of_folder(std::string_view folder) {
  if (folder == kLogStatusFolder) return ".status";
  std::string name;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const std::optional<char> escaped = folder[i] == '%' ? hex_byte(folder.substr(i + 1)) : std::nullopt;
    if (escaped) {
      name += *escaped;
      i += 2;
    } else {
      name += folder[i];
    }
  }
  return name;
}

LogSearch::LogSearch(const fs::path& profile_logs, const LogQuery& query)
    : matcher_(std::make_unique<Matcher>(query)) {
  list_files(profile_logs);
  next_month_ = months_.begin();
}

LogSearch::~LogSearch() = default;

fs::path log_hit_file(const fs::path& profile_logs, const LogHit& hit) {
  return profile_logs / hit.folder / log_month_file(hit.month / 12, static_cast<unsigned>(hit.month % 12 + 1));
}

void LogSearch::list_files(const fs::path& profile_logs) {
  std::error_code error;
  for (const fs::directory_entry& folder : fs::directory_iterator(profile_logs, error)) {
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory(error) || !matcher_->takes_folder(name)) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), error)) {
      const int month = month_of_file_name(file.path().filename().string());
      if (month >= 0 && matcher_->takes_month(month) && file.is_regular_file(error))
        months_[month].push_back({name, month, file.path()});
    }
  }
}

bool LogSearch::next(std::vector<LogHit>& out, std::size_t limit, std::size_t months) {
  for (std::size_t given = 0; given < limit;) {
    if (pending_at_ < pending_.size()) {
      out.push_back(std::move(pending_[pending_at_++]));
      ++given;
    } else if (next_month_ != months_.end() && months > 0) {
      read_month(next_month_->second);
      ++next_month_;
      --months;
    } else {
      break;
    }
  }
  return pending_at_ < pending_.size() || next_month_ != months_.end();
}

void LogSearch::read_month(const std::vector<MonthFile>& files) {
  pending_.clear();
  pending_at_ = 0;
  for (const MonthFile& file : files) read_file(file);
  // Lines of one file are in the order they were written; across files only their times order
  // them. Later lines of a file first where the times are equal.
  std::stable_sort(pending_.begin(), pending_.end(), [](const LogHit& a, const LogHit& b) {
    if (a.line.stamp.time != b.line.stamp.time) return a.line.stamp.time > b.line.stamp.time;
    if (a.folder != b.folder) return a.folder > b.folder;
    return a.offset > b.offset;
  });
}

void LogSearch::read_file(const MonthFile& file) {
  // Not blocking on a FIFO somebody left in the folder: only a regular file is read.
  const int fd = ::open(file.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return;
  }
  if (!block_) {
    block_size_ = kBlockSize;
    block_ = std::make_unique_for_overwrite<char[]>(block_size_);
  }
  std::uint64_t block_offset = 0;  // of block_[0] in the file
  std::size_t kept = 0;            // bytes of an unfinished line at the block's start
  for (;;) {
    const ssize_t got = ::read(fd, block_.get() + kept, block_size_ - kept);
    if (got < 0 && errno == EINTR) continue;
    const bool at_end = got <= 0;
    const std::size_t filled = kept + (at_end ? 0 : static_cast<std::size_t>(got));
    const char* begin = block_.get();
    const char* last_lf = static_cast<const char*>(::memrchr(begin, '\n', filled));
    // A last line without its LF (the writer killed mid-line) still counts once the file ends.
    const std::size_t whole = at_end ? filled : last_lf ? static_cast<std::size_t>(last_lf - begin + 1) : 0;
    const char* const stop = begin + whole;
    const std::string_view needle = matcher_->needle;
    for (const char* at = begin; at < stop;) {
      const char* found = needle.empty() ? at : log_find_folded(at, stop, needle);
      if (found == nullptr) break;
      const char* line_start = found;
      while (line_start > at && line_start[-1] != '\n') --line_start;
      const char* lf = static_cast<const char*>(std::memchr(found, '\n', static_cast<std::size_t>(stop - found)));
      const char* line_end = lf ? lf : stop;
      take_line(file, block_offset + static_cast<std::uint64_t>(line_start - begin),
                {line_start, static_cast<std::size_t>(line_end - line_start)});
      at = lf ? lf + 1 : stop;
    }
    if (at_end) break;
    kept = filled - whole;
    if (whole == 0 && kept == block_size_) {
      // One line fills the block: a bigger block, so that the line is read whole.
      auto bigger = std::make_unique_for_overwrite<char[]>(block_size_ * 2);
      std::memcpy(bigger.get(), block_.get(), kept);
      block_ = std::move(bigger);
      block_size_ *= 2;
    } else {
      std::memmove(block_.get(), block_.get() + whole, kept);
    }
    block_offset += whole;
  }
  ::close(fd);
}

void LogSearch::take_line(const MonthFile& file, std::uint64_t offset, std::string_view line) {
  std::optional<LogLine> parsed = matcher_->take(line);
  if (parsed) pending_.push_back({file.folder, file.month, offset, std::move(*parsed)});
}

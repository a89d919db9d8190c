// The INI reader: one entry per line, malformed lines dropped with a console diagnostic.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "config/iniparser.h"
#include "config/iniparser_internal.h"

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";

// The diagnostics are fixed texts that log readers grep for; each \xE9 is the Latin-1 "e acute".
constexpr char kBadSection[] = "erro a ver a section\n";
constexpr char kNoSection[] =
    "linha, nao \xE9 coment, nao \xE9 section, nao \xE9 branca, provavelmente section invalida "
    "detectada\n";
constexpr char kNoKey[] = "linha com texto mas sem ser key=data\n";

// Profile lines carry perform and channel lists of up to 1023 bytes: such a line is read in one
// piece. Longer physical lines still arrive in pieces, each handled as a line.
constexpr std::size_t kLineBuffer = 1024;

// A profile is a couple of dozen lines; anything far larger is not one, and reading it whole
// would cost an entry of 580 bytes per line.
constexpr off_t kMaxFileSize = 64 * 1024;

// Editors on other systems often start UTF-8 files with a byte order mark.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole content of path, or nothing when it is not a regular file of at most kMaxFileSize
// bytes or cannot be read. A FIFO would block the open and the first read for ever, a device
// such as /dev/zero would never end: both are refused before a byte is read.
std::optional<std::string> read_small_file(const char *path) {
  const FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > kMaxFileSize)
    return std::nullopt;
  std::string content;
  char bytes[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), bytes, sizeof bytes);
    if (got == 0) return content;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    content.append(bytes, static_cast<std::size_t>(got));
    // A file that grows while it is read is held to the same bound.
    if (content.size() > static_cast<std::size_t>(kMaxFileSize)) return std::nullopt;
  }
}

std::string_view trim_right(std::string_view text) {
  const auto end = text.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view trim_left(std::string_view text) {
  const auto start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

class Reader {
 public:
  explicit Reader(iniparser_t *ini) : ini_(ini) {}

  // One physical line, or one piece of a longer one.
  void line(std::string_view text) {
    text = trim_left(trim_right(text));
    if (text.empty()) return add(INIPARSER_BLANK, "", "");
    switch (text.front()) {
      case '[': return header(text.substr(1));
      case ';': return add(INIPARSER_COMMENT, "", text.substr(1));
      default: return key_line(text);
    }
  }

 private:
  // '[name]': the name runs to the first ']'; a ';' before it or no ']' at all refuses it.
  void header(std::string_view after_bracket) {
    const auto end = after_bracket.find_first_of("];");
    if (end == std::string_view::npos || after_bracket[end] != ']') {
      std::fputs(kBadSection, stdout);
      section_open_ = false;
      return;
    }
    const std::string_view name = after_bracket.substr(0, end);
    section_open_ = !name.empty();
    add(INIPARSER_SECTION, name, "");
  }

  // 'key = value ; note' gives key 'key' and value 'value'.
  void key_line(std::string_view text) {
    if (!section_open_) {
      std::fputs(kNoSection, stdout);
      return;
    }
    const auto equals = text.find_first_of("=;");
    if (equals == std::string_view::npos || text[equals] != '=') {
      std::fputs(kNoKey, stdout);
      return;
    }
    std::string_view value = trim_left(text.substr(equals + 1));
    value = trim_right(value.substr(0, value.find(';')));
    add(INIPARSER_KEY, trim_right(text.substr(0, equals)), value);
  }

  // A line that cannot be stored (no memory) is dropped and reading goes on.
  void add(int kind, std::string_view name, std::string_view value) {
    (void)iniparser_add_entry(ini_, kind, name, value, -1);
  }

  iniparser_t *ini_;
  bool section_open_ = false;
};

// Hands the content to reader in the pieces a line buffer of kLineBuffer bytes would take: a
// line whole with its line end, a longer one in pieces of kLineBuffer - 1 bytes. A piece's text
// ends at a NUL byte, as a C string read into such a buffer would.
void read_lines(std::string_view content, Reader &reader) {
  bool continues_line = false;
  while (!content.empty()) {
    std::size_t taken = std::min(content.size(), kLineBuffer - 1);
    const std::size_t line_end = content.substr(0, taken).find('\n');
    if (line_end != std::string_view::npos) taken = line_end + 1;
    std::string_view piece = content.substr(0, taken);
    content.remove_prefix(taken);
    piece = piece.substr(0, piece.find('\0'));
    // The line end (or trailing blanks) of a line that filled the buffer is not a blank line.
    if (!(continues_line && trim_left(piece).empty())) reader.line(piece);
    continues_line = line_end == std::string_view::npos && taken == kLineBuffer - 1;
  }
}

}  // namespace

extern "C" int iniparser_load(iniparser_t *ini, const char *path) {
  const std::optional<std::string> content = read_small_file(path);
  if (!content) {
    iniparser_destroy(ini);
    return -1;
  }
  std::string_view text(*content);
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  Reader reader(ini);
  read_lines(text, reader);
  return 0;
}

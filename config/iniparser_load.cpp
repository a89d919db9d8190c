// The INI reader: one entry per line, malformed lines dropped with a console diagnostic.
#include <cstdio>
#include <memory>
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
constexpr int kLineBuffer = 1024;

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};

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

}  // namespace

extern "C" int iniparser_load(iniparser_t *ini, const char *path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "r"));
  if (!file) {
    iniparser_destroy(ini);
    return -1;
  }
  Reader reader(ini);
  char buffer[kLineBuffer];
  bool continues_line = false;
  // fgets writes the last byte only when a piece fills the buffer; judging that from the text
  // itself would be fooled by a NUL byte inside the line.
  constexpr char kUntouched = '\x7f';
  while (buffer[kLineBuffer - 1] = kUntouched, std::fgets(buffer, sizeof buffer, file.get())) {
    const std::string_view piece(buffer);
    // The line end (or trailing blanks) of a line that filled the buffer is not a blank line.
    if (!(continues_line && trim_left(piece).empty())) reader.line(piece);
    continues_line = buffer[kLineBuffer - 1] == '\0' && buffer[kLineBuffer - 2] != '\n';
  }
  return 0;
}

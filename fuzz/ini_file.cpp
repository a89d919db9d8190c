// The input as the bytes of an INI file: what the reader keeps obeys its line rules, a write and a
// new read give back what was held, and the getters and setters find what the reference lookup
// finds.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/iniparser.h"
#include "fuzz/checks.h"
#include "fuzz/findings.h"
#include "fuzz/scratch_folder.h"

namespace tarnwick::fuzz {

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr char kDefault[] = "no such key";
constexpr std::size_t kLargestFile = 64 * 1024;

struct Entry {
  int kind;
  std::string name;
  std::string value;
  bool operator==(const Entry &) const = default;
};

// A store that is destroyed however the check ends.
class Store {
 public:
  Store() { ready_ = iniparser_init(&ini_) == 0; }
  ~Store() { iniparser_destroy(&ini_); }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  iniparser_t *get() { return &ini_; }
  bool load(const std::string &path) { return ready_ && iniparser_load(&ini_, path.c_str()) == 0; }

  std::vector<Entry> entries() {
    std::vector<Entry> entries;
    for (int i = 0; i < list_size(&ini_.entries); ++i) {
      const auto *entry =
          static_cast<const iniparser_entry_t *>(list_get_index(&ini_.entries, i, nullptr, 0));
      entries.push_back({entry->kind, std::string(entry->name, strnlen(entry->name, sizeof entry->name)),
                         std::string(entry->value, strnlen(entry->value, sizeof entry->value))});
    }
    return entries;
  }

 private:
  iniparser_t ini_{};
  bool ready_ = false;
};

std::string_view trim_right(std::string_view text) {
  const std::size_t end = text.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool cut(const std::string &text, std::size_t field_size) { return text.size() == field_size - 1; }

// The line rules each kept entry must satisfy.
void check_entry_rules(const std::vector<Entry> &entries, Findings &findings) {
  bool under_section = false;
  for (const Entry &entry : entries) {
    switch (entry.kind) {
      case INIPARSER_BLANK:
        findings.expect(entry.name.empty() && entry.value.empty(), "a blank entry holds text");
        break;
      case INIPARSER_COMMENT:
        findings.expect(entry.name.empty(), "a comment entry has a name");
        findings.expect(cut(entry.value, 512) || trim_right(entry.value) == entry.value,
                        "a comment kept trailing blanks");
        break;
      case INIPARSER_SECTION:
        findings.expect(entry.value.empty() && entry.name.find_first_of("];") == std::string::npos,
                        "a section name holds ']' or ';', or the header a value");
        under_section = !entry.name.empty();
        break;
      case INIPARSER_KEY:
        findings.expect(under_section, "a key line kept outside a section");
        findings.expect(entry.name.find_first_of("=;") == std::string::npos &&
                            entry.value.find(';') == std::string::npos,
                        "a key holds '=' or ';', or a value ';'");
        findings.expect(cut(entry.name, 64) || trim_right(entry.name) == entry.name,
                        "a key kept trailing blanks");
        findings.expect((cut(entry.value, 512) || trim_right(entry.value) == entry.value) &&
                            !entry.value.starts_with(' ') && !entry.value.starts_with('\t'),
                        "a value kept surrounding blanks");
        break;
      default:
        findings.expect(false, "an entry of an unknown kind");
    }
  }
}

// The entries the file's lines give: read in pieces of at most 1023 bytes (a longer line arrives
// in several, and the line end of a piece that filled the buffer is no blank line), each piece
// blank, comment, section header or key line by its first non-blank character.
class ReferenceReader {
 public:
  std::vector<Entry> read(std::string_view file) {
    if (file.starts_with(kByteOrderMark)) file.remove_prefix(kByteOrderMark.size());
    bool continues_line = false;
    while (!file.empty()) {
      const std::size_t newline = file.find('\n');
      const std::size_t line_length = newline == std::string_view::npos ? file.size() : newline + 1;
      const std::string_view piece = file.substr(0, std::min(line_length, kLongestPiece));
      file.remove_prefix(piece.size());
      if (!(continues_line && piece.find_first_not_of(kBlanks) == std::string_view::npos)) line(piece);
      continues_line = !piece.ends_with('\n');
    }
    return std::move(entries_);
  }

 private:
  // One read of the reader's 1024-byte buffer: 1023 bytes and the terminator.
  static constexpr std::size_t kLongestPiece = 1023;

  void line(std::string_view text) {
    text = trim_right(text);
    const std::size_t start = text.find_first_not_of(kBlanks);
    text = start == std::string_view::npos ? std::string_view() : text.substr(start);
    if (text.empty()) return add(INIPARSER_BLANK, "", "");
    if (text.front() == ';') return add(INIPARSER_COMMENT, "", text.substr(1));
    if (text.front() == '[') return header(text.substr(1));
    if (!section_open_) return;
    const std::size_t equals = text.find_first_of("=;");
    if (equals == std::string_view::npos || text[equals] != '=') return;
    std::string_view value = text.substr(equals + 1);
    value = value.substr(std::min(value.find_first_not_of(kBlanks), value.size()));
    add(INIPARSER_KEY, trim_right(text.substr(0, equals)), trim_right(value.substr(0, value.find(';'))));
  }

  void header(std::string_view after_bracket) {
    const std::size_t end = after_bracket.find_first_of("];");
    section_open_ = end != std::string_view::npos && after_bracket[end] == ']' && end > 0;
    if (end != std::string_view::npos && after_bracket[end] == ']')
      add(INIPARSER_SECTION, after_bracket.substr(0, end), "");
  }

  void add(int kind, std::string_view name, std::string_view value) {
    entries_.push_back({kind, std::string(name.substr(0, cut_length(name, 63))),
                        std::string(value.substr(0, cut_length(value, 511)))});
  }

  // A text longer than limit loses, besides what lies past limit, the start of a UTF-8 sequence
  // that begins in the last three bytes kept and does not end there.
  static std::size_t cut_length(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
      const unsigned char lead = byte(limit - back);
      if ((lead & 0xC0) == 0x80) continue;
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      return length > back && (byte(limit) & 0xC0) == 0x80 ? limit - back : limit;
    }
    return limit;
  }

  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  std::vector<Entry> entries_;
  bool section_open_ = false;
};

// What a write and a new read make of the entries: only a text cut at its field's end can lose
// blanks that the cut left at its end.
std::vector<Entry> after_round_trip(std::vector<Entry> entries) {
  for (Entry &entry : entries) {
    if (entry.kind == INIPARSER_KEY) entry.name = trim_right(entry.name);
    if (entry.kind == INIPARSER_KEY || entry.kind == INIPARSER_COMMENT) entry.value = trim_right(entry.value);
  }
  return entries;
}

// The value of the first key of that name in the first stretch of the section.
const Entry *reference_find(const std::vector<Entry> &entries, std::string_view section,
                            std::string_view key) {
  bool in_section = false;
  for (const Entry &entry : entries) {
    if (entry.kind == INIPARSER_SECTION) {
      if (in_section && entry.name != section) return nullptr;
      in_section = in_section || entry.name == section;
    } else if (in_section && entry.kind == INIPARSER_KEY && entry.name == key) {
      return &entry;
    }
  }
  return nullptr;
}

int reference_int(const std::string &value, int def) {
  char *end = nullptr;
  errno = 0;
  const long number = std::strtol(value.c_str(), &end, 10);
  if (end == value.c_str() || errno == ERANGE || number < INT_MIN || number > INT_MAX) return def;
  return static_cast<int>(number);
}

// A plain decimal ("-12.5"), which every reading of a real number agrees on.
bool plain_decimal(std::string_view text) {
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return !whole.empty() && whole.size() <= 15 && fraction.size() <= 15 && digits(whole) &&
         digits(fraction);
}

void check_getters(Store &store, const std::vector<Entry> &entries, Findings &findings) {
  std::string section;
  for (const Entry &entry : entries) {
    if (entry.kind == INIPARSER_SECTION) section = entry.name;
    if (entry.kind != INIPARSER_KEY || !findings.clean()) continue;
    const Entry *found = reference_find(entries, section, entry.name);
    const char *value = iniparser_getstring(store.get(), section.c_str(), entry.name.c_str(), kDefault);
    if (!found) {
      findings.expect(value == kDefault, "a key outside the first stretch of its section was found");
      continue;
    }
    findings.expect(value != kDefault && found->value == value, "iniparser_getstring found another value");
    findings.expect(iniparser_getint(store.get(), section.c_str(), entry.name.c_str(), -7) ==
                        reference_int(found->value, -7),
                    "iniparser_getint misread the value");
    const double real = iniparser_getdouble(store.get(), section.c_str(), entry.name.c_str(), -7.5);
    if (plain_decimal(found->value))
      findings.expect(real == std::strtod(found->value.c_str(), nullptr), "iniparser_getdouble misread");
  }
  findings.expect(iniparser_getstring(store.get(), section.c_str(), "no=key", kDefault) == kDefault,
                  "a key that cannot exist was found");
}

// Setting a key the file holds and one it does not: both read back as set.
void check_setters(Store &store, const std::vector<Entry> &entries, Findings &findings) {
  std::string section = "tarnwick fuzz";
  std::string key = "added";
  for (const Entry &entry : entries) {
    if (entry.kind == INIPARSER_SECTION) section = entry.name;
    if (entry.kind == INIPARSER_KEY) {
      key = entry.name;
      break;
    }
  }
  for (const auto &[wanted_section, wanted_key] :
       {std::pair{section, key}, std::pair{std::string("tarnwick fuzz new"), std::string("k")}}) {
    const std::string value = "set " + key;
    findings.expect(iniparser_setstring(store.get(), wanted_section.c_str(), wanted_key.c_str(),
                                        value.c_str()) == 0,
                    "iniparser_setstring failed");
    const char *read = iniparser_getstring(store.get(), wanted_section.c_str(), wanted_key.c_str(), kDefault);
    findings.expect(read == value.substr(0, 511), "a set value does not read back");
  }
}

bool write_file(const std::string &path, Input input) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(input.data()), static_cast<std::streamsize>(input.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

std::string check_ini_file(Input input) {
  Findings findings;
  const std::string &folder = scratch_folder();
  const std::string source = folder + "/input.ini";
  const std::string first = folder + "/first.ini";
  const std::string second = folder + "/second.ini";
  if (!findings.expect(!folder.empty() && write_file(source, input), "cannot write the input file"))
    return findings.fault();

  Store loaded;
  // Nothing that large is a profile.
  if (input.size() > kLargestFile) {
    findings.expect(!loaded.load(source), "iniparser_load read a file over 64 KiB");
    return findings.fault();
  }
  if (!findings.expect(loaded.load(source), "iniparser_load refused a readable file")) return findings.fault();
  const std::vector<Entry> entries = loaded.entries();
  check_entry_rules(entries, findings);
  // A NUL byte ends a line's text for the reader; what it does with the rest of that line is
  // not pinned down here.
  const std::string_view bytes(reinterpret_cast<const char *>(input.data()), input.size());
  if (bytes.find('\0') == std::string_view::npos)
    findings.expect(entries == ReferenceReader().read(bytes), "the entries differ from the file's lines");

  findings.expect(iniparser_store(loaded.get(), first.c_str()) == 0, "iniparser_store failed");
  Store reread;
  findings.expect(reread.load(first), "the written file does not load");
  const std::vector<Entry> again = reread.entries();
  findings.expect(again == after_round_trip(entries), "a write and a read changed the entries");
  findings.expect(iniparser_store(reread.get(), second.c_str()) == 0, "iniparser_store failed");
  Store third;
  findings.expect(third.load(second) && third.entries() == again, "a second round trip changed the entries");

  check_getters(loaded, entries, findings);
  check_setters(loaded, entries, findings);
  return findings.fault();
}

}  // namespace tarnwick::fuzz

// The INI store's life cycle, lookup and accessors. The reader is in iniparser_load.cpp, the
// writer in iniparser_store.cpp.
#include "config/iniparser.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "config/iniparser_internal.h"

namespace {

// Names compare exactly and case-sensitively. A stored name holds at most 63 bytes, so a wanted
// name longer than that never matches, as a comparison over the first 64 bytes would have it.
bool same_name(const char *stored, std::string_view wanted) { return wanted == stored; }

iniparser_entry_t *entry_at(iniparser_t *ini, int index) {
  return static_cast<iniparser_entry_t *>(list_get_index(&ini->entries, index, nullptr, 0));
}

int first_header_of(iniparser_t *ini, std::string_view section) {
  const int count = list_size(&ini->entries);
  for (int i = 0; i < count; ++i) {
    const iniparser_entry_t *entry = entry_at(ini, i);
    if (entry->kind == INIPARSER_SECTION && same_name(entry->name, section)) return i;
  }
  return -1;
}

// The start of a number as "%d" and "%f" see it: leading blanks skipped, a '+' dropped
// (from_chars only takes '-').
std::string_view number_text(const char *value) {
  std::string_view text(value);
  const auto start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

template <typename Number>
Number parse_number(const char *value, Number def) {
  const std::string_view text = number_text(value);
  Number result{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  (void)end;
  return error == std::errc() ? result : def;
}

}  // namespace

std::size_t iniparser_cut_length(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto is_continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (!is_continuation(limit)) return limit;
  // Back to the lead byte of the sequence that the cut would split; when there is none within
  // reach, the text is not UTF-8 there and every byte is a character of its own.
  std::size_t lead = limit;
  while (lead > 0 && limit - lead < 3 && is_continuation(lead - 1)) --lead;
  if (lead == 0) return limit;
  --lead;
  const unsigned char first = byte(lead);
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return length > limit - lead && first >= 0xC0 ? lead : limit;
}

void iniparser_copy_bounded(char *field, std::size_t size, std::string_view text) {
  const std::size_t length = iniparser_cut_length(text, size - 1);
  if (length > 0) std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

int iniparser_add_entry(iniparser_t *ini, int kind, std::string_view name, std::string_view value,
                        int position) {
  iniparser_entry_t entry;
  std::memset(&entry, 0, sizeof entry);
  entry.kind = kind;
  iniparser_copy_bounded(entry.name, sizeof entry.name, name);
  iniparser_copy_bounded(entry.value, sizeof entry.value, value);
  const void *stored = position < 0 ? list_add(&ini->entries, &entry)
                                    : list_add_index(&ini->entries, position, &entry);
  return stored ? 0 : -1;
}

iniparser_entry_t *iniparser_find(iniparser_t *ini, std::string_view section, std::string_view key) {
  bool in_section = false;
  const int count = list_size(&ini->entries);
  for (int i = 0; i < count; ++i) {
    iniparser_entry_t *entry = entry_at(ini, i);
    if (entry->kind == INIPARSER_SECTION) {
      const bool match = same_name(entry->name, section);
      // Only the first stretch of a section counts: the header after it ends the search.
      if (in_section && !match) return nullptr;
      in_section = in_section || match;
    } else if (in_section && entry->kind == INIPARSER_KEY && same_name(entry->name, key)) {
      return entry;
    }
  }
  return nullptr;
}

extern "C" {

int iniparser_init(iniparser_t *ini) {
  std::memset(ini, 0, sizeof *ini);
  return list_init(&ini->entries, sizeof(iniparser_entry_t));
}

void iniparser_destroy(iniparser_t *ini) {
  if (ini->entries.slots) list_destroy(&ini->entries);
  std::memset(ini, 0, sizeof *ini);
}

const char *iniparser_getstring(iniparser_t *ini, const char *section, const char *key,
                                const char *def) {
  const iniparser_entry_t *entry = iniparser_find(ini, section, key);
  return entry ? entry->value : def;
}

int iniparser_setstring(iniparser_t *ini, const char *section, const char *key, const char *value) {
  if (iniparser_entry_t *entry = iniparser_find(ini, section, key)) {
    iniparser_copy_bounded(entry->value, sizeof entry->value, value);
    return 0;
  }
  const int header = first_header_of(ini, section);
  if (header >= 0) return iniparser_add_entry(ini, INIPARSER_KEY, key, value, header + 1);
  if (iniparser_add_entry(ini, INIPARSER_SECTION, section, "", -1) != 0) return -1;
  if (iniparser_add_entry(ini, INIPARSER_KEY, key, value, -1) != 0) {
    list_remove_index(&ini->entries, list_size(&ini->entries) - 1, nullptr, 0);
    return -1;
  }
  return 0;
}

int iniparser_getint(iniparser_t *ini, const char *section, const char *key, int def) {
  const iniparser_entry_t *entry = iniparser_find(ini, section, key);
  return entry ? parse_number<int>(entry->value, def) : def;
}

int iniparser_setint(iniparser_t *ini, const char *section, const char *key, int value) {
  char text[512];
  std::snprintf(text, sizeof text, "%d", value);
  return iniparser_setstring(ini, section, key, text);
}

double iniparser_getdouble(iniparser_t *ini, const char *section, const char *key, double def) {
  const iniparser_entry_t *entry = iniparser_find(ini, section, key);
  return entry ? parse_number<double>(entry->value, def) : def;
}

int iniparser_setdouble(iniparser_t *ini, const char *section, const char *key, double value) {
  // to_chars ignores the locale, so a Qt program with a German locale still writes '.'.
  char text[512];
  const auto [end, error] = std::to_chars(text, text + sizeof text - 1, value,
                                          std::chars_format::fixed, 6);
  if (error != std::errc()) return -1;
  *end = '\0';
  return iniparser_setstring(ini, section, key, text);
}

}  // extern "C"

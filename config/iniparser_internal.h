// Pieces of the INI store shared by its reader, writer and accessors; not part of the public
// interface.
#ifndef TARNWICK_CONFIG_INIPARSER_INTERNAL_H
#define TARNWICK_CONFIG_INIPARSER_INTERNAL_H

#include <cstddef>
#include <string_view>

#include "config/iniparser.h"

// The key entry of key in the first stretch of section, or nullptr.
iniparser_entry_t *iniparser_find(iniparser_t *ini, std::string_view section, std::string_view key);

// Builds a zeroed entry, copies name and value cut to their fields, and inserts it at position
// (appends when position is negative). 0, or -1 when the list cannot take it.
int iniparser_add_entry(iniparser_t *ini, int kind, std::string_view name, std::string_view value,
                        int position);

// The length of text cut to at most limit bytes without splitting a UTF-8 sequence: a cut never
// leaves a broken character that would make the whole text read as another code page. Bytes
// that are not UTF-8 are cut at limit.
std::size_t iniparser_cut_length(std::string_view text, std::size_t limit);

// Copies text into a field of size bytes, cut by iniparser_cut_length to size - 1 bytes, always
// NUL-terminated.
void iniparser_copy_bounded(char *field, std::size_t size, std::string_view text);

#endif

#include "platform/link_scan.h"

#include <array>

#include "platform/ascii_case.h"

namespace {

constexpr std::array<std::u16string_view, 5> link_prefixes{
    u"http://", u"https://", u"ftp://", u"mailto:", u"www."};
constexpr std::size_t schemes_with_colon = 4; // all but "www."

bool is_ascii_alnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool is_space(char16_t c) {
  return c <= 0x20 || c == 0x7F || c == 0x85 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Characters that end a link: blanks, controls and the ones that quote or bracket an address
// in running text.
bool ends_link(char16_t c) { return is_space(c) || c == u'<' || c == u'>' || c == u'"'; }

bool starts_with_nocase(std::u16string_view text, std::size_t pos, std::u16string_view prefix) {
  if (text.size() - pos < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower_ascii(text[pos + i]) != prefix[i])
      return false;
  return true;
}

// A link may start where the previous character cannot be part of a word or an address.
bool at_boundary(std::u16string_view text, std::size_t pos) {
  if (pos == 0)
    return true;
  char16_t before = text[pos - 1];
  return !is_ascii_alnum(before) && before != u'.' && before != u'/' && before != u'@' &&
         before != u'-' && before != u'_';
}

// Length of the prefix of link_prefixes that starts at pos, 0 for none.
std::size_t prefix_at(std::u16string_view text, std::size_t pos) {
  for (std::u16string_view prefix : link_prefixes)
    if (starts_with_nocase(text, pos, prefix))
      return prefix.size();
  return 0;
}

bool closes_unopened(std::u16string_view link, char16_t close) {
  char16_t open = close == u')' ? u'(' : close == u']' ? u'[' : u'{';
  return link.find(open) == std::u16string_view::npos;
}

// Drops sentence punctuation and unmatched closing brackets from the end of text[start, end).
std::size_t trim_tail(std::u16string_view text, std::size_t start, std::size_t end) {
  while (end > start) {
    char16_t last = text[end - 1];
    bool punctuation = std::u16string_view(u".,;:!?'").find(last) != std::u16string_view::npos;
    bool bracket = (last == u')' || last == u']' || last == u'}') &&
                   closes_unopened(text.substr(start, end - 1 - start), last);
    if (!punctuation && !bracket)
      break;
    --end;
  }
  return end;
}

std::size_t link_end_from(std::u16string_view text, std::size_t pos) {
  while (pos < text.size() && !ends_link(text[pos]))
    ++pos;
  return pos;
}

} // namespace

std::vector<LinkRange> find_links(std::u16string_view text) {
  std::vector<LinkRange> links;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t prefix = at_boundary(text, pos) ? prefix_at(text, pos) : 0;
    if (prefix == 0) {
      ++pos;
      continue;
    }
    std::size_t raw_end = link_end_from(text, pos + prefix);
    std::size_t end = trim_tail(text, pos + prefix, raw_end);
    if (end > pos + prefix)
      links.push_back({pos, end});
    // Nothing inside a word that started a link can start another one.
    pos = raw_end;
  }
  return links;
}

LinkRange find_link_at(std::u16string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] == u'\r' || text[pos] == u'\n')
    return {};
  std::size_t line_start = text.find_last_of(u"\r\n", pos);
  line_start = line_start == std::u16string_view::npos ? 0 : line_start + 1;
  std::size_t line_end = text.find_first_of(u"\r\n", pos);
  if (line_end == std::u16string_view::npos)
    line_end = text.size();
  for (LinkRange link : find_links(text.substr(line_start, line_end - line_start))) {
    LinkRange absolute{link.start + line_start, link.end + line_start};
    if (pos >= absolute.start && pos < absolute.end)
      return absolute;
  }
  return {};
}

bool link_has_scheme(std::u16string_view text) {
  for (std::size_t i = 0; i < schemes_with_colon; ++i)
    if (starts_with_nocase(text, 0, link_prefixes[i]))
      return true;
  return false;
}

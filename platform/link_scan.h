// Link detection in chat text: web and mail addresses only.
//
// A link starts with "http://", "https://", "ftp://", "mailto:" (any case) or "www.", at a
// word boundary, and runs to the next blank, control character, '<', '>' or '"'. Trailing
// punctuation that usually closes a sentence (".,;:!?'") and closing brackets without their
// opening partner inside the link are not part of it. Nothing else is a link: no other scheme,
// no bare "user@host" and no bare "host.name", because the text comes from strangers.
//
// The scan is one pass over the text and never looks back further than one character, so its
// cost is linear in the text's length whatever the text holds.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct LinkRange {
  std::size_t start = 0; // first character of the link
  std::size_t end = 0;   // one past its last character
  friend bool operator==(const LinkRange&, const LinkRange&) = default;
};

// Every link in text, in order; the ranges never overlap. Empty when there is none.
std::vector<LinkRange> find_links(std::u16string_view text);

// The link that covers position pos of text, if any; {0, 0} otherwise. Only the line that holds
// pos is scanned (lines end at '\r' or '\n', which never belong to a link).
LinkRange find_link_at(std::u16string_view text, std::size_t pos);

// True when text (a link found above) has one of the web or mail schemes; false for "www."
// addresses, which the caller opens as http.
bool link_has_scheme(std::u16string_view text);

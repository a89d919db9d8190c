// IRCv3 message tags as a server sends them ("@key=value;+vendor/key;flag :prefix COMMAND ...")
// and the server-time stamp some of them carry. Without sockets: the reader, tests and fuzzers
// drive them directly.
#ifndef TARNWICK_IRC_TAGS_H
#define TARNWICK_IRC_TAGS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick::irc {

// The longest tag section a server may send, its '@' and the blank after it included.
inline constexpr std::size_t kMostTagBytes = 8191;

// Unescapes each well-formed tag of section (the text between '@' and the blank) into out as
// key NUL value NUL, in order; a tag without a value gets an empty one. A tag with an empty or
// malformed key, or a NUL in its value, is left out, as is one that no longer fits. Returns the bytes written.
std::size_t unpack_tags(std::string_view section, char *out, std::size_t room);

// The value of the last tag named key in packed (unpack_tags' form); nothing when it has none.
std::optional<std::string_view> find_tag(std::string_view packed, std::string_view key);

// A server-time stamp, "YYYY-MM-DDThh:mm:ss.sssZ" (the fraction optional, any number of digits),
// as milliseconds since 1970 UTC; nothing for any other text or a time before 1970.
std::optional<std::int64_t> parse_server_time(std::string_view text);

}  // namespace tarnwick::irc

#endif

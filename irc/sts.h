// IRCv3 strict transport security: the value of the "sts" capability, read as the server's
// policy for this host. A plain link is told where to come back with TLS; a TLS link how long
// to insist on TLS from now on.
#ifndef TARNWICK_IRC_STS_H
#define TARNWICK_IRC_STS_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "irc/irc.h"

namespace tarnwick::irc {

struct StsValue {
  std::optional<int> port;          // 1 to 65535
  std::optional<int64_t> duration;  // seconds
};

// "port=6697,duration=300,preload": keys the client does not know are skipped, a key given twice
// counts as its last. nullopt for a malformed value (a port or duration that is not a number in
// range, an empty key), which the client ignores whole.
std::optional<StsValue> parse_sts_value(std::string_view value);

// At registration, for an offer naming "sts" with value: a plain link with a port records the
// upgrade (true: the registration must end here, before anything more is sent in the clear); a
// TLS link with a duration records the policy. A malformed value records nothing.
bool note_sts_offer(irc_t &irc, std::string_view value);

}  // namespace tarnwick::irc

#endif

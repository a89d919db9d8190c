// The secure-connection policies servers gave (IRCv3 strict transport security), kept per host in
// a file beside the profile ("work.ini" keeps its policies in "work.sts"), one line per host:
// "host port expiry" with the expiry in seconds since 1970. Only the user may read or write it:
// a policy removed by someone else would let a connection go out in the clear again.
#ifndef TARNWICK_CONFIG_STS_POLICIES_H
#define TARNWICK_CONFIG_STS_POLICIES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct StsPolicy {
  int port = 0;             // where TLS is to be used
  int64_t expires_at = 0;   // seconds since 1970
};

// The policies file of a profile file path (UTF-8): its ".ini" replaced by ".sts", or ".sts"
// added to a name without it.
std::string sts_policies_path(std::string_view profile_path);

// The policy for host (letters compared without case) that still holds at now; nullopt when the
// file or the host's line is missing, the line is malformed or the policy has expired.
std::optional<StsPolicy> sts_policy_find(const std::string& path, std::string_view host, int64_t now);

// Keeps the policy for host for duration seconds from now (0 removes it), dropping expired lines
// of other hosts. Written whole to a new file of mode 0600 that then replaces the old one. 0 or -1.
int sts_policy_keep(const std::string& path, std::string_view host, int port, int64_t duration, int64_t now);

#endif

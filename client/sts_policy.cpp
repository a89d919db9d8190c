/*
 * Moves the shared session from plain to TLS, either from a policy kept on disk or from a port the
 * server announced, and writes offered policies to that disk file. The session's TLS settings and
 * its port text carry the result from one step to the next, so the change to them must come before
 * the connect that is to use it.
 */
#include "client/sts_policy.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <string>

#include "base/codepage.h"
#include "client/client_state.h"
#include "client/session_model.h"
#include "client/window_thread.h"
#include "config/profile.h"
#include "config/sts_policies.h"
#include "irc/secure.h"
#include "resources/resources.h"

namespace {

int64_t seconds_since_1970() {
  using namespace std::chrono;
  // Wall-clock time, because a policy kept in one run is looked up in another and a steady clock's
  // count need not carry over.
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The policies file beside the profile; empty when the profile's path cannot be formed.
std::string policies_path() {
  char16_t path[kProfilePathSize];
  // One UTF-16 unit takes at most 3 bytes in UTF-8; a surrogate pair takes 4 for its two units.
  char narrow[kProfilePathSize * 3];
  if (program_dir_path(client_state().profile_file, path) != 0 ||
      codepage_from_wide(CODE_PAGE_UTF8, path, narrow, sizeof narrow) < 0)
    return {};
  return sts_policies_path(narrow);
}

// TLS from now on, to port, with the profile's own verification and pin.
void secure_session_to(irc_t& session, int port) {
  irc_tls_t tls{};
  // The current settings are read first, so that writing the whole struct back changes only the
  // enabled flag.
  irc_get_tls(&session, &tls);
  tls.enabled = 1;
  irc_set_tls(&session, &tls);
  std::snprintf(session.port, sizeof session.port, "%d", port);
}

QString line_of(int id, int port) { return QString::fromUtf8(resource_string(id)).arg(port); }

}  // namespace

void sts_apply_kept_policy() {
  irc_t& session = client_state().session;
  irc_tls_t tls{};
  irc_get_tls(&session, &tls);
  // A profile that already uses TLS keeps its own port.
  if (tls.enabled != 0) return;
  const std::string path = policies_path();
  if (path.empty()) return;
  const std::optional<StsPolicy> policy = sts_policy_find(path, session.host, seconds_since_1970());
  if (!policy) return;
  secure_session_to(session, policy->port);
  session_model().tell(kStatusConversation, line_of(IDS_STS_KEPT_POLICY, policy->port));
}

bool sts_take_upgrade() {
  irc_t& session = client_state().session;
  irc_sts_t sts{};
  irc_get_sts(&session, &sts);
  // Port 0 means no upgrade was announced; the session is left untouched.
  if (sts.upgrade_port == 0) return false;
  secure_session_to(session, sts.upgrade_port);
  const QString line = line_of(IDS_STS_UPGRADE, sts.upgrade_port);
  // The call returns once the line has been told, so the line precedes whatever the caller does
  // next.
  run_on_window_thread([line] { session_model().tell(kStatusConversation, line); });
  return true;
}

void sts_keep_offered_policy() {
  const irc_t& session = client_state().session;
  irc_sts_t sts{};
  irc_get_sts(&session, &sts);
  irc_tls_report_t report{};
  irc_get_tls_report(&session, &report);
  // A certificate nobody checked proves nothing about who offered the policy.
  if (sts.has_duration == 0 || report.unchecked != 0) return;
  const std::string path = policies_path();
  if (path.empty()) return;
  // The port is the one this link used, which after an upgrade is the number secure_session_to
  // wrote.
  sts_policy_keep(path, session.host, std::atoi(session.port), sts.duration, seconds_since_1970());
}

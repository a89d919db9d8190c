/*
 * Carries TLS settings from the C interface to the handshake and its outcome back. irc_set_tls
 * puts a bounded copy into the session's side state, secure_link reads it when a link is to be
 * secured, and the report secure_link stores there is what irc_get_tls_report hands out.
 */
#include "irc/secure.h"

#include <string>

#include "irc/connect.h"
#include "irc/session_side.h"
#include "irc/text.h"
#include "net/tls.h"

namespace tarnwick::irc {

namespace {

irc_tls_report_t public_report(const net::TlsReport &report) {
  irc_tls_report_t out{};
  out.untrusted = report.untrusted ? 1 : 0;
  out.unchecked = report.unchecked ? 1 : 0;
  copy_bounded(out.reason, report.reason.c_str());
  copy_bounded(out.fingerprint, report.fingerprint.c_str());
  return out;
}

}  // namespace

int secure_link(irc_t *irc, std::chrono::steady_clock::time_point deadline, int wake_fd, bool *plain_text) {
  const irc_tls_t tls = session_tls(*irc);
  // With TLS off neither the stored report nor *plain_text is written, so the caller has to give
  // plain_text its starting value.
  if (tls.enabled == 0) return 0;
  const net::TlsSettings settings{irc->host, tls.verify != 0, tls.fingerprint, tls.client_cert};
  net::TlsReport report;
  const int result = net::start_tls(&irc->net, settings, deadline, wake_fd, &report);
  // Stored whatever result says, so a failed handshake leaves its reason and fingerprint readable
  // too.
  set_tls_report(*irc, public_report(report));
  if (plain_text != nullptr) *plain_text = report.plain_text;
  return result;
}

}  // namespace tarnwick::irc

using namespace tarnwick::irc;

extern "C" {

int irc_set_tls(irc_t *irc, const irc_tls_t *tls) {
  if (irc == nullptr || tls == nullptr) return -1;
  irc_tls_t copy{};
  copy.enabled = tls->enabled;
  copy.verify = tls->verify;
  copy_bounded(copy.fingerprint, tls->fingerprint);
  copy_bounded(copy.client_cert, tls->client_cert);
  set_session_tls(*irc, copy);
  return 0;
}

void irc_get_tls(const irc_t *irc, irc_tls_t *tls) {
  if (irc == nullptr || tls == nullptr) return;
  *tls = session_tls(*irc);
}

void irc_get_tls_report(const irc_t *irc, irc_tls_report_t *report) {
  if (irc == nullptr || report == nullptr) return;
  *report = tls_report(*irc);
}

}  // extern "C"

#include "client/tls_trust.h"

#include <QString>
#include <optional>
#include <string>

#include "client/client_messages.h"
#include "client/client_state.h"
#include "client/session_model.h"
#include "client/screens.h"
#include "config/iniparser.h"
#include "config/profile.h"
#include "irc/secure.h"
#include "net/tls.h"
#include "resources/resources.h"

namespace {

// A pinned certificate the server no longer shows, as the attempt found it. Window thread only.
struct ChangedCertificate {
  QString pinned;
  QString shown;
  QString profile_file;
};
std::optional<ChangedCertificate> waiting_change;

QString text_of(int id) { return QString::fromUtf8(resource_string(id)); }

QString outcome_line(const irc_tls_report_t& report, bool failed) {
  const QString reason = QString::fromUtf8(report.reason);
  const QString fingerprint = QString::fromUtf8(report.fingerprint);
  if (!failed && report.unchecked != 0)
    return text_of(IDS_TLS_UNCHECKED).arg(reason, fingerprint);
  return text_of(IDS_TLS_REFUSED).arg(reason, fingerprint);
}

bool store_fingerprint(ClientScreens& screens, const QString& fingerprint,
                       const QString& profile_file) {
  const std::u16string file = profile_file.toStdU16String();
  if (tls_trust_fingerprint(file.c_str(), fingerprint.toUtf8().constData()) == 0) return true;
  screens.tell_error(text_of(IDS_PROFILE_NOT_SAVED).arg(profile_file));
  return false;
}

// Yes is the user's word to go ahead: the connect that met the certificate is made again at
// once, now taking it.
void ask_to_trust(ClientScreens& screens, const QString& fingerprint,
                  const QString& profile_file) {
  const QString question = text_of(IDS_TRUST_QUESTION).arg(fingerprint);
  if (!screens.ask(question, text_of(IDS_UNTRUSTED_CAPTION), QuestionDefault::Box)) return;
  // A close while the question was up answered it; the session machinery is gone by now.
  if (client_state().running.load() == 0) return;
  if (store_fingerprint(screens, fingerprint, profile_file)) client_send_message(UM_CONNECT);
}

std::string pinned_fingerprint() {
  irc_tls_t tls{};
  irc_get_tls(&client_state().session, &tls);
  return tls.fingerprint;
}

// Compared as the engine compares them, so a pin typed without colons or in lower case is
// the same certificate.
bool shows_another_than_pinned(const irc_tls_report_t& report, const std::string& pinned) {
  if (pinned.empty() || report.untrusted == 0 || report.fingerprint[0] == '\0') return false;
  return tarnwick::net::normalized_fingerprint(report.fingerprint) !=
         tarnwick::net::normalized_fingerprint(pinned);
}

void hold_changed_certificate(const irc_tls_report_t& report, const std::string& pinned) {
  waiting_change = ChangedCertificate{QString::fromUtf8(pinned.c_str()),
                                      QString::fromUtf8(report.fingerprint),
                                      QString::fromUtf16(client_state().profile_file)};
  session_model().tell(kStatusConversation,
                       text_of(IDS_TLS_CHANGED).arg(waiting_change->pinned, waiting_change->shown));
}

}  // namespace

int tls_trust_fingerprint(const char16_t* profile_file, const char* fingerprint) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return -1;
  // Each step runs only if the one before gave 0, so a profile that fails to load is never
  // overwritten. The destroy below runs in every case.
  int result = profile_ini_load(&ini, profile_file);
  if (result == 0) result = iniparser_setstring(&ini, "server", "tls_fingerprint", fingerprint);
  if (result == 0) result = profile_ini_store(&ini, profile_file);
  iniparser_destroy(&ini);
  return result;
}

bool tls_certificate_changed() {
  irc_tls_report_t report{};
  irc_get_tls_report(&client_state().session, &report);
  return shows_another_than_pinned(report, pinned_fingerprint());
}

bool tls_changed_certificate_waits() { return waiting_change.has_value(); }

void tls_forget_changed_certificate() { waiting_change.reset(); }

void tls_tell_outcome(bool failed) {
  ClientState& state = client_state();
  ClientScreens& screens = client_screens();
  irc_tls_report_t report{};
  irc_get_tls_report(&state.session, &report);
  // What waited is settled by a link that came up or by the next certificate the server showed.
  if (!failed || report.fingerprint[0] != '\0') waiting_change.reset();
  if (report.reason[0] == '\0') return;
  if (!failed && report.unchecked == 0) return;
  const std::string pinned = pinned_fingerprint();
  if (failed && shows_another_than_pinned(report, pinned)) {
    hold_changed_certificate(report, pinned);
    return;
  }
  // Any other failed handshake was told with its attempt (client/attempt_reason.h).
  if (failed && report.untrusted == 0) return;
  session_model().tell(kStatusConversation, outcome_line(report, failed));
  if (!failed || report.untrusted == 0 || report.fingerprint[0] == '\0') return;
  // Queued, so the question follows the failure line the flow's caller is about to show.
  const QString fingerprint = QString::fromUtf8(report.fingerprint);
  const QString profile_file = QString::fromUtf16(state.profile_file);
  screens.queue_for_window([&screens, fingerprint, profile_file] {
    ask_to_trust(screens, fingerprint, profile_file);
  });
}

void tls_review_changed_certificate() {
  if (!waiting_change) return;
  const ChangedCertificate change = *waiting_change;
  ClientScreens& screens = client_screens();
  const bool trusted = screens.warn(text_of(IDS_CHANGED_WARNING).arg(change.pinned, change.shown),
                                    text_of(IDS_CHANGED_CAPTION));
  // A close while the warning was up answered it; the session machinery is gone by now.
  if (client_state().running.load() == 0) return;
  waiting_change.reset();
  if (trusted && store_fingerprint(screens, change.shown, change.profile_file)) {
    client_send_message(UM_CONNECT);
    return;
  }
  if (!trusted) session_model().tell(kStatusConversation, text_of(IDS_TLS_KEPT));
  screens.show_connection_bar(ConnectionBar::Offline);
}

#include "client/tls_trust.h"

#include <QString>

#include "client/client_state.h"
#include "client/session_model.h"
#include "client/screens.h"
#include "config/iniparser.h"
#include "config/profile.h"
#include "irc/secure.h"
#include "resources/resources.h"

namespace {


QString text_of(int id) { return QString::fromUtf8(resource_string(id)); }

QString outcome_line(const irc_tls_report_t& report, bool failed) {
  const QString reason = QString::fromUtf8(report.reason);
  const QString fingerprint = QString::fromUtf8(report.fingerprint);
  if (!failed && report.unchecked != 0)
    return text_of(IDS_TLS_UNCHECKED).arg(reason, fingerprint);
  if (report.untrusted != 0)
    return text_of(IDS_TLS_REFUSED).arg(reason, fingerprint);
  return text_of(IDS_TLS_FAILED).arg(reason);
}

void ask_to_trust(ClientScreens& screens, const QString& fingerprint,
                  const QString& profile_file) {
  const QString question = text_of(IDS_TRUST_QUESTION).arg(fingerprint);
  if (!screens.ask(question, text_of(IDS_UNTRUSTED_CAPTION), QuestionDefault::Box)) return;
  const std::u16string file = profile_file.toStdU16String();
  if (tls_trust_fingerprint(file.c_str(), fingerprint.toUtf8().constData()) != 0)
    screens.tell_error(text_of(IDS_PROFILE_NOT_SAVED).arg(profile_file));
}

}  // namespace

int tls_trust_fingerprint(const char16_t* profile_file, const char* fingerprint) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return -1;
  int result = profile_ini_load(&ini, profile_file);
  if (result == 0) result = iniparser_setstring(&ini, "server", "tls_fingerprint", fingerprint);
  if (result == 0) result = profile_ini_store(&ini, profile_file);
  iniparser_destroy(&ini);
  return result;
}

void tls_tell_outcome(bool failed) {
  ClientState& state = client_state();
  ClientScreens& screens = client_screens();
  char login[256];
  irc_get_login_failure(&state.session, login, sizeof login);
  if (failed && login[0] != '\0')
    session_model().tell(kStatusConversation,
                         text_of(IDS_LOGIN_FAILED).arg(QString::fromUtf8(login)));
  irc_tls_report_t report{};
  irc_get_tls_report(&state.session, &report);
  if (report.reason[0] == '\0') return;
  if (!failed && report.unchecked == 0) return;
  session_model().tell(kStatusConversation, outcome_line(report, failed));
  if (!failed || report.untrusted == 0 || report.fingerprint[0] == '\0') return;
  // Queued, so the question follows the failure line the flow's caller is about to show.
  const QString fingerprint = QString::fromUtf8(report.fingerprint);
  const QString profile_file = QString::fromUtf16(state.profile_file);
  screens.queue_for_window([&screens, fingerprint, profile_file] {
    ask_to_trust(screens, fingerprint, profile_file);
  });
}

#include "client/profile_session.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/profile.h"
#include "config/profile_values.h"
#include "irc/irc.h"
#include "base/codepage.h"
#include "irc/secure.h"

namespace {

// The client certificate is named by its file name, beside the profile; a name that cannot form
// a path there gives an empty path, and the handshake then fails on the missing file rather than
// going on without the certificate the profile asked for.
void client_cert_path(const char *file_name, char *out, std::size_t out_size) {
  out[0] = '\0';
  if (file_name[0] == '\0') return;
  char16_t wide[kProfilePathSize];
  char16_t path[kProfilePathSize];
  if (codepage_to_wide(CODE_PAGE_UTF8, file_name, wide, kProfilePathSize) < 0 ||
      program_dir_path(wide, path) != 0 ||
      codepage_from_wide(CODE_PAGE_UTF8, path, out, out_size) < 0)
    std::snprintf(out, out_size, "%s", "/nonexistent/tls_cert");
}

int set_session_tls(irc_t *session, const ProfileValues &values) {
  irc_tls_t tls{};
  tls.enabled = values.tls != 0 ? 1 : 0;
  tls.verify = values.tls_verify != 0 ? 1 : 0;
  std::snprintf(tls.fingerprint, sizeof tls.fingerprint, "%s", values.tls_fingerprint);
  client_cert_path(values.tls_cert, tls.client_cert, sizeof tls.client_cert);
  return irc_set_tls(session, &tls);
}

// The profile's word for the mechanism; -1 for a word the client does not know, which makes
// the profile invalid rather than letting it connect without the login it asks for.
int sasl_mechanism(const char *word) {
  if (std::strcmp(word, "none") == 0 || word[0] == '\0') return IRC_SASL_NONE;
  if (std::strcmp(word, "plain") == 0) return IRC_SASL_PLAIN;
  if (std::strcmp(word, "external") == 0) return IRC_SASL_EXTERNAL;
  return -1;
}

int set_session_sasl(irc_t *session, const ProfileValues &values) {
  irc_sasl_t sasl{};
  sasl.mechanism = sasl_mechanism(values.sasl);
  if (sasl.mechanism < 0) return -1;
  std::snprintf(sasl.user, sizeof sasl.user, "%s", values.sasl_user);
  std::snprintf(sasl.password, sizeof sasl.password, "%s", values.sasl_pass);
  return irc_set_sasl(session, &sasl);
}

}  // namespace

int profile_load(irc_t *session, ProfileSettings *settings, const char16_t *file_name) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return -1;
  if (profile_ini_load(&ini, file_name) != 0) {
    iniparser_destroy(&ini);
    return -1;
  }
  ProfileValues values;
  profile_values_read(&ini, &values);
  iniparser_destroy(&ini);

  if (irc_init(session, values.host, values.port, values.pass, values.user, values.name,
               values.nick, values.perform, values.channels, values.delay) != 0)
    return -1;
  if (set_session_tls(session, values) != 0 || set_session_sasl(session, values) != 0) {
    irc_destroy(session);
    return -1;
  }
  const uint32_t code_page = values.encoding != 0 ? CODE_PAGE_UTF8 : CODE_PAGE_LOCAL;
  if (profile_settings_init(settings, values.connect_on_startup, values.reconnect_retries,
                            values.part, values.kick, values.quit, code_page, values.bubble,
                            values.sounds, values.led_number, values.led_interval) != 0) {
    irc_destroy(session);
    return -1;
  }
  settings->local_stamps = profile_values_local_stamps(&values) ? 1 : 0;
  std::snprintf(settings->highlight, sizeof settings->highlight, "%s", values.highlight);
  settings->bubble_text = values.bubble_text;
  std::snprintf(settings->ignore, sizeof settings->ignore, "%s", values.ignore);
  settings->logging = values.logging;
  return 0;
}

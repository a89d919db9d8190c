/*
 * Turns a profile file into an initialised IRC session and the client's settings, going from INI
 * store to ProfileValues to the two initialisers, and undoing earlier steps on failure.
 */
#include <cstdint>

#include "config/profile.h"
#include "config/profile_values.h"
#include "irc/irc.h"
#include "base/codepage.h"

int profile_load(irc_t *session, ProfileSettings *settings, const char16_t *file_name) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return -1;
  if (profile_ini_load(&ini, file_name) != 0) {
    iniparser_destroy(&ini);
    return -1;
  }
  ProfileValues values;
  profile_values_read(&ini, &values);
  // The store can go now, since values holds its own copies of the texts.
  iniparser_destroy(&ini);

  if (irc_init(session, values.host, values.port, values.pass, values.user, values.name,
               values.nick, values.perform, values.channels, values.delay) != 0)
    return -1;
  const uint32_t code_page = values.encoding != 0 ? CODE_PAGE_UTF8 : CODE_PAGE_LOCAL;
  if (profile_settings_init(settings, values.connect_on_startup, values.reconnect_retries,
                            values.part, values.kick, values.quit, code_page, values.bubble,
                            values.sounds, values.led_number, values.led_interval) != 0) {
    // A negative number in the file, such as reconnect_retries = -1, ends up here with the session
    // already initialised.
    irc_destroy(session);
    return -1;
  }
  return 0;
}

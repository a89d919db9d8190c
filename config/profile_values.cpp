/*
 * Moves a profile between its INI store and the flat ProfileValues struct. One table ties each
 * section and key to a byte offset and size in the struct, and both the reading and the writing
 * loop walk it, so the two directions cannot disagree on names or types. The same offsets also
 * pick the fallback for a missing key out of kProfileDefaults. A new field needs a row in the
 * table: without one, reading leaves it unset and writing drops it.
 */
#include "config/profile_values.h"

#include <cstddef>
#include <cstring>

#include "config/iniparser_internal.h"
#include "config/profile.h"

namespace {

// One setting: where it lives in the file and in ProfileValues. text_size 0 marks an integer.
struct Setting {
  const char *section;
  const char *key;
  std::size_t offset;
  // Size of the whole array, terminator included: 256 for host, 8 for stamps.
  std::size_t text_size;
};

// Offset and size both come from the field's declaration, so resizing an array in ProfileValues
// needs no change here.
#define TEXT_SETTING(section, key, field) \
  Setting { section, key, offsetof(ProfileValues, field), sizeof(ProfileValues::field) }
#define INT_SETTING(section, key, field) Setting{section, key, offsetof(ProfileValues, field), 0}

// The order in which a complete profile is written: each key lands right after its section's
// header, so every section reads bottom-up in the file.
constexpr Setting kSettings[] = {
    TEXT_SETTING("server", "host", host),
    TEXT_SETTING("server", "port", port),
    TEXT_SETTING("server", "pass", pass),
    INT_SETTING("server", "tls", tls),
    INT_SETTING("server", "tls_verify", tls_verify),
    TEXT_SETTING("server", "tls_fingerprint", tls_fingerprint),
    TEXT_SETTING("server", "tls_cert", tls_cert),
    TEXT_SETTING("server", "sasl", sasl),
    TEXT_SETTING("server", "sasl_user", sasl_user),
    TEXT_SETTING("server", "sasl_pass", sasl_pass),
    TEXT_SETTING("client", "user", user),
    TEXT_SETTING("client", "name", name),
    TEXT_SETTING("client", "nick", nick),
    TEXT_SETTING("client", "perform", perform),
    TEXT_SETTING("client", "stamps", stamps),
    TEXT_SETTING("client", "highlight", highlight),
    TEXT_SETTING("client", "ignore", ignore),
    INT_SETTING("client", "logging", logging),
    TEXT_SETTING("autojoin", "channels", channels),
    INT_SETTING("autojoin", "delay", delay),
    INT_SETTING("connection", "connect_on_startup", connect_on_startup),
    INT_SETTING("connection", "reconnect_retries", reconnect_retries),
    TEXT_SETTING("messages", "part", part),
    TEXT_SETTING("messages", "kick", kick),
    TEXT_SETTING("messages", "quit", quit),
    INT_SETTING("miscellaneous", "encoding", encoding),
    INT_SETTING("miscellaneous", "bubble", bubble),
    INT_SETTING("miscellaneous", "bubble_text", bubble_text),
    INT_SETTING("miscellaneous", "sounds", sounds),
    INT_SETTING("miscellaneous", "led_number", led_number),
    INT_SETTING("miscellaneous", "led_interval", led_interval),
};

#undef TEXT_SETTING
#undef INT_SETTING

// The offset counts bytes, hence the cast to char before adding. Integer rows pass through here
// too, as the address for the memcpy below.
char *text_field(ProfileValues *values, const Setting &setting) {
  return reinterpret_cast<char *>(values) + setting.offset;
}

const char *text_field(const ProfileValues *values, const Setting &setting) {
  return reinterpret_cast<const char *>(values) + setting.offset;
}

// Copies the bytes out, because the table yields only a char pointer, and reading an int32_t
// through a cast of it would lean on alignment and type rules. The row must be an INT_SETTING.
int32_t int_field(const ProfileValues *values, const Setting &setting) {
  int32_t number;
  std::memcpy(&number, text_field(values, setting), sizeof number);
  return number;
}

void set_int_field(ProfileValues *values, const Setting &setting, int32_t number) {
  std::memcpy(text_field(values, setting), &number, sizeof number);
}

}  // namespace

ProfileValues profile_values_for_new() {
  ProfileValues values = kProfileDefaults;
  // TLS and the port change together: the defaults pair plain TCP with 6667.
  values.tls = 1;
  iniparser_copy_bounded(values.port, sizeof values.port, "6697");
  iniparser_copy_bounded(values.stamps, sizeof values.stamps, "local");
  values.logging = 1;
  return values;
}

// The match is exact, so "Local" or an empty text counts as UTC.
bool profile_values_local_stamps(const ProfileValues *values) {
  return std::strcmp(values->stamps, "local") == 0;
}

// Needs no prepared values: each row is stored, from the file or from the defaults.
void profile_values_read(iniparser_t *ini, ProfileValues *values) {
  for (const Setting &setting : kSettings) {
    if (setting.text_size == 0) {
      const int32_t def = int_field(&kProfileDefaults, setting);
      set_int_field(values, setting, iniparser_getint(ini, setting.section, setting.key, def));
    } else {
      const char *text = iniparser_getstring(ini, setting.section, setting.key,
                                             text_field(&kProfileDefaults, setting));
      // The bound is the field's own size, so an overlong text is cut: stamps keeps at most 7
      // bytes.
      iniparser_copy_bounded(text_field(values, setting), setting.text_size, text);
    }
  }
}

// Starts from an empty store instead of loading the old file, so just the table's keys reach the
// disk.
int profile_values_write(const char16_t *file_name, const ProfileValues *values) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return -1;
  for (const Setting &setting : kSettings) {
    // A setter only fails for lack of memory; the file is then written without that key.
    if (setting.text_size == 0)
      (void)iniparser_setint(&ini, setting.section, setting.key, int_field(values, setting));
    else
      (void)iniparser_setstring(&ini, setting.section, setting.key, text_field(values, setting));
  }
  // The result is held back so that the store is released whether or not the file was written.
  const int result = profile_ini_store(&ini, file_name);
  iniparser_destroy(&ini);
  return result;
}

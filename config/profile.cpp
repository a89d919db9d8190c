#include "config/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "config/iniparser_internal.h"
#include "config/profile_folder.h"
#include "base/codepage.h"

namespace {

// A UTF-8 path of up to 255 UTF-16 units takes at most 3 bytes per unit.
constexpr std::size_t kUtf8PathSize = 3 * (kProfilePathSize - 1) + 1;

// Keeps the joined path directly inside its folder: "a.ini" passes, "../a.ini" and ".." do not.
bool is_plain_file_name(std::u16string_view name) {
  return !name.empty() && name != u"." && name != u".." && name.find(u'/') == name.npos;
}

// The file's path in the program's folder, as the file functions take it (UTF-8).
bool profile_path(const char16_t *file_name, char *utf8_path) {
  char16_t wide_path[kProfilePathSize];
  if (program_dir_path(file_name, wide_path) != 0) return false;
  return codepage_from_wide(CODE_PAGE_UTF8, wide_path, utf8_path, kUtf8PathSize) > 0;
}

// folder followed by name into out; false, out untouched, when it would exceed 255 units.
bool join_path(std::u16string_view folder, std::u16string_view name, char16_t *out) {
  // Refused rather than cut: a cut path would name another file.
  if (folder.size() + name.size() > kProfilePathSize - 1) return false;
  // No separator is inserted, so folder must already end in one. With 255 units allowed, a folder
  // of 250 and a name of 5 just fit, with the terminator at index 255.
  folder.copy(out, folder.size());
  name.copy(out + folder.size(), name.size());
  out[folder.size() + name.size()] = u'\0';
  return true;
}

bool allowed_in_name(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= 0x60 && c <= u'z');
}

}  // namespace

int program_dir_path(const char16_t *file_name, char16_t *out) {
  out[0] = u'\0';
  const std::u16string_view name(file_name);
  if (!is_plain_file_name(name)) return -1;
  // No folder: a bare name would be taken from the working folder instead.
  const std::u16string folder = profile_folder();
  if (folder.empty()) return -1;
  return join_path(folder, name, out) ? 0 : -1;
}

int user_or_program_file_path(const char16_t *file_name, char16_t *out) {
  if (program_dir_path(file_name, out) != 0) return -1;
  char utf8[kUtf8PathSize];
  struct stat info {};
  const bool in_profile_folder = codepage_from_wide(CODE_PAGE_UTF8, out, utf8, sizeof utf8) > 0 &&
                                 ::stat(utf8, &info) == 0;
  const std::u16string beside_program = program_folder();
  // The fallback is not checked for existence, so 0 means a path was formed, not that a file is
  // there. If the fallback would be too long, out keeps the profile folder's path.
  if (in_profile_folder || beside_program == profile_folder()) return 0;
  char16_t fallback[kProfilePathSize];
  if (join_path(beside_program, file_name, fallback)) std::copy_n(fallback, kProfilePathSize, out);
  return 0;
}

// After -1 the store is untouched if the path was refused, or emptied if the reading failed;
// iniparser_destroy suits both.
int profile_ini_load(iniparser_t *ini, const char16_t *file_name) {
  char path[kUtf8PathSize];
  if (!profile_path(file_name, path)) return -1;
  return iniparser_load(ini, path);
}

int profile_ini_store(iniparser_t *ini, const char16_t *file_name) {
  char path[kUtf8PathSize];
  if (!profile_path(file_name, path)) return -1;
  return iniparser_store(ini, path);
}

int profile_settings_init(ProfileSettings *settings, int32_t connect_on_startup,
                          int32_t reconnect_retries, const char *part, const char *kick,
                          const char *quit, uint32_t code_page, int32_t bubble, int32_t sounds,
                          int32_t led_number, int32_t led_interval) {
  // Zeroed before the checks, so a refused call leaves an all-zero record rather than old values.
  std::memset(settings, 0, sizeof *settings);
  if (reconnect_retries < 0 || bubble < 0 || led_interval < 0) return -1;
  settings->connect_on_startup = connect_on_startup;
  settings->reconnect_retries = reconnect_retries;
  iniparser_copy_bounded(settings->part, sizeof settings->part, part);
  iniparser_copy_bounded(settings->kick, sizeof settings->kick, kick);
  iniparser_copy_bounded(settings->quit, sizeof settings->quit, quit);
  settings->code_page = code_page;
  settings->bubble = bubble;
  settings->sounds = sounds;
  settings->led_number = led_number;
  settings->led_interval = led_interval;
  return 0;
}

// "Work1" gives 0, while "my work" and "a.ini" give -1 for the space and the dot. An empty name
// gives 0, as the loop never runs.
int profile_name_check(const char16_t *name) {
  for (; *name; ++name)
    if (!allowed_in_name(*name)) return -1;
  return 0;
}

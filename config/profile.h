// Profiles: one INI file per profile in the profile folder (config/profile_folder.h: beside the
// program file, or the XDG config folder of an installed program), and the client's
// ProfileSettings. Filling an IRC session from a profile is the client's (client/profile_session.h):
// the store knows nothing of the engine it configures.
#ifndef TARNWICK_CONFIG_PROFILE_H
#define TARNWICK_CONFIG_PROFILE_H

#include <cstdint>

#include "config/iniparser.h"

// The client's copy of the settings that the session does not hold.
struct ProfileSettings {
  int32_t connect_on_startup;
  int32_t reconnect_retries;  // never negative
  char part[256];
  char kick[256];
  char quit[256];
  uint32_t code_page;  // 65001 (UTF-8) or 0 (the local code page)
  int32_t bubble;      // seconds, never negative
  int32_t sounds;
  int32_t led_number;    // negative: no LED
  int32_t led_interval;  // ms, never negative
  int32_t local_stamps;  // nonzero: time stamps in the user's time zone, else UTC
  char highlight[1024];  // words besides the nick that count as naming the user, comma-separated
  int32_t bubble_text;   // 0: the bubble says who and where only; otherwise also the message
  char ignore[1024];     // the masks of /ignore, separated by blanks ([client] ignore)
  int32_t logging;       // nonzero: the conversations are logged to disk
};

// Wide text buffers of paths and names hold this many units, terminator included.
inline constexpr int kProfilePathSize = 256;

// Writes into out (kProfilePathSize units) the profile folder, its '/' included, followed by
// file_name. -1, with out emptied, when there is no profile folder, the result would exceed 255
// units, or file_name is empty, "." or "..", or holds a '/' (a file name, not a path).
int program_dir_path(const char16_t *file_name, char16_t *out);

// As program_dir_path, but when no such file is in the profile folder and the program's own
// folder differs, the path beside the program file: where an installed program finds a file the
// user may override (the alert sound).
int user_or_program_file_path(const char16_t *file_name, char16_t *out);

// iniparser_load / iniparser_store of the profile file file_name in the profile folder; -1
// also when the name cannot form a path (the store is then unchanged).
int profile_ini_load(iniparser_t *ini, const char16_t *file_name);
int profile_ini_store(iniparser_t *ini, const char16_t *file_name);

// Zeroes settings; -1 when reconnect_retries, bubble or led_interval is negative, else stores
// every field (texts cut to 255 bytes) and returns 0.
int profile_settings_init(ProfileSettings *settings, int32_t connect_on_startup,
                          int32_t reconnect_retries, const char *part, const char *kick,
                          const char *quit, uint32_t code_page, int32_t bubble, int32_t sounds,
                          int32_t led_number, int32_t led_interval);

// 0 when every character is '0'-'9', 'A'-'Z' or 0x60-0x7A ('a'-'z' and '`'), -1 at the first
// that is not. An empty name passes: callers refuse it first.
int profile_name_check(const char16_t *name);

#endif

// The 30 settings of a profile as they stand in its file, their defaults, and the complete write
// of a profile that the profile manager and the preferences dialog share.
#ifndef TARNWICK_CONFIG_PROFILE_VALUES_H
#define TARNWICK_CONFIG_PROFILE_VALUES_H

#include <cstdint>

#include "config/iniparser.h"

// Texts hold UTF-8 bytes, at most 255 (perform and channels 1023), always NUL-terminated.
struct ProfileValues {
  char host[256];
  char port[256];
  char pass[256];
  char user[256];
  char name[256];
  char nick[256];
  char perform[1024];   // raw commands separated by ','
  char channels[1024];  // channels separated by ','
  int32_t delay;        // ms between the perform commands and the joins
  int32_t connect_on_startup;
  int32_t reconnect_retries;
  char part[256];
  char kick[256];
  char quit[256];
  int32_t encoding;      // 0: local code page, anything else: UTF-8
  int32_t bubble;        // seconds
  int32_t sounds;
  int32_t led_number;    // negative: no LED
  int32_t led_interval;  // ms
  int32_t tls;             // 0: plain TCP
  int32_t tls_verify;      // 0: any certificate is taken
  char tls_fingerprint[128];  // SHA-256 of the one certificate taken; empty for none
  char tls_cert[256];      // file name of a PEM client certificate with its key, beside the profile
  char sasl[16];           // "none", "plain" or "external"
  char sasl_user[256];
  char sasl_pass[256];
  char stamps[8];          // the time stamps' clock: "utc" or "local"
  char highlight[1024];    // words besides the nick that name the user, separated by ','
  int32_t bubble_text;     // 0: no message text in the bubble
  char ignore[1024];       // masks whose messages are hidden, separated by blanks
  int32_t logging;         // 0: no conversation is logged
};

// What a missing key or section means.
inline constexpr ProfileValues kProfileDefaults{
    "irc.libera.chat", "6667", "", "user", "Real Name", "change_me", "", "#tarnwick", 5000, 1, 5,
    "", "", "Tarnwick IRC client", 1, 0, 0, -1, 500, 0, 1, "", "", "none", "", "", "utc", "", 0, "", 0};

// What New writes: the defaults, over TLS on the TLS port, stamped in the user's own time, logged.
ProfileValues profile_values_for_new();

// True when values stamp lines in the user's time zone; any word but "local" keeps UTC, the
// stamps of the files written before the key existed.
bool profile_values_local_stamps(const ProfileValues *values);

// Reads all 30 settings from a loaded store, each missing one taking its default.
void profile_values_read(iniparser_t *ini, ProfileValues *values);

// Writes a complete profile file named file_name into the program's folder, replacing the old
// file (its comments and unknown keys are gone afterwards). 0, or -1 when the name cannot form
// a path or the file cannot be written.
int profile_values_write(const char16_t *file_name, const ProfileValues *values);

#endif

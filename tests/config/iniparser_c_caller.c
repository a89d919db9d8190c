/* The INI store used from C11, as a program outside this one would use it. */
#include <string.h>

#include "config/iniparser.h"

/* Sets three values, stores them at path and reads them back; 0 when all came back unchanged. */
int iniparser_c_round_trip(const char *path) {
  iniparser_t ini;
  if (iniparser_init(&ini) != 0) return 1;
  iniparser_setstring(&ini, "server", "host", "irc.example.net");
  iniparser_setint(&ini, "autojoin", "delay", -42);
  iniparser_setdouble(&ini, "misc", "ratio", 0.5);
  int failed = iniparser_store(&ini, path) != 0;
  iniparser_destroy(&ini);
  if (failed || iniparser_init(&ini) != 0) return 2;
  failed = iniparser_load(&ini, path) != 0 ||
           strcmp(iniparser_getstring(&ini, "server", "host", ""), "irc.example.net") != 0 ||
           iniparser_getint(&ini, "autojoin", "delay", 0) != -42 ||
           iniparser_getdouble(&ini, "misc", "ratio", 0.0) != 0.5;
  iniparser_destroy(&ini);
  return failed ? 3 : 0;
}

// The INI writer. Profiles keep the server password in the clear, so files are written owner-only
// and a rewrite never widens what the older file allowed; the new text goes to a temporary file
// beside the old one and replaces it only once it is complete, so a full disk or a crash never
// leaves a half-written profile behind.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/iniparser.h"

namespace {

// Names and values are written whole, as the store holds them, so that everything a store holds
// survives a write and a read.
int write_entry(std::FILE *file, const iniparser_entry_t &entry) {
  switch (entry.kind) {
    case INIPARSER_BLANK: return std::fputs("\n", file);
    case INIPARSER_COMMENT: return std::fprintf(file, ";%s\n", entry.value);
    case INIPARSER_SECTION: return std::fprintf(file, "[%s]\n", entry.name);
    case INIPARSER_KEY: return std::fprintf(file, "%s=%s\n", entry.name, entry.value);
    default: return 0;
  }
}

bool write_entries(std::FILE *file, iniparser_t *ini) {
  const int count = list_size(&ini->entries);
  for (int i = 0; i < count; ++i) {
    const auto *entry =
        static_cast<const iniparser_entry_t *>(list_get_index(&ini->entries, i, nullptr, 0));
    if (write_entry(file, *entry) < 0) return false;
  }
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

// The permission bits the file written to path takes, or -1 when a file there must not be
// replaced. A file without write permission is the user's way of keeping it as it is; root
// passes every permission check, so for the file's owner the bits alone decide.
int replacement_mode(const char *path) {
  struct stat status {};
  if (::stat(path, &status) != 0) return errno == ENOENT ? kOwnerReadWrite : -1;
  const bool writable = status.st_uid == ::geteuid()
                            ? (status.st_mode & S_IWUSR) != 0
                            : ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
  if (!writable) return -1;
  return static_cast<int>(status.st_mode & kOwnerReadWrite);
}

}  // namespace

extern "C" int iniparser_store(iniparser_t *ini, const char *path) {
  const int mode = replacement_mode(path);
  if (mode < 0) return -1;
  std::string temporary = std::string(path) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return -1;
  // Set whatever the umask made of mkstemp's 0600.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    close(fd);
    unlink(temporary.c_str());
    return -1;
  }
  std::FILE *file = fdopen(fd, "w");
  if (!file) {
    close(fd);
    unlink(temporary.c_str());
    return -1;
  }
  const bool written = write_entries(file, ini);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path) != 0) {
    unlink(temporary.c_str());
    return -1;
  }
  return 0;
}

/*
 * Picks the folder that holds the profiles and hands it out as UTF-16 text ending in '/'.
 * profile_folder_decide tests the program's own folder for write access and otherwise builds and
 * creates the XDG folder; its choice goes through profile_folder_set into chosen_folder, which
 * profile_folder reads on each call. Until a folder is set, callers get the program's folder, so
 * the decision must come before the first profile is opened. Paths become UTF-8 just for the
 * system calls.
 */
#include "config/profile_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "config/module_path.h"
#include "base/codepage.h"

namespace {

std::mutex folder_mutex;
std::u16string chosen_folder;  // guarded by folder_mutex; empty: the program's folder

// UTF-8 text never needs more UTF-16 units than it has bytes, so size + 1 is enough with a
// terminator. Text that fails to convert becomes empty.
std::u16string wide_of(const std::string& utf8) {
  std::u16string wide(utf8.size() + 1, u'\0');
  const int units = codepage_to_wide(CODE_PAGE_UTF8, utf8, wide.data(), wide.size());
  wide.resize(units < 0 ? 0 : static_cast<std::size_t>(units));
  return wide;
}

// A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units), hence
// 3 * size + 1.
std::string utf8_of(std::u16string_view wide) {
  if (wide.empty()) return {};
  std::string utf8(3 * wide.size() + 1, '\0');
  const int bytes = codepage_from_wide(CODE_PAGE_UTF8, wide, utf8.data(), utf8.size());
  utf8.resize(bytes < 0 ? 0 : static_cast<std::size_t>(bytes));
  return utf8;
}

// An environment variable that names an absolute path; relative ones are to be ignored.
std::string absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// mkdir -p with mode 0700 for every folder it makes; existing folders are left as they are.
bool make_folders(const std::string& path) {
  // Starting at 1 skips the root slash. "/home/u/.config" gives "/home", "/home/u" and, once no
  // slash is left, the whole path.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // mkdir reports EEXIST for a plain file too, so the end of the path must still prove to be a
  // folder.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creating a file in a folder takes write and search permission. An unknown program folder arrives
// empty and counts as not writable.
bool writable_folder(const std::u16string& folder) {
  const std::string path = utf8_of(folder);
  return !path.empty() && ::access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::u16string program_folder() {
  const std::u16string module = program_module_path();
  const std::size_t slash = module.rfind(u'/');
  return slash == module.npos ? std::u16string() : module.substr(0, slash + 1);
}

std::u16string profile_folder() {
  {
    std::lock_guard lock(folder_mutex);
    if (!chosen_folder.empty()) return chosen_folder;
  }
  return program_folder();
}

void profile_folder_set(std::u16string_view folder) {
  std::lock_guard lock(folder_mutex);
  chosen_folder.assign(folder);
  // Callers append a file name directly, so "/srv/p" is stored as "/srv/p/".
  if (!chosen_folder.empty() && chosen_folder.back() != u'/') chosen_folder += u'/';
}

std::u16string profile_folder_xdg() {
  std::string base = absolute_env("XDG_CONFIG_HOME");
  if (base.empty()) {
    const std::string home = absolute_env("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return wide_of(base + "/tarnwick/");
}

bool profile_folder_decide() {
  if (writable_folder(program_folder())) {
    profile_folder_set(u"");
    return true;
  }
  const std::u16string xdg = profile_folder_xdg();
  const std::string path = utf8_of(xdg);
  if (path.empty() || !make_folders(path.substr(0, path.size() - 1))) {
    std::fprintf(stderr, "tarnwick: no folder for profiles: %s\n",
                 path.empty() ? "neither XDG_CONFIG_HOME nor HOME is an absolute path"
                              : std::strerror(errno));
    return false;
  }
  profile_folder_set(xdg);
  return true;
}

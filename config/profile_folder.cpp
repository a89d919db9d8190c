#include "config/profile_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "config/module_path.h"
#include "config/private_folder.h"
#include "base/codepage.h"

namespace {

std::mutex folder_mutex;
std::u16string chosen_folder;  // guarded by folder_mutex; empty: the program's folder
std::string refusal;           // guarded by folder_mutex; set: no folder at all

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

std::string without_slash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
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
    if (!refusal.empty()) return {};
    if (!chosen_folder.empty()) return chosen_folder;
  }
  return program_folder();
}

std::string profile_folder_refusal() {
  std::lock_guard lock(folder_mutex);
  return refusal;
}

void profile_folder_set(std::u16string_view folder) {
  std::lock_guard lock(folder_mutex);
  refusal.clear();
  chosen_folder.assign(folder);
  if (!chosen_folder.empty() && chosen_folder.back() != u'/') chosen_folder += u'/';
}

namespace {

// The XDG base folder that variable names when it holds an absolute path, else $HOME with
// home_default after it, without a trailing '/'; empty when neither is usable.
std::string xdg_base(const char* variable, const char* home_default) {
  std::string base = absolute_env(variable);
  if (base.empty()) {
    const std::string home = absolute_env("HOME");
    if (home.empty()) return {};
    base = home + home_default;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

std::u16string profile_folder_xdg() {
  const std::string base = xdg_base("XDG_CONFIG_HOME", "/.config");
  return base.empty() ? std::u16string() : wide_of(base + "/tarnwick/");
}

std::u16string logs_folder() {
  const std::u16string profiles = profile_folder();
  if (profiles.empty()) return {};
  if (profiles == program_folder()) return profiles + u"logs/";
  const std::string base = xdg_base("XDG_DATA_HOME", "/.local/share");
  return base.empty() ? std::u16string() : wide_of(base + "/tarnwick/logs/");
}

namespace {

// Why the XDG folder cannot hold profiles; empty when it can (made if missing).
std::string xdg_folder_refusal(const std::string& path) {
  if (path.empty()) return "neither XDG_CONFIG_HOME nor HOME is an absolute path";
  const std::string folder = path.substr(0, path.size() - 1);
  if (std::string problem = private_folder_make(folder); !problem.empty()) return problem;
  return private_folder_refusal(folder, false);
}

void refuse(const std::string& reason) {
  std::fprintf(stderr, "tarnwick: no folder for profiles: %s\n", reason.c_str());
  std::lock_guard lock(folder_mutex);
  refusal = reason;
  chosen_folder.clear();
}

}  // namespace

bool profile_folder_decide() {
  const std::u16string beside = program_folder();
  // A program folder that others may write is no place for profiles even when we may write it.
  if (writable_folder(beside) && private_folder_refusal(without_slash(utf8_of(beside)), false).empty()) {
    profile_folder_set(u"");
    return true;
  }
  const std::u16string xdg = profile_folder_xdg();
  if (const std::string reason = xdg_folder_refusal(utf8_of(xdg)); !reason.empty()) {
    refuse(reason);
    return false;
  }
  profile_folder_set(xdg);
  return true;
}

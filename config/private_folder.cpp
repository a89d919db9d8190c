#include "config/private_folder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The group of one user alone (Debian's user private groups): it names the user and lists
// nobody else, so its write permission gives no other user anything.
bool is_private_group(gid_t group) {
  const passwd* user = ::getpwuid(::geteuid());
  const struct group* entry = ::getgrgid(group);
  if (user == nullptr || entry == nullptr || user->pw_gid != group) return false;
  if (std::strcmp(entry->gr_name, user->pw_name) != 0) return false;
  for (char** member = entry->gr_mem; *member != nullptr; ++member)
    if (std::strcmp(*member, user->pw_name) != 0) return false;
  return true;
}

}  // namespace

std::string private_folder_refusal(const std::string& path, bool refuse_links) {
  struct stat info {};
  const int examined = refuse_links ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info);
  if (examined != 0) return path + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return path + " is a link";
  if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
  if (info.st_uid != ::geteuid()) return path + " belongs to another user";
  const bool others_write = (info.st_mode & S_IWOTH) != 0 ||
                            ((info.st_mode & S_IWGRP) != 0 && !is_private_group(info.st_gid));
  if (others_write) return path + " can be written by other users";
  return {};
}

std::string private_folder_make(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0) {
      const int error = errno;
      struct stat info {};
      if (error != EEXIST) return part + ": " + std::strerror(error);
      if (::stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return part + " is not a folder";
    }
    if (slash == std::string::npos) break;
  }
  return {};
}

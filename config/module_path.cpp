/*
 * Gives the program's path, either the one set last or, while that is empty, the target of
 * /proc/self/exe, looked up again on each call.
 */
#include "config/module_path.h"

#include <unistd.h>

#include <climits>
#include <mutex>

#include "base/codepage.h"

namespace {

std::mutex path_mutex;
std::u16string chosen_path;  // guarded by path_mutex; empty: use the executable's

std::u16string executable_path() {
  char bytes[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", bytes, sizeof bytes);
  if (length <= 0) return {};
  // UTF-8 never needs more UTF-16 units than bytes, so this size always suffices.
  std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
  const int units = codepage_to_wide(CODE_PAGE_UTF8, std::string_view(bytes, length), wide.data(),
                                     wide.size());
  wide.resize(units < 0 ? 0 : static_cast<std::size_t>(units));
  return wide;
}

}  // namespace

void program_module_path_set(std::u16string_view path) {
  std::lock_guard lock(path_mutex);
  chosen_path.assign(path);
}

std::u16string program_module_path() {
  {
    // The copy is made under the lock, which is released before the slower link lookup.
    std::lock_guard lock(path_mutex);
    if (!chosen_path.empty()) return chosen_path;
  }
  return executable_path();
}

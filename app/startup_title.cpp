// The main window's title and the command line it is built from.
#include "app/startup.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace {

constexpr std::u16string_view kManagerSuffix = u" Profile Manager";
constexpr std::u16string_view kProfileExtension = u".ini";

// The profile name an argument names, or nothing when it names none.
bool profile_name_of(std::u16string_view argument, std::u16string_view& name) {
  const std::size_t extension = argument.find(kProfileExtension);
  if (extension == std::u16string_view::npos) return false;
  const std::size_t slash = argument.rfind(u'/');
  const std::size_t start = slash == std::u16string_view::npos ? 0 : slash + 1;
  // "dir.ini/work.ini": the first ".ini" ends a folder's name, not the profile's.
  if (extension < start) return false;
  name = argument.substr(start, extension - start);
  return true;
}

void append_cut(char16_t* title, int capacity, std::u16string_view text) {
  std::u16string_view current(title);
  const std::size_t room = static_cast<std::size_t>(capacity - 1) - std::min<std::size_t>(current.size(), capacity - 1);
  const std::size_t count = std::min(room, text.size());
  std::copy_n(text.data(), count, title + current.size());
  title[current.size() + count] = u'\0';
}

}  // namespace

int build_window_title(char16_t* title, int capacity, std::u16string_view command_line) {
  if (title == nullptr || capacity < 1) return -1;
  if (command_line.empty()) {
    append_cut(title, capacity, kManagerSuffix);
    return 0;
  }
  std::u16string_view name;
  if (!profile_name_of(command_line, name)) return -1;
  append_cut(title, capacity, u" ");
  append_cut(title, capacity, name);
  return 0;
}

QString command_line_of(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments.join(QLatin1Char(' '));
}

// The C headers come before Qt's: Qt's "slots" keyword macro would eat list_t's field.
#include "client/client_state.h"

#include "ui/window_title.h"

#include "resources/resources.h"

#include <algorithm>
#include <string>

namespace {

// Starts with a space because it is appended directly to the program's name.
constexpr std::u16string_view kManagerSuffix = u" Profile Manager";
constexpr std::u16string_view kProfileExtension = u".ini";

// The profile name an argument names, or nothing when it names none.
bool profile_name_of(std::u16string_view argument, std::u16string_view& name) {
  // For "profiles/work.ini" the extension is at 13 and the slash at 8, so the name is the 4 units
  // from 9, "work". Anything after the first ".ini" is ignored. The name is a view into argument
  // and lasts only as long as its text.
  const std::size_t extension = argument.find(kProfileExtension);
  if (extension == std::u16string_view::npos) return false;
  const std::size_t slash = argument.rfind(u'/');
  const std::size_t start = slash == std::u16string_view::npos ? 0 : slash + 1;
  // "dir.ini/work.ini": the first ".ini" ends a folder's name, not the profile's.
  if (extension < start) return false;
  name = argument.substr(start, extension - start);
  return true;
}

// title must already hold a terminated string. With capacity 10 and "abcd" in it, room is 5, so
// "Client" goes in as "Clien" and the terminator lands at index 9. The min keeps the unsigned
// subtraction from wrapping when title is already full.
void append_cut(char16_t* title, int capacity, std::u16string_view text) {
  std::u16string_view current(title);
  const std::size_t room = static_cast<std::size_t>(capacity - 1) - std::min<std::size_t>(current.size(), capacity - 1);
  const std::size_t count = std::min(room, text.size());
  std::copy_n(text.data(), count, title + current.size());
  title[current.size() + count] = u'\0';
}

}  // namespace

// Extends the text already in title, so the caller puts the program's name there first. An
// argument that names no profile gives -1 and leaves title as it was.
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

QString window_title_of_profile(const QString& file_name) {
  char16_t title[kStateTextSize] = {};
  const QString name = QString::fromUtf8(resource_string(IDS_APP_NAME));
  append_cut(title, kStateTextSize, std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()),
                                                           static_cast<std::size_t>(name.size())));
  const std::u16string argument = file_name.toStdU16String();
  // The empty name is ruled out first, since build_window_title would take it as a request for the
  // manager's title.
  if (file_name.isEmpty() || build_window_title(title, kStateTextSize, argument) != 0) return {};
  return QString::fromUtf16(title);
}

// The main window's title: the program's name and the profile it runs, or " Profile Manager".
// One window per title, so the title also names the single-instance lock of each profile.
#pragma once

#include <QString>

#include <string_view>

// Appends the title part of command_line to title, a terminated text in a buffer of capacity
// units; the whole title is cut at capacity - 1 units. An empty command line appends
// " Profile Manager". Otherwise the argument must hold ".ini": the profile name runs from after
// its last '/' (from its start without one) to before its first ".ini", and one blank and the name
// are appended. Returns 0, or -1 with title unchanged when the argument names no profile: no
// ".ini", or its first ".ini" lies before its last '/' (a folder name, not a profile's).
int build_window_title(char16_t* title, int capacity, std::u16string_view command_line);

// The title of the client window that runs the profile file_name ("work.ini": "Tarnwick work");
// empty when file_name names no profile.
QString window_title_of_profile(const QString& file_name);

// The preferences dialog: every setting of one profile in a tall, scrolling form (dialog template
// kPreferencesDialog), checked when the user confirms and written as a complete profile file.
#pragma once

#include <QString>

class QWidget;

// Who opens the dialog decides where the values come from and where they go.
// "manager": every field from the profile file; OK writes the file only.
// "client": server, client and auto-join fields from the file, the rest from the running
// ProfileSettings of ClientState; OK writes the file and puts the new connection, messages and
// miscellaneous values into the running settings at once.
inline constexpr char16_t kPreferencesCallerManager[] = u"manager";
inline constexpr char16_t kPreferencesCallerClient[] = u"client";

// Runs the dialog modally over parent for profile_file (a file name in the program's folder).
// Returns 1 when the profile was saved, 0 when the dialog was cancelled or closed (or could not
// be built). A value that cannot be saved (a check fails, or the profile file could not hold it
// as it is) is reported in an error box and the dialog stays open with the user's input, that
// box focused. A failed save says "... cannot be written." and keeps the dialog open; a client's
// running settings change only once the file is saved.
int preferences_dialog_show(QWidget* parent, const QString& caller_kind,
                            const QString& profile_file);

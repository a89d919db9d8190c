// Where profiles live. A portable copy keeps them beside the program file; an installed program,
// whose folder the user cannot write, keeps them in $XDG_CONFIG_HOME/tarnwick/ (by default
// ~/.config/tarnwick/). Start-up decides once for the whole process, so the profile manager, the
// clients it launches and the alert sound all look in the same place.
#ifndef TARNWICK_CONFIG_PROFILE_FOLDER_H
#define TARNWICK_CONFIG_PROFILE_FOLDER_H

#include <string>
#include <string_view>

// The folder of profiles, ending in '/': the chosen one, else the program file's folder; empty
// when the program path is unknown or profile_folder_decide refused every folder.
std::u16string profile_folder();

// Applies the rule: beside the program when its folder is writable for this user and by nobody
// else, else the XDG folder, created (mode 0700, parents too) when missing. The folder taken must
// be the user's own, which no other user may write: a profile names the server that receives the
// user's passwords. False, with a line on stderr and no folder at all, when no folder qualifies.
bool profile_folder_decide();

// Why profile_folder_decide found no folder ("/x/file is not a folder"); empty when it found one.
std::string profile_folder_refusal();

// The folder that profile_folder_decide would take when the program's folder is not writable:
// $XDG_CONFIG_HOME/tarnwick/ when that variable holds an absolute path, else $HOME/.config/tarnwick/;
// empty when neither is usable.
std::u16string profile_folder_xdg();

// The folder of conversation logs, ending in '/': logs/ beside the profiles for a portable copy
// (the profiles beside the program file), else $XDG_DATA_HOME/tarnwick/logs/ when that variable
// holds an absolute path, else $HOME/.local/share/tarnwick/logs/; empty when none is known. Nothing
// is made here: the log writer makes and checks the folder it uses.
std::u16string logs_folder();

// Chooses the folder directly (tests), forgetting a refusal; an empty folder returns to the
// program's folder.
void profile_folder_set(std::u16string_view folder);

// The program file's folder, ending in '/'; empty when the program path is unknown.
std::u16string program_folder();

#endif

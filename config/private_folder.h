// Folders that hold what another user must not plant or change: the profiles (a profile names
// the server that receives the user's passwords) and the single-instance locks.
#ifndef TARNWICK_CONFIG_PRIVATE_FOLDER_H
#define TARNWICK_CONFIG_PRIVATE_FOLDER_H

#include <string>

// Why path (UTF-8, without a trailing '/') is no folder of this user's own: it is missing or no
// folder, belongs to another user, or other users may write it (its group may, unless that group
// is the user's private one). Empty when it is the user's own. A link at path is followed unless
// refuse_links, where a link is itself a reason: in a folder that others may write, a link could
// lead anywhere.
std::string private_folder_refusal(const std::string& path, bool refuse_links);

// mkdir -p, each folder it makes with mode 0700; folders already there are left as they are.
// Empty on success, else why not ("/x/file is not a folder", "/x: Permission denied").
std::string private_folder_make(const std::string& path);

#endif

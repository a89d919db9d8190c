// The options of the command line that answer on the console instead of opening a window:
// --help, --version and --search, and the refusal of any other argument that begins with "--".
#pragma once

#include <optional>

// The exit code when the first argument is an option, having done what it asks (usage or
// version on stdout, the search's lines on stdout, a refusal and the usage on stderr); none when
// the command line is for a window (no argument, or a profile's file).
std::optional<int> command_options_run(int argc, char** argv);

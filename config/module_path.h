// The program file's full path, from which profile files and the alert sound are found. Start-up
// leaves it at its default (the running executable); tests point it into a temporary folder.
#ifndef TARNWICK_CONFIG_MODULE_PATH_H
#define TARNWICK_CONFIG_MODULE_PATH_H

#include <string>
#include <string_view>

// Replaces the program path; an empty path returns to the default. Safe from any thread.
void program_module_path_set(std::u16string_view path);

// The path set last, else the running executable's (/proc/self/exe, read as UTF-8); empty when
// neither is known.
std::u16string program_module_path();

#endif

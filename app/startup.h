// Program start-up: the mode from the command line, the main window's title, one window per
// title, the accelerators, the event loop, and SIGTERM / SIGINT closing the main window as its
// own close does.
#pragma once

#include <QString>

#include "ui/window_title.h"

#include <functional>
#include <string_view>

class QWidget;

// The command line as one text: the arguments after the program's name, joined by blanks, taken
// literally.
QString command_line_of(int argc, char** argv);

// Installs accelerator table kAcceleratorTable on the main window: each entry runs its command
// through run_command while the window is the active one, whichever of its controls has the
// keyboard focus.
void accelerators_install(QWidget* window, std::function<void(int command)> run_command);

// Takes SIGTERM and SIGINT from the first moment of the process: until
// close_on_termination_signals names the main window they end the process at once with exit
// code 0 (a profile read or a start-up message box may be holding the window thread, and no
// session is up yet). Once per process; later calls do nothing.
void termination_signals_install();

// From now on SIGTERM and SIGINT close window (as its close button does) from the event loop.
// Installs the handlers if that has not happened yet; a later call retargets them.
void close_on_termination_signals(QWidget* window);

// The whole program: a console option (app/command_options.h) answered without a window, or
// start-up, the main window of the chosen mode, the event loop. Returns the exit code: the
// option's, the event loop's, or 0 when start-up gives up (no program path, an argument that
// names no profile, a window with the same title already running).
int program_run(int argc, char** argv);

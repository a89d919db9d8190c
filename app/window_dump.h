// A look at the running program from outside, for its end-to-end tests and the screenshot
// script: when TARNWICK_WINDOW_DUMP names a file, the main window's title, tabs, their lines and
// nick lists, where each view on screen is scrolled to and its mark of new lines below, each
// view's marker line, where the input line, "Send" and the soft keys lie, which widget has the keyboard
// focus and which modal box is in front, the profile manager's rows and labels, the message
// boxes shown with their buttons, the open popup menus with their entries and the other dialogs
// with their labels, fields (and where they lie), lists (columns, sort order, rows on screen) and buttons are written to it as tab-separated lines whenever they change;
// when TARNWICK_WINDOW_GRAB names a file, a PNG picture
// of the window is written there too. Each line of a view also shows how its first word after the
// stamp (the sender's nick) is drawn: its colour and weight. When TARNWICK_STAMP_CLOCK names a
// file, the time stamps read their time (Unix seconds) from it, so a test can cross a midnight.
// Without these variables nothing happens.
#pragma once

class QWidget;

void window_dump_start(QWidget* window);

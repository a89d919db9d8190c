// Resolution scaling and the client window's layout.
//
// Every on-screen size is given for a 96-dpi screen and scaled to the real one. The client
// window recomputes the layout at every resize; its children and the chat windows are placed in
// the rectangles of ClientWidgets::layout. Use it from the window thread only.
#pragma once

#include "ui/client_layout.h"

// The primary screen's logical pixels per inch across and down; -1 when there is no screen.
int screen_dpi_x();
int screen_dpi_y();

// n design pixels at dpi: (n * dpi + 48) / 96 in integer arithmetic, so a positive result is
// rounded to the nearest pixel, halves upward. A dpi of -1 (no screen) gives 0 or less.
int scale_by_dpi(int n, int dpi);

// n scaled with ClientState::dpi_x / dpi_y.
int scale_x(int n);
int scale_y(int n);

// The layout of a client area of width x height at the given resolution. Nothing is moved. The
// tab row is 20 design pixels high, or tab_row_height pixels when its tabs need more for their
// font (descenders included); the rows below move down by the difference.
ClientLayout client_layout_compute(int width, int height, int dpi_x, int dpi_y,
                                   int tab_row_height = 0);

// Fills ClientWidgets::layout for a client area of width x height with ClientState's dpi_x and
// dpi_y, the tab row at least tab_row_height high. Nothing is moved here: the client window moves
// its children and the chat windows.
void client_layout_update(int width, int height, int tab_row_height = 0);

// The program's icon as a QIcon.
#pragma once

#include <QIcon>

// Icon id (101) drawn from its SVG when Qt can read SVG, else from the PNG renderings of the same
// mark at 16, 32 and 64 pixels. A null icon for other ids.
QIcon app_icon(int id);

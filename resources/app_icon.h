// The program's icon as a QIcon.
#pragma once

#include <QIcon>

// Icon kAppIcon from the PNG renderings of its SVG at 16, 32 and 64 pixels (Qt scales the nearest
// one for other sizes). A null icon for other ids.
QIcon app_icon(int id);

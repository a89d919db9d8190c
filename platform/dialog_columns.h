// Room for the labels of a dialog template in the font it is shown in.
//
// A template gives each label a width in dialog units, which follow the font's average character
// width; a label whose words are wider than average ("Delay Before Join") may still not fit, and
// wrapped into a second line it would be cut off by a row only one line high. Such a label's
// column is widened by what its text lacks: every control that starts at or right of the column's
// right edge moves right by as much, and every control reaching across that edge (a group box, a
// check box under the column) grows by as much, so rows stay aligned.
#pragma once

#include <QRect>

#include <span>
#include <vector>

#include "resources/resources.h"

class QFontMetrics;

// rects are the controls' rectangles in pixels, in the order of controls, as the template places
// them; they are changed in place. Returns how much wider the dialog has become.
int widen_label_columns(std::span<const DialogControl> controls, std::vector<QRect>& rects,
                        const QFontMetrics& metrics);

// The narrowest width at which text, wrapped at blanks, fits into height; the text's one-line
// width when it does not fit that height at any width.
int label_width_needed(const QString& text, int height, const QFontMetrics& metrics);

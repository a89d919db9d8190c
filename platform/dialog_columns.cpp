#include "platform/dialog_columns.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <climits>
#include <set>

namespace {

bool fits(const QString& text, int width, int height, const QFontMetrics& metrics) {
  const QRect needed = metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, text);
  return needed.width() <= width && needed.height() <= height;
}

bool is_text_label(const DialogControl& control) {
  return control.kind == ControlKind::Static && control.text != nullptr && *control.text != '\0';
}

// How much the labels ending at edge lack, at their present widths.
int shortfall_at(int edge, std::span<const DialogControl> controls, const std::vector<QRect>& placed,
                 const std::vector<QRect>& rects, const QFontMetrics& metrics) {
  int shortfall = 0;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (!is_text_label(controls[i]) || placed[i].x() + placed[i].width() != edge) continue;
    const int needed =
        label_width_needed(QString::fromUtf8(controls[i].text), rects[i].height(), metrics);
    shortfall = std::max(shortfall, needed - rects[i].width());
  }
  return shortfall;
}

}  // namespace

int label_width_needed(const QString& text, int height, const QFontMetrics& metrics) {
  // Past its one-line width (and a character's worth for the bearings), more width changes
  // nothing; below it, a narrower width only fits when the wrapped lines still do.
  const int one_line = metrics.horizontalAdvance(text) + metrics.maxWidth();
  if (!fits(text, one_line, height, metrics)) return metrics.horizontalAdvance(text);
  int low = 1;
  int high = one_line;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (fits(text, middle, height, metrics))
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

int widen_label_columns(std::span<const DialogControl> controls, std::vector<QRect>& rects,
                        const QFontMetrics& metrics) {
  const std::vector<QRect> placed = rects;  // edges are compared where the template put them
  std::set<int> edges;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (is_text_label(controls[i])) edges.insert(placed[i].x() + placed[i].width());
  int widened = 0;
  // Left to right, since widening one column also widens the labels that reach across it.
  for (const int edge : edges) {
    const int shortfall = shortfall_at(edge, controls, placed, rects, metrics);
    if (shortfall <= 0) continue;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      if (placed[i].x() >= edge)
        rects[i].translate(shortfall, 0);
      else if (placed[i].x() + placed[i].width() >= edge)
        rects[i].setWidth(rects[i].width() + shortfall);
    }
    widened += shortfall;
  }
  return widened;
}

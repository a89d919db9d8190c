#include "platform/chat_view_layout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QTextOption>

#include <algorithm>
#include <cmath>

QColor colour_to_qcolor(Colour colour) {
  // Red is the low byte: 0x0000FF is pure red and 0xFF0000 pure blue.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

namespace {

// The format of a style run; a plain run (the usual case) sets its colour only.
QTextCharFormat run_format(const StyleRun& run) {
  QTextCharFormat format;
  format.setForeground(colour_to_qcolor(run.colour));
  if (run.background != kNoBackground)
    format.setBackground(colour_to_qcolor(run.background));
  if (run.effects == 0)
    return format;
  if (run.effects & EFFECT_BOLD)
    format.setFontWeight(QFont::Bold);
  if (run.effects & EFFECT_ITALIC)
    format.setFontItalic(true);
  if (run.effects & EFFECT_UNDERLINE)
    format.setFontUnderline(true);
  if (run.effects & EFFECT_STRIKE)
    format.setFontStrikeOut(true);
  if (run.effects & EFFECT_MONOSPACE)
    format.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
  return format;
}

QList<QTextLayout::FormatRange> run_formats(const ChatViewText& text, int start, int end) {
  QList<QTextLayout::FormatRange> formats;
  const std::vector<StyleRun> runs = text.runsIn(start, end);
  for (auto run = runs.begin(); run != runs.end(); ++run) {
    int from = run->start;
    int to = std::next(run) == runs.end() ? end : std::next(run)->start;
    QTextLayout::FormatRange range;
    range.start = from - start;
    range.length = to - from;
    range.format = run_format(*run);
    formats.append(range);
  }
  return formats;
}

void add_link_underlines(QList<QTextLayout::FormatRange>& formats,
                         const std::vector<LinkRange>& links) {
  for (LinkRange link : links) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(link.start);
    range.length = static_cast<int>(link.end - link.start);
    // Sets the underline alone, so the text under a link keeps its run's colours.
    range.format.setFontUnderline(true);
    formats.append(range);
  }
}

// Where the rows after the first begin: under the line's hanging point, so that no row but the
// first starts at the left edge, where the stamps stand, and text that wraps cannot pass for a
// line of its own. At least two characters in; at most a third of the width, so that a narrow
// view keeps two thirds of each row for the words.
qreal hanging_indent(const QTextLine& first, int hang, int width, const QFont& font) {
  const qreal most = width / 3.0;
  const qreal least = std::min(most, 2 * QFontMetricsF(font).averageCharWidth());
  const bool on_first_row = hang <= first.textStart() + first.textLength();
  const qreal at = on_first_row ? first.cursorToX(hang) : most;
  return std::floor(std::clamp(at, least, most));
}

int lay_out(QTextLayout& layout, int width, int hang) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The stamp and the nick lead every line; right-to-left text further on must not make the
  // paragraph right-to-left and move them.
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  width = std::max(1, width);
  QTextLine first = layout.createLine();
  qreal y = 0;
  qreal indent = 0;
  if (first.isValid()) {
    first.setLineWidth(width);
    first.setPosition(QPointF(0, 0));
    y = first.height();
    indent = hanging_indent(first, hang, width, layout.font());
  }
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    row.setLineWidth(std::max<qreal>(1, width - indent));
    row.setPosition(QPointF(indent, y));
    y += row.height();
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(y));
}

} // namespace

ChatViewLine& ChatViewLayoutCache::line(const ChatViewText& text, int i, int width,
                                        const QFont& font) {
  auto& slot = lines_[text.lineSerial(i)];
  if (slot && slot->version == text.lineVersion(i) && slot->width == width)
    return *slot;
  ++made_;
  slot = std::make_unique<ChatViewLine>();
  int start = text.lineStart(i);
  int end = text.lineEnd(i);
  QString content = text.range(start, end);
  slot->version = text.lineVersion(i);
  slot->width = width;
  slot->links = find_links(std::u16string_view(QStringView(content).utf16(), content.size()));
  auto formats = run_formats(text, start, end);
  add_link_underlines(formats, slot->links);
  slot->layout.setText(content);
  slot->layout.setFont(font);
  slot->layout.setFormats(formats);
  slot->height = std::max(lay_out(slot->layout, width, text.lineHang(i)), QFontMetrics(font).height());
  return *slot;
}

// A screen holds a few dozen lines; a client with a hundred busy channel tabs must not keep a
// few hundred laid-out lines per tab (about 1.5 MB) for tabs nobody looks at.
void ChatViewLayoutCache::keepOnly(std::uint64_t first, std::uint64_t last) {
  // Small caches are left whole, so short scrolls back find their layouts again.
  if (lines_.size() < 32)
    return;
  // Both ends are kept. References that line() returned for erased lines are dead after this.
  std::erase_if(lines_, [&](const auto& entry) { return entry.first < first || entry.first > last; });
}

// The message view's reading back and marker: the mark of the lines that came below while the
// view is scrolled up, and the rule after the last line its reader saw before looking away.
#include "platform/chat_view.h"

#include "platform/chat_view_layout.h"
#include "resources/resources.h"

#include <QLocale>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <climits>

namespace {

constexpr int mark_margin = 4;
constexpr Colour marker_colour = 0x2828C6; // red, a bar across the view: found at a glance

QString new_lines_text(int count) {
  const int id = count == 1 ? IDS_NEW_LINE_BELOW : IDS_NEW_LINES_BELOW;
  // The wording is English, and so are its numbers' thousands separators.
  return QString::fromUtf8(resource_string(id)).arg(QLocale(QLocale::English).toString(count));
}

} // namespace

// A tap on the mark is a tap on the view: the press gives the view the focus (the mark takes
// none), and the pen-up that follows is the view's, which its owner uses to hand the focus on.
void ChatView::makeNewLinesMark() {
  new_lines_mark_ = new QPushButton(viewport());
  new_lines_mark_->setObjectName(QStringLiteral("new_lines_mark"));
  new_lines_mark_->setFocusPolicy(Qt::NoFocus);
  new_lines_mark_->setCursor(Qt::PointingHandCursor);
  new_lines_mark_->hide();
  connect(new_lines_mark_, &QPushButton::clicked, this, [this] {
    scrollToBottom();
    emit penUp();
  });
}

const QWidget* ChatView::newLinesMark() const { return new_lines_mark_; }

// Lines appended from now on count as new until the view is back at the bottom.
void ChatView::leaveBottom() { last_when_left_bottom_ = lastSerial(); }

// Runs with the scroll bar's sync, once per turn of the event loop at most; at the bottom, where
// every flood runs, it costs a test.
void ChatView::updateNewLinesMark() {
  int below = 0;
  if (!at_bottom_) {
    const std::uint64_t read_to = std::max(last_when_left_bottom_, lastWholeLineShown());
    below = static_cast<int>(std::min<std::uint64_t>(lastSerial() - std::min(read_to, lastSerial()),
                                                      static_cast<std::uint64_t>(INT_MAX)));
  }
  if (below == new_below_ && new_lines_mark_->isHidden() == (below == 0))
    return;
  new_below_ = below;
  if (below == 0)
    return new_lines_mark_->hide();
  new_lines_mark_->setText(new_lines_text(below));
  placeNewLinesMark();
  new_lines_mark_->show();
}

// At the foot of the text, in the middle, where the lines it counts would come in.
void ChatView::placeNewLinesMark() {
  const QSize size = new_lines_mark_->sizeHint();
  const QRect area = viewport()->rect();
  new_lines_mark_->setGeometry(area.center().x() - size.width() / 2,
                               area.bottom() + 1 - mark_margin - size.height(), size.width(),
                               size.height());
}

// The last line wholly on screen (the top line when none is): what the reader can see.
std::uint64_t ChatView::lastWholeLineShown() const {
  const auto placed = placeLines();
  if (placed.empty())
    return text_.lineSerial(0);
  int shown = placed.front().line;
  for (const PlacedLine& p : placed)
    if (p.y + layouts_->line(text_, p.line, lineWidth(), font()).height <= viewport()->height())
      shown = p.line;
  return text_.lineSerial(shown);
}

// Going out of sight keeps the last line; coming back puts the marker after it when lines came
// since, and takes away the one of the time before.
void ChatView::readingChanged(bool reading) {
  if (reading == being_read_)
    return;
  being_read_ = reading;
  if (!reading) {
    last_seen_ = lastSerial();
    seen_before_ = true;
    return;
  }
  const std::uint64_t before = marker_after_;
  marker_after_ = seen_before_ && lastSerial() > last_seen_ ? last_seen_ : no_marker;
  if (marker_after_ == before)
    return;
  viewport()->update();
  scheduleScrollBarSync();
}

int ChatView::markerLine() const {
  if (marker_after_ == no_marker || marker_after_ < text_.lineSerial(0) ||
      marker_after_ >= lastSerial())
    return -1;
  return static_cast<int>(marker_after_ - text_.lineSerial(0));
}

// The marker takes room of its own between two lines, so it covers no text.
ChatView::MarkerGap ChatView::markerGap() const {
  const int marked = markerLine();
  if (marked < 0)
    return {};
  return {marked + 1, std::max(4, fontMetrics().height() / 3)};
}

void ChatView::paintMarker(QPainter& painter, const std::vector<PlacedLine>& placed) const {
  const MarkerGap gap = markerGap();
  for (const PlacedLine& p : placed) {
    if (p.line != gap.below_line)
      continue;
    const int thickness = std::max(2, gap.height / 3);
    painter.fillRect(QRect(0, p.y - (gap.height + thickness) / 2, viewport()->width(), thickness),
                     colour_to_qcolor(marker_colour));
  }
}

#include "platform/chat_view.h"

#include "platform/chat_view_accessible.h"
#include "platform/chat_view_layout.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int text_margin = 2;
constexpr int wheel_lines = 3;
constexpr qreal usual_refresh_hz = 60;

// How long the screen shows one frame.
int frame_ms(const QWidget& widget) {
  const QScreen* shown_on = widget.screen();
  const qreal hz = shown_on != nullptr && shown_on->refreshRate() >= 1 ? shown_on->refreshRate()
                                                                        : usual_refresh_hz;
  return std::max(1, static_cast<int>(std::lround(1000 / hz)));
}

} // namespace

ChatView::ChatView(QWidget* parent)
    : QAbstractScrollArea(parent), layouts_(std::make_unique<ChatViewLayoutCache>()) {
  install_chat_view_accessibility();
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(false);
  frame_end_.setSingleShot(true);
  connect(&frame_end_, &QTimer::timeout, this, &ChatView::endFrame);
  makeNewLinesMark();
  syncScrollBar();
}

ChatView::~ChatView() = default;

void ChatView::setContent(ChatViewText text) {
  text_ = std::move(text);
  // The layouts kept were keyed by the old text's lines.
  layouts_ = std::make_unique<ChatViewLayoutCache>();
  at_bottom_ = true;
  showTextChange();
}

void ChatView::setSelection(int start, int end) {
  int old_start = text_.selectionStart();
  int old_end = text_.selectionEnd();
  text_.setSelection(start, end);
  if (old_start != text_.selectionStart() || old_end != text_.selectionEnd())
    viewport()->update();
}

void ChatView::setSelectionColour(Colour colour) { setSelectionStyle(plain_style(colour)); }

void ChatView::setSelectionStyle(TextStyle style) {
  bool restyles = text_.selectionEnd() > text_.selectionStart();
  text_.setSelectionStyle(style);
  if (restyles)
    viewport()->update();
}

int ChatView::replaceSelection(const QString& text) {
  int start = text_.selectionStart();
  int removed = text_.selectionEnd() - start;
  int added = text_.replaceSelection(text);
  if (removed > 0 || added > 0)
    textChanged(start, removed, added);
  return added;
}

void ChatView::setLineHang(int pos) {
  const int line = text_.lineOf(pos);
  text_.setLineHang(line, pos - text_.lineStart(line));
  showTextChange();
}

void ChatView::setLineLead(int pos, int length, TextStyle style) {
  const int line = text_.lineOf(pos);
  text_.setLineLead(line, pos - text_.lineStart(line), length, style);
  showTextChange();
}

void ChatView::setTextLimit(int characters) { text_.setLimit(characters); }

void ChatView::setBackgroundColour(Colour colour) {
  background_ = colour;
  viewport()->update();
}

void ChatView::copySelection() {
  QString selected = text_.selectedText();
  if (selected.isEmpty())
    return;
  selected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  selected.replace(u'\r', u'\n');
  QGuiApplication::clipboard()->setText(selected);
}

int ChatView::topLine() const {
  if (at_bottom_)
    return bottomTopLine();
  return static_cast<int>(std::max(top_serial_, text_.lineSerial(0)) - text_.lineSerial(0));
}

// The first line on screen when the last line sits at the bottom: the scroll bar's maximum.
int ChatView::bottomTopLine() const {
  auto placed = placeLines(true);
  return placed.empty() ? 0 : placed.front().line;
}

void ChatView::setTopLine(int line) {
  line = std::clamp(line, 0, std::max(0, text_.lineCount() - 1));
  const bool was_at_bottom = at_bottom_;
  at_bottom_ = line >= bottomTopLine();
  if (was_at_bottom && !at_bottom_)
    leaveBottom();
  top_serial_ = text_.lineSerial(line);
  viewport()->update();
  scheduleScrollBarSync();
}

// Called after every append, so it must not lay anything out.
void ChatView::scrollToBottom() {
  if (!at_bottom_) {
    at_bottom_ = true;
    viewport()->update();
  }
  scheduleScrollBarSync();
}

// A view showing its last line has nothing below it: asking where its top line is would lay out
// the lines at its bottom, which for every hidden view at once (a new layout of the window) holds
// megabytes of layouts nobody looks at.
void ChatView::scrollLineDown() {
  if (at_bottom_)
    return;
  setTopLine(topLine() + 1);
}

void ChatView::scrollCaretIntoView() {
  int caret_line = text_.lineOf(text_.selectionEnd());
  // The usual case after an append: the caret is on the last line and the view shows it.
  if (at_bottom_ && caret_line == text_.lineCount() - 1)
    return;
  auto placed = placeLines();
  int height = viewport()->height();
  for (const PlacedLine& p : placed) {
    const ChatViewLine& laid = layouts_->line(text_, p.line, lineWidth(), font());
    if (p.line == caret_line && p.y >= 0 && p.y + laid.height <= height)
      return;
  }
  setTopLine(caret_line);
}

void ChatView::textChanged(int start, int removed, int added) {
  showTextChange();
  if (QAccessible::isActive()) {
    if (removed > 0) {
      QAccessibleTextRemoveEvent event(this, start, QString(removed, u' '));
      QAccessible::updateAccessibility(&event);
    }
    if (added > 0) {
      QAccessibleTextInsertEvent event(this, start, text_.range(start, start + added));
      QAccessible::updateAccessibility(&event);
    }
  }
  emit textEdited(start, removed, added);
}

// A flood changes the text thousands of times a second, and each paint lays out and draws the
// lines on screen; with a flood on screen, painting and laying out the bottom lines for the
// scroll bar at every turn of the event loop were most of the work. A change after a quiet spell
// is shown at the next turn; one within a frame of the last paint waits for that frame's end,
// when every change that came meanwhile is shown at once. A hidden view's estimate costs no
// layout and no event, so it follows at once.
void ChatView::showTextChange() {
  if (!isVisible())
    return estimateScrollBar();
  if (frame_end_.isActive() || withinFrame()) {
    sync_pending_ = true;
    return paceToFrame();
  }
  viewport()->update();
  scheduleScrollBarSync();
}

bool ChatView::withinFrame() const {
  return last_paint_.isValid() && last_paint_.elapsed() < frame_ms(*this);
}

void ChatView::paceToFrame() {
  if (frame_end_.isActive())
    return;
  const qint64 left = frame_ms(*this) - (last_paint_.isValid() ? last_paint_.elapsed() : 0);
  frame_end_.start(static_cast<int>(std::max<qint64>(0, left)));
}

void ChatView::endFrame() {
  if (sync_pending_)
    syncScrollBar();
  viewport()->update();
}

// Appends come in bursts; the scroll bar follows once per turn of the event loop, not per append.
// A hidden view's estimate costs no layout and no event, so it follows at once.
void ChatView::scheduleScrollBarSync() {
  if (!isVisible())
    return estimateScrollBar();
  if (sync_pending_)
    return;
  sync_pending_ = true;
  QMetaObject::invokeMethod(this, &ChatView::syncScrollBar, Qt::QueuedConnection);
}

void ChatView::syncScrollBar() {
  sync_pending_ = false;
  if (!isVisible())
    return estimateScrollBar();
  estimated_ = false;
  const int bottom_top = bottomTopLine();
  setScrollBar(bottom_top, at_bottom_ ? bottom_top : topLine());
  updateNewLinesMark();
  // Painting trims the cache to the lines on screen; this keeps a view that is shown but seldom
  // painted from holding the layouts of every line it ever showed, trimmed or not.
  if (text_.lineCount() > 0)
    layouts_->keepOnly(text_.lineSerial(std::min(verticalScrollBar()->value(), bottom_top)),
                       text_.lineSerial(text_.lineCount() - 1));
}

// Finding the exact maximum means laying out the bottom lines, text nobody sees while the view is
// hidden. Every line is a possible top line, so the line count bounds it; rounded up to a step,
// the range changes (and QScrollBar lays itself out and posts an event) only every few hundred
// lines. Showing the view makes it exact.
void ChatView::estimateScrollBar() {
  constexpr int step = 256;
  estimated_ = true;
  const int count = text_.lineCount();
  const int maximum = (count + step - 1) / step * step;
  int top = maximum;
  if (!at_bottom_)
    top = static_cast<int>(std::max(top_serial_, text_.lineSerial(0)) - text_.lineSerial(0));
  QScrollBar* bar = verticalScrollBar();
  if (bar->maximum() == maximum && bar->value() == top)
    return;
  setScrollBar(maximum, top);
  // Layouts made on demand while hidden still go once their lines are trimmed away.
  if (count > 0)
    layouts_->keepOnly(text_.lineSerial(0), text_.lineSerial(count - 1));
}

void ChatView::setScrollBar(int maximum, int value) {
  syncing_ = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, maximum);
  bar->setPageStep(std::max(1, viewport()->height() / std::max(1, fontMetrics().height())));
  bar->setValue(value);
  syncing_ = false;
}

void ChatView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  readingChanged(isActiveWindow());
  if (estimated_ || sync_pending_)
    syncScrollBar();
}

void ChatView::hideEvent(QHideEvent* event) {
  QAbstractScrollArea::hideEvent(event);
  readingChanged(false);
}

std::uint64_t ChatView::layoutsMade() const { return layouts_->made(); }

void ChatView::scrollContentsBy(int, int) {
  if (!syncing_)
    setTopLine(verticalScrollBar()->value());
}

int ChatView::lineWidth() const { return std::max(1, viewport()->width() - 2 * text_margin); }

std::vector<ChatView::PlacedLine> ChatView::placeLines() const { return placeLines(at_bottom_); }

std::vector<ChatView::PlacedLine> ChatView::placeLines(bool from_bottom) const {
  std::vector<PlacedLine> placed;
  int height = viewport()->height();
  int width = lineWidth();
  int count = text_.lineCount();
  const MarkerGap gap = markerGap();
  if (from_bottom) {
    // Fill from the last line upwards; if everything fits, the text starts at the top.
    int bottom = height;
    for (int i = count - 1; i >= 0 && bottom > 0; --i) {
      bottom -= layouts_->line(text_, i, width, font()).height;
      placed.push_back({i, bottom});
      bottom -= gap.above(i);
    }
    std::reverse(placed.begin(), placed.end());
    if (!placed.empty() && placed.front().line == 0 && placed.front().y > 0) {
      int shift = placed.front().y;
      for (PlacedLine& p : placed)
        p.y -= shift;
    }
    return placed;
  }
  int y = 0;
  int top = static_cast<int>(std::max(top_serial_, text_.lineSerial(0)) - text_.lineSerial(0));
  for (int i = std::min(top, count - 1); i < count && y < height; ++i) {
    y += gap.above(i);
    placed.push_back({i, y});
    y += layouts_->line(text_, i, width, font()).height;
  }
  return placed;
}

void ChatView::paintEvent(QPaintEvent*) {
  last_paint_.start();
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), colour_to_qcolor(background_));
  auto placed = placeLines();
  int width = lineWidth();
  int sel_start = text_.selectionStart();
  int sel_end = text_.selectionEnd();
  for (const PlacedLine& p : placed) {
    ChatViewLine& laid = layouts_->line(text_, p.line, width, font());
    int start = text_.lineStart(p.line);
    int end = text_.lineEnd(p.line);
    QList<QTextLayout::FormatRange> selection;
    if (sel_end > start && sel_start < end) {
      QTextLayout::FormatRange range;
      range.start = std::max(sel_start, start) - start;
      range.length = std::min(sel_end, end) - start - range.start;
      range.format.setBackground(palette().brush(QPalette::Highlight));
      range.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection.append(range);
    }
    laid.layout.draw(&painter, QPointF(text_margin, p.y), selection);
  }
  paintMarker(painter, placed);
  if (!placed.empty())
    layouts_->keepOnly(text_.lineSerial(placed.front().line), text_.lineSerial(placed.back().line));
}

int ChatView::hitTest(const QPoint& point, bool on_character) {
  auto placed = placeLines();
  if (placed.empty())
    return on_character ? -1 : 0;
  int width = lineWidth();
  for (const PlacedLine& p : placed) {
    ChatViewLine& laid = layouts_->line(text_, p.line, width, font());
    if (point.y() >= p.y + laid.height && &p != &placed.back())
      continue;
    if (point.y() < p.y && on_character)
      return -1;
    int start = text_.lineStart(p.line);
    if (point.y() < p.y)
      return start;
    if (point.y() >= p.y + laid.height)
      return on_character ? -1 : text_.lineEnd(p.line);
    qreal x = point.x() - text_margin;
    qreal y = point.y() - p.y;
    for (int r = 0; r < laid.layout.lineCount(); ++r) {
      QTextLine row = laid.layout.lineAt(r);
      if (y >= row.y() + row.height() && r + 1 < laid.layout.lineCount())
        continue;
      if (on_character && (x < row.x() || x >= row.x() + row.naturalTextWidth()))
        return -1;
      auto mode = on_character ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters;
      return start + row.xToCursor(x, mode);
    }
    return start;
  }
  return on_character ? -1 : text_.length();
}

int ChatView::positionAt(const QPoint& point) { return hitTest(point, false); }

int ChatView::lineAt(const QPoint& point) {
  const int width = lineWidth();
  for (const PlacedLine& p : placeLines())
    if (point.y() >= p.y && point.y() < p.y + layouts_->line(text_, p.line, width, font()).height)
      return p.line;
  return -1;
}

int ChatView::characterAt(const QPoint& point) { return hitTest(point, true); }

QRect ChatView::characterRect(int pos) {
  if (pos < 0 || pos >= text_.length())
    return {};
  int line = text_.lineOf(pos);
  for (const PlacedLine& p : placeLines()) {
    if (p.line != line)
      continue;
    ChatViewLine& laid = layouts_->line(text_, line, lineWidth(), font());
    int offset = pos - text_.lineStart(line);
    QTextLine row = laid.layout.lineForTextPosition(offset);
    if (!row.isValid())
      return {};
    qreal left = row.cursorToX(offset);
    qreal right = row.cursorToX(offset + 1);
    return QRectF(text_margin + left, p.y + row.y(), std::max<qreal>(1, right - left), row.height())
        .toAlignedRect();
  }
  return {};
}

LinkRange ChatView::linkUnder(const QPoint& point) {
  int pos = characterAt(point);
  if (pos < 0)
    return {};
  int line = text_.lineOf(pos);
  int start = text_.lineStart(line);
  const ChatViewLine& laid = layouts_->line(text_, line, lineWidth(), font());
  for (LinkRange link : laid.links)
    if (pos >= start + static_cast<int>(link.start) && pos < start + static_cast<int>(link.end))
      return {start + link.start, start + link.end};
  return {};
}

void ChatView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return QAbstractScrollArea::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  second_press_ = false;
  press_point_ = event->position().toPoint();
  press_pos_ = positionAt(press_point_);
  press_link_ = linkUnder(press_point_);
  dragging_ = true;
  moved_ = false;
  setSelection(press_pos_, press_pos_);
}

void ChatView::mouseMoveEvent(QMouseEvent* event) {
  QPoint point = event->position().toPoint();
  if (!dragging_) {
    bool over_link = linkUnder(point).end > 0;
    viewport()->setCursor(over_link ? Qt::PointingHandCursor : Qt::IBeamCursor);
    return;
  }
  if ((point - press_point_).manhattanLength() >= QApplication::startDragDistance())
    moved_ = true;
  if (moved_) {
    if (point.y() < 0)
      setTopLine(topLine() - 1);
    else if (point.y() >= viewport()->height() && !at_bottom_)
      scrollLineDown();
    setSelection(press_pos_, positionAt(point));
  }
}

void ChatView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_)
    return QAbstractScrollArea::mouseReleaseEvent(event);
  QPoint point = event->position().toPoint();
  if (moved_)
    setSelection(press_pos_, positionAt(point));
  emit penUp();
  dragging_ = false;
  LinkRange pressed = press_link_;
  press_link_ = {};
  if (moved_)
    return;
  if (pressed.end > 0 && linkUnder(point) == pressed) {
    emit linkActivated(static_cast<int>(pressed.start), static_cast<int>(pressed.end));
    return;
  }
  const int line = lineAt(point);
  if (line >= 0 && line == lineAt(press_point_) && !second_press_)
    emit lineTapped(line);
}

// The second press of a double tap starts a drag like any press, but is not another link tap
// nor another line tap.
void ChatView::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
  press_link_ = {};
  second_press_ = true;
}

void ChatView::wheelEvent(QWheelEvent* event) {
  int notches = event->angleDelta().y() / 120;
  if (notches == 0)
    return QAbstractScrollArea::wheelEvent(event);
  setTopLine(topLine() - notches * wheel_lines);
  event->accept();
}

void ChatView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy))
    return copySelection();
  if (event->matches(QKeySequence::SelectAll))
    return setSelection(0, -1);
  int page = std::max(1, verticalScrollBar()->pageStep());
  switch (event->key()) {
  case Qt::Key_Up: return setTopLine(topLine() - 1);
  case Qt::Key_Down: return scrollLineDown();
  case Qt::Key_PageUp: return setTopLine(topLine() - page);
  case Qt::Key_PageDown: return setTopLine(topLine() + page);
  case Qt::Key_Home: return setTopLine(0);
  case Qt::Key_End: return scrollToBottom();
  default: return QAbstractScrollArea::keyPressEvent(event);
  }
}

void ChatView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  emit focusLost();
}

void ChatView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  placeNewLinesMark();
  scheduleScrollBarSync();
}

// The window's activation reaches its visible children as these two events.
bool ChatView::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate)
    readingChanged(isVisible());
  else if (event->type() == QEvent::WindowDeactivate)
    readingChanged(false);
  return QAbstractScrollArea::event(event);
}

void ChatView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    layouts_->clear();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

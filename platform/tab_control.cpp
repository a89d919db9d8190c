#include "platform/tab_control.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/readable_colour.h"
#include "platform/shown_text.h"
#include "platform/tab_control_accessible.h"

// Tab texts come from outside and must show as typed: QTabBar reads '&' as a mnemonic marker,
// formatting codes and line breaks have no place in a tab, and right-to-left text or direction
// controls must not reorder the bar's other names.
QString literal_tab_text(const QString& text) {
  QString escaped = shown_outside_text(text);
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

namespace {

// Equal for any two texts that QString::compare finds equal with Qt::CaseInsensitive, which
// folds unit by unit (simple folding, U+212A KELVIN SIGN to 'k'). Surrogates all map to one unit,
// so texts outside the basic plane only share a key and are told apart by the caller.
QString fold_key(QStringView text) {
  QString key(text.size(), Qt::Uninitialized);
  QChar* out = key.data();
  for (const QChar unit : text) {
    const char16_t c = unit.unicode();
    if (c < 0x80) {
      *out++ = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    } else if (unit.isSurrogate()) {
      *out++ = QChar(char16_t(0xD800));
    } else {
      *out++ = unit.toCaseFolded();
    }
  }
  return key;
}

// How many of the first n positions pass a test that holds for a leading run of them and then
// never again.
template <typename Test>
int leading_run(int n, Test passes) {
  int low = 0;
  int high = n;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (passes(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void install_accessibility_once() {
  static const bool installed = [] {
    QAccessible::installFactory(tab_control_accessible_factory);
    return true;
  }();
  (void)installed;
}

}  // namespace

TabControl::TabControl(QWidget* parent) : QTabBar(parent) {
  install_accessibility_once();
  setExpanding(false);
  setDrawBase(true);
  setUsesScrollButtons(true);
  setElideMode(Qt::ElideNone);
  // The scroll arrows move the tabs without telling anyone; what is out of view is counted anew
  // after each of their steps.
  arrows_ = findChildren<QToolButton*>();
  for (QToolButton* arrow : arrows_)
    connect(arrow, &QToolButton::clicked, this, [this] { recount_out_of_view(); });
  recount_timer_.setSingleShot(true);
  recount_timer_.setInterval(0);
  connect(&recount_timer_, &QTimer::timeout, this, [this] { recount_out_of_view(); });
  // Never the focus, as the handheld's bar: typing always goes to the input line.
  setFocusPolicy(Qt::NoFocus);
}

int TabControl::insertItem(int index, const QString& text, void* param) {
  if (index < 0) return -1;
  if (index > count()) index = count();
  const bool was_empty = count() == 0;
  // The record goes in first: QTabBar asks for the sizes of the tabs by their new indexes while
  // it inserts.
  items_.insert(items_.begin() + index, Item{param, false, false, text, QSize()});
  count_text(text, 1);
  const int at = insertTab(index, literal_tab_text(text));
  if (at != index) {
    // Never for an index within the bar; should QTabBar put it elsewhere, undo it whole.
    count_text(text, -1);
    items_.erase(items_.begin() + index);
    if (at >= 0) removeTab(at);
    return -1;
  }
  if (was_empty) {
    selected_ = 0;
  } else if (selected_ >= at) {
    ++selected_;
  }
  // A new item has no highlight and the bar's own colour: nothing to restyle, and QTabBar
  // repaints what the insertion moved.
  sync_current();
  recount_out_of_view();
  return at;
}

// The chat layer looks tabs up by name for every line it routes; the stored copy spares it
// QTabBar's escaped text and an unescaping per tab per line.
const QString& TabControl::itemText(int i) const {
  static const QString none;
  if (i < 0 || i >= static_cast<int>(items_.size())) return none;
  return items_[i].text;
}

void* TabControl::itemParam(int i) const {
  if (i < 0 || i >= static_cast<int>(items_.size())) return nullptr;
  return items_[i].param;
}

bool TabControl::setItemText(int i, const QString& text) {
  if (i < 0 || i >= static_cast<int>(items_.size())) return false;
  // QTabBar lays out the whole bar again on every text change, even to the same text.
  if (items_[i].text == text) return true;
  count_text(items_[i].text, -1);
  count_text(text, 1);
  items_[i].text = text;
  items_[i].size_hint = QSize();
  setTabText(i, literal_tab_text(text));
  recount_out_of_view();
  return true;
}

bool TabControl::deleteItem(int i) {
  if (i < 0 || i >= count()) return false;
  count_text(items_[i].text, -1);
  if (items_[i].highlighted) --highlighted_;
  items_.erase(items_.begin() + i);
  if (selected_ == i) {
    selected_ = -1;
  } else if (selected_ > i) {
    --selected_;
  }
  removeTab(i);
  sync_current();
  update();
  recount_out_of_view();
  return true;
}

void TabControl::deleteAllItems() {
  // QTabBar lays the whole bar out again when its current tab goes, or one before it, and at
  // every removal while shown: with the bar hidden and the first tab current, taking the tabs
  // from the last lays out nothing until the end, instead of once per tab.
  const bool shown = isVisible();
  hide();
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(0);
  }
  selected_ = -1;
  while (count() > 0) {
    items_.pop_back();
    removeTab(count() - 1);
  }
  text_keys_.clear();
  highlighted_ = 0;
  if (shown) show();
  update();
  recount_out_of_view();
}

bool TabControl::mayHoldText(QStringView text) const { return text_keys_.contains(fold_key(text)); }

void TabControl::count_text(const QString& text, int change) {
  const QString key = fold_key(text);
  auto it = text_keys_.find(key);
  if (it == text_keys_.end()) {
    text_keys_.insert(key, change);
  } else if ((*it += change) == 0) {
    text_keys_.erase(it);
  }
}

int TabControl::currentSelection() const { return selected_; }

int TabControl::setSelection(int i) {
  const int previous = selected_;
  selected_ = (i >= 0 && i < count()) ? i : -1;
  if (sync_current()) recount_out_of_view();
  if (selected_ == previous) return previous;
  update();
  announce_selection();
  return previous;
}

void TabControl::setHighlighted(int i, bool on) {
  if (i < 0 || i >= count()) return;
  // Every line appended to a background tab highlights it again; restyling an unchanged tab
  // would lay out and repaint the whole bar per line.
  if (items_[i].highlighted == on) return;
  items_[i].highlighted = on;
  items_[i].mentioned = false;
  highlighted_ += on ? 1 : -1;
  items_[i].size_hint = QSize();
  restyle(i);
}

bool TabControl::isHighlighted(int i) const {
  // QTabBar asks for sizes while it inserts, before the item record exists.
  return i >= 0 && i < static_cast<int>(items_.size()) && items_[i].highlighted;
}

void TabControl::setMentioned(int i) {
  if (i < 0 || i >= count() || items_[i].mentioned) return;
  setHighlighted(i, true);
  items_[i].mentioned = true;
  restyle(i);
}

bool TabControl::isMentioned(int i) const {
  return i >= 0 && i < static_cast<int>(items_.size()) && items_[i].mentioned;
}

// Readable on the bar's background and on its buttons' (the style draws a tab in either).
QColor TabControl::mention_colour() const {
  const auto colour_of = [](const QColor& c) {
    return static_cast<Colour>(c.red() | (c.green() << 8) | (c.blue() << 16));
  };
  Colour mention = kMentionColour;
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
    mention = readable_colour(mention, colour_of(palette().color(role)), kReadableRatio);
  return QColor(mention & 0xFF, (mention >> 8) & 0xFF, (mention >> 16) & 0xFF);
}

void TabControl::setPadding(int x, int y) {
  padding_x_ = std::max(0, x);
  padding_y_ = std::max(0, y);
  forget_sizes();
  lay_out_again();
  updateGeometry();
  recount_out_of_view();
}

// QTabBar has no call that only lays the bar out again; giving a tab its own text again does
// that, once for the whole bar.
void TabControl::lay_out_again() {
  if (count() > 0) setTabText(0, tabText(0));
}

void TabControl::restyle(int i) {
  // The accent colour carries the highlight for those who see colour; bold carries it for
  // those who do not.
  const Item& item = items_[i];
  setTabTextColor(i, item.mentioned     ? mention_colour()
                     : item.highlighted ? palette().color(QPalette::Highlight)
                                        : QColor());
  update();
  recount_out_of_view();
}

int TabControl::rowHeight() const {
  QStyleOptionTab option;
  option.initFrom(this);
  option.shape = shape();
  option.text = QStringLiteral("Xg");
  QFont bold = font();
  bold.setBold(true);
  const int text_height = std::max(fontMetrics().height(), QFontMetrics(bold).height());
  const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
  const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
  const QSize contents(fontMetrics().horizontalAdvance(option.text) + hframe,
                       text_height + vframe);
  const QSize tab = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
  return tab.height() + 2 * padding_y_;
}

// The tabs show left of the scroll arrows, when there are any.
int TabControl::tabs_visible_right() const {
  int right = width();
  for (const QToolButton* arrow : arrows_)
    if (arrow->isVisibleTo(this)) right = std::min(right, arrow->x());
  return right;
}

bool TabControl::isItemInView(int i) const { return item_in_view(i, tabs_visible_right()); }

bool TabControl::item_in_view(int i, int visible_right) const {
  if (i < 0 || i >= count()) return false;
  const QRect tab = tabRect(i);
  return tab.left() >= 0 && tab.right() < visible_right;
}

// The tabs lie side by side in index order, from the left edge (from the right one in a
// right-to-left layout), so those within a span of the bar, or meeting it, are a run of indexes
// that two binary searches find, however many tabs there are.
TabControl::IndexRange TabControl::tabs_in_span(int from_x, int to_x, bool wholly) const {
  const int n = count();
  if (n == 0) return {};
  const bool mirrored = n > 1 && tabRect(0).left() > tabRect(n - 1).left();
  // k counts the tabs from the left edge.
  const auto tab_at = [&](int k) { return tabRect(mirrored ? n - 1 - k : k); };
  const auto before_span = [&](int k) {
    const QRect tab = tab_at(k);
    return (wholly ? tab.left() : tab.right()) < from_x;
  };
  const auto inside_end = [&](int k) {
    const QRect tab = tab_at(k);
    return (wholly ? tab.right() : tab.left()) < to_x;
  };
  const int first = leading_run(n, before_span);
  const int last = leading_run(n, inside_end) - 1;
  if (mirrored) return {n - 1 - last, n - 1 - first};
  return {first, last};
}

int TabControl::highlightedOutOfView() const {
  if (highlighted_ == 0) return 0;
  const IndexRange shown = tabs_in_span(0, tabs_visible_right(), true);
  int shown_highlighted = 0;
  for (int i = shown.first; i <= shown.last; ++i)
    if (items_[i].highlighted) ++shown_highlighted;
  return highlighted_ - shown_highlighted;
}

void TabControl::recount_out_of_view() {
  // A hidden bar shows nothing, and measuring it would lay out every tab at each change: its
  // count waits for the show event.
  if (highlighted_ != 0 && !isVisible()) return;
  const int now = highlightedOutOfView();
  if (now == out_of_view_) return;
  out_of_view_ = now;
  emit highlightedOutOfViewChanged(now);
}

void TabControl::recount_later() {
  if (!recount_timer_.isActive()) recount_timer_.start();
}

void TabControl::resizeEvent(QResizeEvent* event) {
  QTabBar::resizeEvent(event);
  recount_out_of_view();
}

void TabControl::showEvent(QShowEvent* event) {
  QTabBar::showEvent(event);
  recount_out_of_view();
}

void TabControl::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  // QTabBar moves its scroll arrows and the tabs after this call returns. Our own changes count
  // once they are done; this is for the layouts QTabBar starts by itself.
  recount_later();
}

void TabControl::announce_selection() {
  if (selected_ < 0 || !QAccessible::isActive()) return;
  QAccessibleEvent event(this, QAccessible::Selection);
  event.setChild(selected_);
  QAccessible::updateAccessibility(&event);
}

// True when it moved QTabBar's current tab, which may have scrolled the bar.
bool TabControl::sync_current() {
  // QTabBar always keeps a current tab once it has any; ours may have none. Keep QTabBar's in
  // step when there is one, so keyboard focus and accessibility follow the selection.
  if (selected_ < 0 || currentIndex() == selected_) return false;
  const QSignalBlocker quiet(this);
  // Also scrolls the bar so that the selected tab shows.
  setCurrentIndex(selected_);
  return true;
}

void TabControl::userSelect(int i) {
  if (i < 0 || i >= count() || i == selected_) return;
  emit selectionChanging();
  selected_ = i;
  if (sync_current()) recount_out_of_view();
  update();
  announce_selection();
  emit selectionChanged();
}

void TabControl::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    emit rightClicked(pos);
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    userSelect(tabAt(pos));
    event->accept();
    return;
  }
  QTabBar::mousePressEvent(event);
}

void TabControl::keyPressEvent(QKeyEvent* event) {
  const int from = selected_ >= 0 ? selected_ : 0;
  switch (event->key()) {
    case Qt::Key_Left:
      userSelect(from - 1);
      break;
    case Qt::Key_Right:
      userSelect(selected_ >= 0 ? from + 1 : 0);
      break;
    default:
      QTabBar::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TabControl::wheelEvent(QWheelEvent* event) {
  // The handheld's bar never changes tabs on scrolling; leave the wheel to the parent.
  event->ignore();
}

QFont TabControl::tab_font(int i) const {
  QFont bold = font();
  bold.setBold(isHighlighted(i));
  return bold;
}

QSize TabControl::tabSizeHint(int index) const {
  const bool known = index >= 0 && index < static_cast<int>(items_.size());
  if (known && items_[index].size_hint.isValid()) return items_[index].size_hint;
  QSize size = QTabBar::tabSizeHint(index);
  // Bold text is wider; make room for it so a highlighted name is never cut. A tab that is not
  // highlighted is drawn in the bar's own font and needs nothing extra.
  if (isHighlighted(index)) size.rwidth() += boldExtra(tabText(index));
  size.rwidth() += 2 * padding_x_;
  size.rheight() += 2 * padding_y_;
  if (known) items_[index].size_hint = size;
  return size;
}

// The texts are never elided, so the least size is the size; QTabBar's own version swaps an
// elided copy of the text in and out per tab per layout.
QSize TabControl::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

int TabControl::boldExtra(const QString& text) const {
  QFont bold = font();
  bold.setBold(true);
  return std::max(0, QFontMetrics(bold).horizontalAdvance(text) - fontMetrics().horizontalAdvance(text));
}

void TabControl::forget_sizes() {
  for (Item& item : items_) item.size_hint = QSize();
}

void TabControl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) forget_sizes();
  QTabBar::changeEvent(event);
  // A mirrored bar shows other tabs at the same scroll offset, and QTabBar lays nothing out.
  if (event->type() == QEvent::LayoutDirectionChange) recount_out_of_view();
}

void TabControl::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  // A style option costs an elided copy of the text: only for the tabs that show.
  const IndexRange shown = tabs_in_span(0, width(), false);
  for (int i = shown.first; i <= shown.last; ++i) {
    if (!tabRect(i).intersects(rect())) continue;
    QStyleOptionTab option;
    initStyleOption(&option, i);
    if (i == selected_) {
      option.state |= QStyle::State_Selected;
    } else {
      option.state &= ~QStyle::State_Selected;
    }
    if (!option.rect.intersects(rect())) continue;
    painter.setFont(tab_font(i));
    painter.drawControl(QStyle::CE_TabBarTab, option);
  }
}

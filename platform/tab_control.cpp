#include "platform/tab_control.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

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
  for (QToolButton* arrow : findChildren<QToolButton*>())
    connect(arrow, &QToolButton::clicked, this, [this] { recount_out_of_view(); });
  // Never the focus, as the handheld's bar: typing always goes to the input line.
  setFocusPolicy(Qt::NoFocus);
}

int TabControl::insertItem(int index, const QString& text, void* param) {
  if (index < 0) return -1;
  if (index > count()) index = count();
  const bool was_empty = count() == 0;
  // The record goes in first: QTabBar asks for the sizes of the tabs by their new indexes while
  // it inserts.
  items_.insert(items_.begin() + index, Item{param, false, text, QSize()});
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
  sync_current();
  restyle(at);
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
  return true;
}

bool TabControl::deleteItem(int i) {
  if (i < 0 || i >= count()) return false;
  count_text(items_[i].text, -1);
  items_.erase(items_.begin() + i);
  if (selected_ == i) {
    selected_ = -1;
  } else if (selected_ > i) {
    --selected_;
  }
  removeTab(i);
  sync_current();
  update();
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
  sync_current();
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
  items_[i].size_hint = QSize();
  restyle(i);
}

bool TabControl::isHighlighted(int i) const {
  // QTabBar asks for sizes while it inserts, before the item record exists.
  return i >= 0 && i < static_cast<int>(items_.size()) && items_[i].highlighted;
}

void TabControl::setPadding(int x, int y) {
  padding_x_ = std::max(0, x);
  padding_y_ = std::max(0, y);
  forget_sizes();
  // Any change of a tab makes QTabBar ask for the sizes again.
  for (int i = 0; i < count(); ++i) restyle(i);
  updateGeometry();
}

void TabControl::restyle(int i) {
  // The accent colour carries the highlight for those who see colour; bold carries it for
  // those who do not.
  setTabTextColor(i, items_[i].highlighted ? palette().color(QPalette::Highlight) : QColor());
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
  for (const QToolButton* arrow : findChildren<QToolButton*>())
    if (arrow->isVisibleTo(this)) right = std::min(right, arrow->x());
  return right;
}

bool TabControl::isItemInView(int i) const { return item_in_view(i, tabs_visible_right()); }

bool TabControl::item_in_view(int i, int visible_right) const {
  if (i < 0 || i >= count()) return false;
  const QRect tab = tabRect(i);
  return tab.left() >= 0 && tab.right() < visible_right;
}

int TabControl::highlightedOutOfView() const {
  const int visible_right = tabs_visible_right();
  int hidden = 0;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i)
    if (items_[i].highlighted && !item_in_view(i, visible_right)) ++hidden;
  return hidden;
}

void TabControl::recount_out_of_view() {
  const int now = highlightedOutOfView();
  if (now == out_of_view_) return;
  out_of_view_ = now;
  emit highlightedOutOfViewChanged(now);
}

void TabControl::resizeEvent(QResizeEvent* event) {
  QTabBar::resizeEvent(event);
  recount_out_of_view();
}

void TabControl::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  // QTabBar moves its scroll arrows and the tabs after this call returns.
  QTimer::singleShot(0, this, [this] { recount_out_of_view(); });
}

void TabControl::announce_selection() {
  if (selected_ < 0 || !QAccessible::isActive()) return;
  QAccessibleEvent event(this, QAccessible::Selection);
  event.setChild(selected_);
  QAccessible::updateAccessibility(&event);
}

void TabControl::sync_current() {
  // QTabBar always keeps a current tab once it has any; ours may have none. Keep QTabBar's in
  // step when there is one, so keyboard focus and accessibility follow the selection.
  if (selected_ >= 0 && currentIndex() != selected_) {
    {
      const QSignalBlocker quiet(this);
      // Also scrolls the bar so that the selected tab shows.
      setCurrentIndex(selected_);
    }
    recount_out_of_view();
  }
}

void TabControl::userSelect(int i) {
  if (i < 0 || i >= count() || i == selected_) return;
  emit selectionChanging();
  selected_ = i;
  sync_current();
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
}

void TabControl::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  for (int i = 0; i < count(); ++i) {
    // A style option costs an elided copy of the text: only for the tabs that show.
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

#include "platform/list_box.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/list_order.h"
#include "platform/shown_text.h"

namespace {

// A text's first 16 characters by their ranks in the list's order, packed eight to a number,
// first character highest, so comparing the numbers compares the texts' beginnings. The binary
// search of an insertion compares a dozen entries; comparing their keys keeps it within one array
// instead of reaching into each entry's text.
//
// Every rank is at least 1, so a usable key of a text that is not empty is never zero: zero marks
// a key that cannot tell, and whether a key holds its whole text is read from the text's length
// in the rare case of equal keys. Sixteen bytes a key, kept for every member of every channel.
struct SortKey {
  std::uint64_t high = 0;  // characters 1 to 8
  std::uint64_t low = 0;   // characters 9 to 16
  bool usable() const { return high != 0; }
};

constexpr qsizetype kKeyLength = 16;

// A key difference in the last packed character is only the order's answer when the character
// after it has a rank too (ListOrder::compare), so that one must have a rank as well.
SortKey sort_key(const ListOrder& order, QStringView text) {
  SortKey key;
  const qsizetype length = std::min(text.size(), kKeyLength);
  const QChar* at = text.constData();
  for (qsizetype i = 0; i < length; ++i) {
    const std::uint8_t rank = order.rank(at[i].unicode());
    if (rank == 0) return {};
    std::uint64_t& half = i < 8 ? key.high : key.low;
    half |= static_cast<std::uint64_t>(rank) << (8 * (7 - i % 8));
  }
  if (text.size() > kKeyLength && order.rank(at[kKeyLength].unicode()) == 0) return {};
  return key;
}

// The list's order, answered by the keys where they tell.
bool sorts_before(const ListOrder& order, QStringView a, const SortKey& a_key, QStringView b,
                  const SortKey& b_key) {
  if (a_key.usable() && b_key.usable()) {
    if (a_key.high != b_key.high) return a_key.high < b_key.high;
    if (a_key.low != b_key.low) return a_key.low < b_key.low;
    // Equal ranks throughout: equal texts when both keys hold their whole text.
    if (a.size() <= kKeyLength && b.size() <= kKeyLength) return false;
  }
  return order.compare(a, b) < 0;
}

// Six parts of the text's colour to four of the background's: black on white gives grey at 5.7:1,
// white on black (a dark palette) 7.4:1, both above WCAG AA's 4.5:1 and still plainly fainter.
QColor dimmed_colour() {
  const QPalette palette = QGuiApplication::palette();
  const QColor text = palette.color(QPalette::Active, QPalette::Text);
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  const auto mix = [](int t, int b) { return (6 * t + 4 * b) / 10; };
  return QColor(mix(text.red(), base.red()), mix(text.green(), base.green()),
                mix(text.blue(), base.blue()));
}

}  // namespace

// Plain texts in the list's order; the view shows them as plain text (DisplayRole).
class ListBoxModel : public QAbstractListModel {
public:
  ListBoxModel(std::shared_ptr<const ListOrder> order, QObject* parent)
      : QAbstractListModel(parent), order_of_texts_(std::move(order)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
  }
  // The rows and the entries still waiting to be placed.
  int entryCount() const { return static_cast<int>(order_.size()) + waiting_count_; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount())
      return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
      // Entries come from outside; the list shows them without codes and isolated, while
      // textAt gives each back as it came.
      return shown_outside_text(at(index.row()));
    if (role == Qt::ForegroundRole && isDimmed(index.row())) return dimmed_colour();
    return {};
  }

  bool isDimmed(int row) const { return dimmed_[order_[row]] != 0; }
  void setDimmed(int row, bool dimmed) {
    std::uint8_t& flag = dimmed_[order_[row]];
    if ((flag != 0) == dimmed) return;
    flag = dimmed ? 1 : 0;
    emit dataChanged(index(row), index(row), {Qt::ForegroundRole});
  }

  // After any entries that compare equal, so duplicates keep the order they came in.
  int insertSorted(const QString& text) {
    placeWaiting();
    int row = placeOf(text);
    beginInsertRows({}, row, row);
    order_.insert(order_.begin() + row, store(text));
    endInsertRows();
    return row;
  }

  // As if each text were inserted by insertSorted in turn, with one insertion notice for each
  // stretch of texts that land next to each other (a single one when the list was empty).
  void insertSorted(const QStringList& texts) {
    if (!places_at_once_) {
      waiting_.push_back(texts);
      waiting_count_ += static_cast<int>(texts.size());
      return;
    }
    placeWaiting();
    // Each text's place among the old entries, found as insertSorted finds it; the texts that
    // share a place go there in the list's order, equal ones in their arrival order. So
    // only texts that share a place are compared with each other.
    struct Pending {
      std::int32_t slot;
      int place;
    };
    std::vector<Pending> added;
    added.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) {
      const std::int32_t slot = store(text);
      added.push_back({slot, placeOf(probeOf(slot))});
    }
    std::stable_sort(added.begin(), added.end(), [this](const Pending& a, const Pending& b) {
      return a.place != b.place ? a.place < b.place : before(a.slot, b.slot);
    });
    int inserted = 0;
    for (auto run = added.begin(); run != added.end();) {
      const auto run_end = std::find_if(
          run, added.end(), [place = run->place](const Pending& p) { return p.place != place; });
      const int row = run->place + inserted;
      const int length = static_cast<int>(run_end - run);
      beginInsertRows({}, row, row + length - 1);
      auto at = order_.insert(order_.begin() + row, static_cast<std::size_t>(length), 0);
      std::transform(run, run_end, at, [](const Pending& p) { return p.slot; });
      endInsertRows();
      inserted += length;
      run = run_end;
    }
  }

  // Sorts the waiting entries in among the rows: where insertSorted would have put each, in turn,
  // in one pass over the rows. Nothing can be watching rows that were not placed at once (no view
  // and no caller holds the model), so a reset tells it.
  void placeWaiting() {
    if (waiting_.empty()) return;
    std::vector<std::int32_t> added;
    added.reserve(static_cast<std::size_t>(waiting_count_));
    for (const QStringList& batch : waiting_)
      for (const QString& text : batch) added.push_back(store(text));
    std::vector<QStringList>().swap(waiting_);
    waiting_count_ = 0;
    const auto sooner = [this](std::int32_t a, std::int32_t b) { return before(a, b); };
    std::stable_sort(added.begin(), added.end(), sooner);
    beginResetModel();
    if (order_.empty()) {
      order_.swap(added);
    } else {
      std::vector<std::int32_t> merged(order_.size() + added.size());
      // Of equal entries the old ones come first, as the binary search after them puts new ones.
      std::merge(order_.begin(), order_.end(), added.begin(), added.end(), merged.begin(), sooner);
      order_.swap(merged);
    }
    endResetModel();
  }

  // From now on every entry is placed as it comes, so a watcher hears of each insertion.
  void placeAtOnce() {
    placeWaiting();
    places_at_once_ = true;
  }

  void removeAt(int row) {
    beginRemoveRows({}, row, row);
    std::int32_t slot = order_[row];
    slots_[slot] = QString();
    free_slots_.push_back(slot);
    order_.erase(order_.begin() + row);
    endRemoveRows();
  }

  void clear() {
    beginResetModel();
    order_.clear();
    waiting_.clear();
    waiting_count_ = 0;
    slots_.clear();
    keys_.clear();
    groups_.clear();
    dimmed_.clear();
    free_slots_.clear();
    endResetModel();
  }

  const QString& at(int row) const { return slots_[order_[row]]; }

  // Entries led by one of symbols come first, by the symbol's place in it, each group in the
  // list's order of the rest of the text; the other entries follow. Re-sorts every entry.
  void setRankSymbols(const QString& symbols) {
    if (symbols == rank_symbols_) return;
    placeWaiting();
    beginResetModel();
    rank_symbols_ = symbols;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      if (slots_[slot].isNull()) continue;
      groups_[slot] = groupOf(slots_[slot]);
      keys_[slot] = keyOf(slots_[slot], groups_[slot]);
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::int32_t a, std::int32_t b) { return before(a, b); });
    endResetModel();
  }
  const QString& rankSymbols() const { return rank_symbols_; }

  // The rows [first, last) of the entries that compare equal to text.
  std::pair<int, int> equalRows(const QString& text) const {
    const std::uint8_t group = groupOf(text);
    const SortKey key = keyOf(text, group);
    const auto [first, last] = std::equal_range(order_.begin(), order_.end(), Probe{text, group, key},
                                                ProbeLess{this});
    return {static_cast<int>(first - order_.begin()), static_cast<int>(last - order_.begin())};
  }

private:
  struct Probe {
    const QString& text;
    std::uint8_t group;
    SortKey key;
  };
  // Compares a text being looked up with the entries in their slots, either way round.
  struct ProbeLess {
    const ListBoxModel* model;
    bool operator()(const Probe& probe, std::int32_t slot) const {
      return model->sortsBefore(probe, slot);
    }
    bool operator()(std::int32_t slot, const Probe& probe) const {
      return model->less(model->probeOf(slot), probe);
    }
  };

  // The place of text's leading rank symbol, rank_symbols_.size() for a text led by none; kept
  // for each entry (a byte), so that comparing two entries never looks the symbols up.
  std::uint8_t groupOf(const QString& text) const {
    if (rank_symbols_.isEmpty()) return 0;
    if (text.isEmpty()) return static_cast<std::uint8_t>(rank_symbols_.size());
    const qsizetype at = rank_symbols_.indexOf(text.front());
    return static_cast<std::uint8_t>(at < 0 ? rank_symbols_.size() : at);
  }
  // What the list's order compares of a text: all of it but its rank symbol.
  QStringView rankedPart(const QString& text, std::uint8_t group) const {
    return group < rank_symbols_.size() ? QStringView(text).sliced(1) : QStringView(text);
  }
  SortKey keyOf(const QString& text, std::uint8_t group) const {
    return sort_key(*order_of_texts_, rankedPart(text, group));
  }
  Probe probeOf(std::int32_t slot) const { return Probe{slots_[slot], groups_[slot], keys_[slot]}; }
  bool less(const Probe& a, const Probe& b) const {
    if (a.group != b.group) return a.group < b.group;
    return sorts_before(*order_of_texts_, rankedPart(a.text, a.group), a.key,
                        rankedPart(b.text, b.group), b.key);
  }

  bool sortsBefore(const Probe& probe, std::int32_t slot) const {
    return less(probe, probeOf(slot));
  }

  bool before(std::int32_t a, std::int32_t b) const { return sortsBefore(probeOf(a), b); }

  // After any entries that compare equal.
  int placeOf(const QString& text) const {
    const std::uint8_t group = groupOf(text);
    return placeOf(Probe{text, group, keyOf(text, group)});
  }

  int placeOf(const Probe& probe) const {
    auto at = std::upper_bound(order_.begin(), order_.end(), probe, ProbeLess{this});
    return static_cast<int>(at - order_.begin());
  }

  std::int32_t store(const QString& text) {
    if (free_slots_.empty()) {
      slots_.push_back(text);
      dimmed_.push_back(0);
      groups_.push_back(groupOf(text));
      keys_.push_back(keyOf(text, groups_.back()));
      return static_cast<std::int32_t>(slots_.size() - 1);
    }
    std::int32_t slot = free_slots_.back();
    free_slots_.pop_back();
    slots_[slot] = text;
    dimmed_[slot] = 0;
    groups_[slot] = groupOf(text);
    keys_[slot] = keyOf(text, groups_[slot]);
    return slot;
  }

  // The texts stay where they were stored; the sorted order is a list of their slots, so an
  // insertion moves 4-byte slot numbers instead of strings. That keeps filling a list of 10,000
  // entries cheap although each insertion shifts half of the list on average.
  std::shared_ptr<const ListOrder> order_of_texts_;
  QString rank_symbols_;
  std::vector<QString> slots_;
  std::vector<SortKey> keys_;  // by slot, as slots_
  std::vector<std::uint8_t> groups_;  // by slot: the rank group (groupOf)
  std::vector<std::uint8_t> dimmed_;  // by slot: 1 where the entry is shown dimmed
  std::vector<std::int32_t> free_slots_;
  std::vector<std::int32_t> order_;
  // A batch for a list nobody watches (no view, the model never handed out) waits here as it
  // came, sharing the caller's texts, and is stored and sorted in when the order is first needed:
  // a NAMES reply of thousands of members into a tab in the background costs no copy, no search
  // and no shifting while it arrives.
  std::vector<QStringList> waiting_;
  int waiting_count_ = 0;
  bool places_at_once_ = false;
};

// The list view of a box, which widens its horizontal range to the box's extent.
class ListBoxView : public QListView {
public:
  explicit ListBoxView(ListBox* box) : QListView(box), box_(box) {
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &ListBoxView::widenHorizontalRange);
  }

  // The list view sizes its horizontal range by its entries; the extent widens it further. This
  // runs on every change of the range, not only after updateGeometries: the list view lays out
  // its scroll bars in the middle of its own geometry update, and a range it left narrower for
  // that moment would hide an as-needed bar that the extent then shows again, resizing the
  // viewport and starting the next update, for ever.
  void widenHorizontalRange() {
    QScrollBar* bar = horizontalScrollBar();
    const int extra = box_->horizontalExtent() - viewport()->width();
    if (extra > bar->maximum())
      bar->setRange(0, extra);
  }

  void updateGeometries() override {
    QListView::updateGeometries();
    widenHorizontalRange();
  }

private:
  ListBox* box_;
};

namespace {

// A screen reader walks every list, on screen or not, and reads each entry as an item of the
// view: a box it asks about makes its view at the next turn of the event loop (not inside the
// query, where making a widget would ask about the box again). The box itself gets Qt's plain
// widget interface, an unnamed container that readers pass over.
QAccessibleInterface* list_box_factory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1StringView(ListBox::staticMetaObject.className())) return nullptr;
  QPointer<ListBox> box = static_cast<ListBox*>(object);
  if (!box->hasView())
    QTimer::singleShot(0, box, [box] {
      if (box != nullptr) box->view();
    });
  return nullptr;
}

void install_list_box_accessibility() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(list_box_factory); });
}

}  // namespace

ListBox::ListBox(QWidget* parent)
    : QWidget(parent), model_(new ListBoxModel(ListOrder::forLocale(), this)) {
  install_list_box_accessibility();
}

ListBox::~ListBox() = default;

QListView* ListBox::view() {
  if (view_ != nullptr)
    return view_;
  model_->placeAtOnce();
  view_ = new ListBoxView(this);
  view_->setModel(model_);
  view_->setUniformItemSizes(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setTextElideMode(Qt::ElideNone);
  view_->setVerticalScrollBarPolicy(vertical_policy_);
  view_->setHorizontalScrollBarPolicy(horizontal_policy_);
  view_->setFocusPolicy(focus_policy_);
  view_->setAccessibleName(accessible_name_);
  for (const QPointer<QObject>& filter : view_filters_) {
    if (filter == nullptr) continue;
    view_->installEventFilter(filter);
    view_->viewport()->installEventFilter(filter);
  }
  view_filters_.clear();
  view_->setGeometry(rect());
  setFocusProxy(view_);
  connect(view_, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { emit entryDoubleClicked(index.row()); });
  // A child made while the box is on screen shows only when told to; one made while the box is
  // hidden shows with it.
  if (isVisible())
    view_->show();
  return view_;
}

QWidget* ListBox::viewport() { return view()->viewport(); }

QScrollBar* ListBox::horizontalScrollBar() { return view()->horizontalScrollBar(); }

QRect ListBox::visualRect(const QModelIndex& index) { return view()->visualRect(index); }

QAbstractItemModel* ListBox::model() const {
  model_->placeAtOnce();
  return model_;
}

void ListBox::setFocusPolicy(Qt::FocusPolicy policy) {
  focus_policy_ = policy;
  if (view_ != nullptr)
    view_->setFocusPolicy(policy);
}

void ListBox::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy) {
  vertical_policy_ = policy;
  if (view_ != nullptr)
    view_->setVerticalScrollBarPolicy(policy);
}

void ListBox::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy) {
  horizontal_policy_ = policy;
  if (view_ != nullptr)
    view_->setHorizontalScrollBarPolicy(policy);
}

void ListBox::setAccessibleName(const QString& name) {
  accessible_name_ = name;
  if (view_ != nullptr)
    view_->setAccessibleName(name);
}

void ListBox::installViewEventFilter(QObject* filter) {
  if (filter == nullptr)
    return;
  if (view_ == nullptr) {
    view_filters_.emplace_back(filter);
    return;
  }
  view_->installEventFilter(filter);
  view_->viewport()->installEventFilter(filter);
}

void ListBox::showEvent(QShowEvent* event) {
  view();
  QWidget::showEvent(event);
}

void ListBox::resizeEvent(QResizeEvent* event) {
  if (view_ != nullptr)
    view_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

int ListBox::addSorted(const QString& text) { return model_->insertSorted(text); }

void ListBox::addSortedBatch(const QStringList& texts) {
  if (!texts.isEmpty())
    model_->insertSorted(texts);
}

int ListBox::deleteAt(int index) {
  if (index < 0 || index >= count())
    return -1;
  model_->placeWaiting();
  model_->removeAt(index);
  return count();
}

void ListBox::resetContent() { model_->clear(); }

int ListBox::count() const { return model_->entryCount(); }

void ListBox::setRankSymbols(const QString& symbols) { model_->setRankSymbols(symbols); }

const QString& ListBox::rankSymbols() const { return model_->rankSymbols(); }

QString ListBox::textAt(int index) const {
  if (index < 0 || index >= count())
    return {};
  model_->placeWaiting();
  return model_->at(index);
}

void ListBox::setDimmed(int index, bool dimmed) {
  if (index < 0 || index >= count())
    return;
  model_->placeWaiting();
  model_->setDimmed(index, dimmed);
}

bool ListBox::isDimmed(int index) const {
  if (index < 0 || index >= count())
    return false;
  model_->placeWaiting();
  return model_->isDimmed(index);
}

std::pair<int, int> ListBox::equalRange(const QString& text) const {
  model_->placeWaiting();
  return model_->equalRows(text);
}

int ListBox::currentSelection() const {
  if (view_ == nullptr)
    return -1;
  QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

bool ListBox::setCurrentSelection(int index) {
  if (index < -1 || index >= count())
    return false;
  if (index == -1) {
    if (view_ != nullptr)
      view_->selectionModel()->clearSelection();
    return true;
  }
  QListView* shown_in = view();
  QModelIndex entry = model_->index(index);
  shown_in->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
  view_->scrollTo(entry);
  return true;
}

void ListBox::setHorizontalExtent(int pixels) {
  horizontal_extent_ = std::max(0, pixels);
  if (view_ != nullptr)
    view_->updateGeometries();
}

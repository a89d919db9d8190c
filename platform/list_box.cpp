#include "platform/list_box.h"

#include <QAbstractListModel>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The same order as QString::compare(b, Qt::CaseInsensitive), which folds every character through
// Unicode's tables: entries are mostly ASCII nicks, so their ASCII stretches are folded here and
// only a text with other characters goes to Qt.
bool case_insensitive_less(const QString& a, const QString& b) {
  const qsizetype common = std::min(a.size(), b.size());
  const QChar* x = a.constData();
  const QChar* y = b.constData();
  for (qsizetype i = 0; i < common; ++i) {
    char16_t p = x[i].unicode();
    char16_t q = y[i].unicode();
    if (p >= 0x80 || q >= 0x80) return a.compare(b, Qt::CaseInsensitive) < 0;
    if (p == q) continue;
    if (p >= u'A' && p <= u'Z') p = static_cast<char16_t>(p + (u'a' - u'A'));
    if (q >= u'A' && q <= u'Z') q = static_cast<char16_t>(q + (u'a' - u'A'));
    if (p != q) return p < q;
  }
  return a.size() < b.size();
}

}  // namespace

// Plain texts in case-insensitive order; the view shows them as plain text (DisplayRole).
class ListBoxModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount())
      return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
      return at(index.row());
    return {};
  }

  // After any entries that compare equal, so duplicates keep the order they came in.
  int insertSorted(const QString& text) {
    int row = placeOf(text);
    beginInsertRows({}, row, row);
    order_.insert(order_.begin() + row, store(text));
    endInsertRows();
    return row;
  }

  // As if each text were inserted by insertSorted in turn, with one insertion notice for each
  // stretch of texts that land next to each other (a single one when the list was empty).
  void insertSorted(const QStringList& texts) {
    // Each text's place among the old entries, found as insertSorted finds it; the texts that
    // share a place go there in case-insensitive order, equal ones in their arrival order. So
    // only texts that share a place are compared with each other.
    struct Pending {
      std::int32_t slot;
      int place;
    };
    std::vector<Pending> added;
    added.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
      added.push_back({store(text), placeOf(text)});
    std::stable_sort(added.begin(), added.end(), [this](const Pending& a, const Pending& b) {
      return a.place != b.place ? a.place < b.place : before(slots_[a.slot], b.slot);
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
    slots_.clear();
    free_slots_.clear();
    endResetModel();
  }

  const QString& at(int row) const { return slots_[order_[row]]; }

private:
  bool before(const QString& text, std::int32_t slot) const {
    return case_insensitive_less(text, slots_[slot]);
  }

  // After any entries that compare equal.
  int placeOf(const QString& text) const {
    auto at = std::upper_bound(order_.begin(), order_.end(), text,
                               [this](const QString& a, std::int32_t slot) { return before(a, slot); });
    return static_cast<int>(at - order_.begin());
  }

  std::int32_t store(const QString& text) {
    if (free_slots_.empty()) {
      slots_.push_back(text);
      return static_cast<std::int32_t>(slots_.size() - 1);
    }
    std::int32_t slot = free_slots_.back();
    free_slots_.pop_back();
    slots_[slot] = text;
    return slot;
  }

  // The texts stay where they were stored; the sorted order is a list of their slots, so an
  // insertion moves 4-byte slot numbers instead of strings. That keeps filling a list of 10,000
  // entries cheap although each insertion shifts half of the list on average.
  std::vector<QString> slots_;
  std::vector<std::int32_t> free_slots_;
  std::vector<std::int32_t> order_;
};

ListBox::ListBox(QWidget* parent) : QListView(parent), model_(new ListBoxModel(this)) {
  setModel(model_);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ListBox::widenHorizontalRange);
  connect(this, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { emit entryDoubleClicked(index.row()); });
}

ListBox::~ListBox() = default;

int ListBox::addSorted(const QString& text) { return model_->insertSorted(text); }

void ListBox::addSortedBatch(const QStringList& texts) {
  if (!texts.isEmpty())
    model_->insertSorted(texts);
}

int ListBox::deleteAt(int index) {
  if (index < 0 || index >= count())
    return -1;
  model_->removeAt(index);
  return count();
}

void ListBox::resetContent() { model_->clear(); }

int ListBox::count() const { return model_->rowCount(); }

QString ListBox::textAt(int index) const {
  if (index < 0 || index >= count())
    return {};
  return model_->at(index);
}

int ListBox::currentSelection() const {
  QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

bool ListBox::setCurrentSelection(int index) {
  if (index < -1 || index >= count())
    return false;
  if (index == -1) {
    selectionModel()->clearSelection();
    return true;
  }
  QModelIndex entry = model_->index(index);
  selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
  scrollTo(entry);
  return true;
}

void ListBox::setHorizontalExtent(int pixels) {
  horizontal_extent_ = std::max(0, pixels);
  updateGeometries();
}

void ListBox::updateGeometries() {
  QListView::updateGeometries();
  widenHorizontalRange();
}

// The list view sizes its horizontal range by its entries; the extent widens it further. This
// runs on every change of the range, not only after updateGeometries: the list view lays out its
// scroll bars in the middle of its own geometry update, and a range it left narrower for that
// moment would hide an as-needed bar that the extent then shows again, resizing the viewport
// and starting the next update, for ever.
void ListBox::widenHorizontalRange() {
  QScrollBar* bar = horizontalScrollBar();
  const int extra = horizontal_extent_ - viewport()->width();
  if (extra > bar->maximum())
    bar->setRange(0, extra);
}

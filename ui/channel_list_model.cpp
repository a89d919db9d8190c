/*
 * Shows a channel listing as a flat table through two sorted lists of positions in it: order_ for
 * every channel taken and visible_ for those the filter lets through. take_arrivals merges new
 * channels into both, while sort and set_filter derive visible_ afresh from order_. All ordering
 * goes through comes_before, and the merges rely on both lists being sorted by the current column
 * and direction.
 */
#include "ui/channel_list_model.h"

#include <algorithm>

#include "resources/resources.h"

// Only a reference is kept, so the listing must outlive the model.
ChannelListModel::ChannelListModel(const ChannelListing& listing, QObject* parent)
    : QAbstractTableModel(parent), listing_(listing) {}

// A valid parent is a cell, and cells of a flat table have no children.
int ChannelListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ChannelListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ChannelListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ListedChannel& channel = listing_.channels()[visible_[static_cast<std::size_t>(index.row())]];
  if (role == Qt::TextAlignmentRole && index.column() == LIST_COLUMN_USERS)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case LIST_COLUMN_CHANNEL: return channel.shown_name;
    // The count gets no tooltip; names and topics do, with the same text as their cells.
    case LIST_COLUMN_USERS: return role == Qt::DisplayRole ? QVariant(channel.users) : QVariant();
    case LIST_COLUMN_TOPIC: return channel.topic;
    default: return {};
  }
}

// A first tap on a header sorts the way one reads that column: the most users first, names and
// topics from A.
QVariant ChannelListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= 3) return {};
  if (role == Qt::InitialSortOrderRole)
    return section == LIST_COLUMN_USERS ? Qt::DescendingOrder : Qt::AscendingOrder;
  if (role != Qt::DisplayRole) return {};
  // Indexed by section, so the titles must follow the order of ChannelListColumn.
  static constexpr int kTitles[] = {IDS_LIST_COLUMN_CHANNEL, IDS_LIST_COLUMN_USERS, IDS_LIST_COLUMN_TOPIC};
  return QString::fromUtf8(resource_string(kTitles[section]));
}

bool ChannelListModel::passes(const ListedChannel& channel) const {
  return filter_.isEmpty() || channel.shown_name.contains(filter_, Qt::CaseInsensitive) ||
         channel.topic.contains(filter_, Qt::CaseInsensitive);
}

// Ties keep the channels' names in order, so equal counts read alphabetically either way.
bool ChannelListModel::comes_before(std::uint32_t a, std::uint32_t b) const {
  const ListedChannel& x = listing_.channels()[a];
  const ListedChannel& y = listing_.channels()[b];
  const bool descending = sort_order_ == Qt::DescendingOrder;
  int by_column = 0;
  if (sort_column_ == LIST_COLUMN_USERS) by_column = x.users < y.users ? -1 : (x.users > y.users ? 1 : 0);
  if (sort_column_ == LIST_COLUMN_TOPIC) by_column = x.topic.compare(y.topic, Qt::CaseInsensitive);
  // The direction turns only the column's own result. With #b at 7 users, #a at 7 and #z at 9,
  // descending gives #z, #a, #b and ascending #a, #b, #z.
  if (by_column != 0) return descending ? by_column > 0 : by_column < 0;
  const int by_name = x.shown_name.compare(y.shown_name, Qt::CaseInsensitive);
  if (sort_column_ == LIST_COLUMN_CHANNEL && descending) return by_name > 0;
  // The position in the listing settles equal names, so the order does not depend on how the sort
  // treats ties.
  return by_name < 0 || (by_name == 0 && a < b);
}

std::vector<std::uint32_t> ChannelListModel::filtered() const {
  if (filter_.isEmpty()) return order_;
  std::vector<std::uint32_t> rows;
  for (std::uint32_t row : order_)
    if (passes(listing_.channels()[row])) rows.push_back(row);
  return rows;
}

void ChannelListModel::reorder(std::vector<std::uint32_t> rows) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Taken after the signal, since its receivers may create persistent indexes of their own in
  // response.
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> channels_before;
  channels_before.reserve(static_cast<std::size_t>(before.size()));
  // Each index is tied to its channel while visible_ still has the old order.
  for (const QModelIndex& index : before) channels_before.push_back(visible_[static_cast<std::size_t>(index.row())]);
  visible_ = std::move(rows);
  // Maps a listing position to its new row. If visible_ goes from {4, 7} to {7, 4}, an index on
  // row 0 showed channel 4 and moves to row 1.
  std::vector<int> row_of(listing_.channels().size(), -1);
  for (std::size_t row = 0; row < visible_.size(); ++row) row_of[visible_[row]] = static_cast<int>(row);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i)
    after << index(row_of[channels_before[static_cast<std::size_t>(i)]], before[i].column());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ChannelListModel::sort(int column, Qt::SortOrder order) {
  // Qt uses column -1 for "no sorting"; the present order then stays.
  if (column < 0 || column >= 3) return;
  sort_column_ = column;
  sort_order_ = order;
  const auto before = [this](std::uint32_t a, std::uint32_t b) { return comes_before(a, b); };
  // Channels the filter hides are sorted as well, so a later change of filter needs no sorting.
  std::sort(order_.begin(), order_.end(), before);
  reorder(filtered());
}

// The new channels are sorted among themselves and merged into the rows in place: shown at the
// end first (rows may only be added there without a reset), then moved where they belong.
void ChannelListModel::take_arrivals() {
  const std::size_t total = listing_.channels().size();
  if (total <= taken_) return;
  std::vector<std::uint32_t> arrived;
  arrived.reserve(total - taken_);
  for (std::size_t row = taken_; row < total; ++row) arrived.push_back(static_cast<std::uint32_t>(row));
  taken_ = total;
  const auto before = [this](std::uint32_t a, std::uint32_t b) { return comes_before(a, b); };
  std::sort(arrived.begin(), arrived.end(), before);
  // insert returns the first new element, which is the border between the two sorted runs that
  // inplace_merge needs.
  const auto sorted_end = order_.insert(order_.end(), arrived.begin(), arrived.end());
  std::inplace_merge(order_.begin(), sorted_end, order_.end(), before);
  std::vector<std::uint32_t> passing;
  for (std::uint32_t row : arrived)
    if (passes(listing_.channels()[row])) passing.push_back(row);
  // Even when no arrival passes the filter, order_ already holds them all for a later filter.
  if (passing.empty()) return;
  const int first = rowCount();
  // The last row is inclusive: 3 arrivals after 5 rows are rows 5 to 7.
  beginInsertRows({}, first, first + static_cast<int>(passing.size()) - 1);
  visible_.insert(visible_.end(), passing.begin(), passing.end());
  endInsertRows();
  // With no rows before them, the arrivals are already in order.
  if (first == 0) return;
  // Merged in a copy, because reorder still reads the old visible_ to find the channel of each
  // persistent index.
  std::vector<std::uint32_t> merged = visible_;
  std::inplace_merge(merged.begin(), merged.begin() + first, merged.end(), before);
  reorder(std::move(merged));
}

void ChannelListModel::clear() {
  beginResetModel();
  order_.clear();
  visible_.clear();
  // The next take_arrivals starts at the listing's first channel again; filter and sorting stay as
  // they were.
  taken_ = 0;
  endResetModel();
}

void ChannelListModel::set_filter(const QString& text) {
  if (text == filter_) return;
  // A new filter changes which rows exist, which reorder cannot express, so the model is reset and
  // views lose their selection.
  beginResetModel();
  filter_ = text;
  visible_ = filtered();
  endResetModel();
}

QString ChannelListModel::channel_at(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  // Gives name, not the shown_name that the cell displays.
  return listing_.channels()[visible_[static_cast<std::size_t>(row)]].name;
}

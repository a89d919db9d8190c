// The rows of the channel list window: the listing's channels (client/channel_list.h) that the
// filter lets through, in the order of the sorting column. The model keeps row numbers into the
// listing's channels, never copies of them, and takes new channels in batches: a list of 50,000
// channels arriving at once costs a few merges, not a view update per channel. Window thread only.
#pragma once

#include "client/channel_list.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

enum ChannelListColumn : int { LIST_COLUMN_CHANNEL = 0, LIST_COLUMN_USERS = 1, LIST_COLUMN_TOPIC = 2 };

class ChannelListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ChannelListModel(const ChannelListing& listing, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  // Takes the channels the listing gained since the last call (or since it started).
  void take_arrivals();
  // Drops every row: the listing started again.
  void clear();
  // Rows whose channel or topic holds text (case not minded); every row when it is empty.
  void set_filter(const QString& text);

  // The channel of a row, as the server names it; empty for a bad row.
  QString channel_at(int row) const;
  // Channels taken so far, and how many of them pass the filter.
  std::size_t taken() const { return taken_; }
  std::size_t shown() const { return visible_.size(); }

 private:
  bool passes(const ListedChannel& channel) const;
  bool comes_before(std::uint32_t a, std::uint32_t b) const;
  // Rows that pass the filter, from order_ (already sorted).
  std::vector<std::uint32_t> filtered() const;
  // Replaces visible_ by rows of the same count in another order, keeping the selection and the
  // current row on their channels.
  void reorder(std::vector<std::uint32_t> rows);

  const ChannelListing& listing_;
  std::vector<std::uint32_t> order_;    // every channel taken, sorted
  std::vector<std::uint32_t> visible_;  // those that pass the filter, sorted
  std::size_t taken_ = 0;
  QString filter_;
  int sort_column_ = LIST_COLUMN_USERS;
  Qt::SortOrder sort_order_ = Qt::DescendingOrder;
};

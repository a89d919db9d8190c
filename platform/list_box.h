// The sorted list box: plain texts kept in the user's collation order without regard to case
// (ListOrder, taken from the default locale when the list is made), duplicates allowed.
//
// A new text goes to its sorted place, after the entries that compare equal to it; the place is
// found by binary search, so a list of 10,000 sorted entries stays cheap to fill. Entries are
// plain text (never markup) and reach screen readers through the list view's own accessibility.
// Use it from the window thread only.
#pragma once

#include <QListView>
#include <QString>
#include <QStringList>

#include <utility>

class ListBoxModel;

class ListBox : public QListView {
  Q_OBJECT
public:
  explicit ListBox(QWidget* parent = nullptr);
  ~ListBox() override;

  // Returns the index the text went to.
  int addSorted(const QString& text);
  // Adds every text where addSorted would put it, called for each in turn, but tells the view
  // about the new rows at once: a run of new entries that land next to each other is one
  // insertion, so filling an empty list is one whatever the number of texts.
  void addSortedBatch(const QStringList& texts);
  // Returns the number of entries left, or -1 when index is out of range (nothing changes).
  int deleteAt(int index);
  void resetContent(); // empties the list
  int count() const;
  // The entry's text; a null QString when index is out of range.
  QString textAt(int index) const;
  // The indexes [first, last) of the entries that the list's order holds equal to text: the text
  // itself and the same text in other cases. first == last where text would go when there is none.
  std::pair<int, int> equalRange(const QString& text) const;

  // The selected entry, -1 for none. Setting -1 clears it; an index out of range returns false
  // and changes nothing.
  int currentSelection() const;
  bool setCurrentSelection(int index);

  // Width in pixels that the list can be scrolled across, for entries wider than the list.
  void setHorizontalExtent(int pixels);
  int horizontalExtent() const { return horizontal_extent_; }

signals:
  void entryDoubleClicked(int index);

protected:
  void updateGeometries() override;

private:
  void widenHorizontalRange();

  ListBoxModel* model_;
  int horizontal_extent_ = 0;
};

// The sorted list box: plain texts kept in the user's collation order without regard to case
// (ListOrder, taken from the default locale when the list is made), duplicates allowed.
//
// A new text goes to its sorted place, after the entries that compare equal to it; the place is
// found by binary search, so a list of 10,000 sorted entries stays cheap to fill. Entries are
// plain text (never markup) and reach screen readers through the list view's own accessibility.
//
// The box holds its entries itself; the item view that shows them (a QListView with its scroll
// bars, viewport, selection model and delegate, most of a list's memory) is made when the box is
// first shown or first asked for something only a view has (view(), viewport(), a selection),
// and kept from then on. A channel in a background tab that was never looked at holds its
// members and no view. Until the box has a view or has handed out its model, a batch
// (addSortedBatch) is kept in the order it came and sorted in at the first call that reads the
// order (textAt, equalRange, deleteAt, addSorted, the view, the model): the entries and count()
// are the same as if each had been placed at once. Use it from the window thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

class ListBoxModel;
class ListBoxView;
class QAbstractItemModel;
class QListView;
class QModelIndex;
class QScrollBar;

class ListBox : public QWidget {
  Q_OBJECT
public:
  explicit ListBox(QWidget* parent = nullptr);
  ~ListBox() override;

  // Returns the index the text went to.
  int addSorted(const QString& text);
  // Adds every text where addSorted would put it, called for each in turn, but tells the view
  // about the new rows at once: a run of new entries that land next to each other is one
  // insertion, so filling an empty list is one whatever the number of texts. With nobody
  // watching the rows the batch waits, as the top of this file says.
  void addSortedBatch(const QStringList& texts);
  // Returns the number of entries left, or -1 when index is out of range (nothing changes).
  int deleteAt(int index);
  void resetContent(); // empties the list
  int count() const;
  // Ranks entries by a leading symbol: those led by symbols[0] first, then symbols[1] and so on,
  // then the entries led by none; within each group by the rest of the text. Empty (the start):
  // no ranks. Changing it re-sorts the list.
  void setRankSymbols(const QString& symbols);
  const QString& rankSymbols() const;
  // The entry's text; a null QString when index is out of range.
  QString textAt(int index) const;
  // Shows the entry dimmed (an away member), in a colour that keeps a contrast of 4.5:1 with the
  // list's background; the flag stays with the entry while others come and go. Out of range:
  // nothing.
  void setDimmed(int index, bool dimmed);
  bool isDimmed(int index) const;
  // The indexes [first, last) of the entries that the list's order holds equal to text: the text
  // itself and the same text in other cases. first == last where text would go when there is none.
  std::pair<int, int> equalRange(const QString& text) const;

  // The selected entry, -1 for none. Setting -1 clears it; an index out of range returns false
  // and changes nothing. Selecting an entry makes the view; a list without one has no selection.
  int currentSelection() const;
  bool setCurrentSelection(int index);

  // Width in pixels that the list can be scrolled across, for entries wider than the list.
  void setHorizontalExtent(int pixels);
  int horizontalExtent() const { return horizontal_extent_; }

  // The entries as rows of plain text (DisplayRole), as the view shows them; owned by the box.
  // Its caller may watch it, so from then on every entry is placed as it comes.
  QAbstractItemModel* model() const;

  // The view that shows the entries, filling the box; made at the first call.
  QListView* view();
  bool hasView() const { return view_ != nullptr; }
  // Shortcuts to the view's own, each making the view.
  QWidget* viewport();
  QScrollBar* horizontalScrollBar();
  QRect visualRect(const QModelIndex& index);

  // Kept for the view and given to it when it is made: they hide QWidget's own, since the box
  // itself never takes the focus (the view does), and a screen reader meets the list as the
  // view, named, inside an unnamed box that it passes over.
  void setFocusPolicy(Qt::FocusPolicy policy);
  Qt::FocusPolicy focusPolicy() const { return focus_policy_; }
  void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
  void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);
  void setAccessibleName(const QString& name);
  QString accessibleName() const { return accessible_name_; }
  // Watches the view and its viewport (where the pen's events go), now or once they are made.
  void installViewEventFilter(QObject* filter);

signals:
  void entryDoubleClicked(int index);

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  ListBoxModel* model_;
  ListBoxView* view_ = nullptr;
  int horizontal_extent_ = 0;
  QString accessible_name_;
  Qt::FocusPolicy focus_policy_ = Qt::StrongFocus;
  Qt::ScrollBarPolicy vertical_policy_ = Qt::ScrollBarAsNeeded;
  Qt::ScrollBarPolicy horizontal_policy_ = Qt::ScrollBarAsNeeded;
  std::vector<QPointer<QObject>> view_filters_;
};

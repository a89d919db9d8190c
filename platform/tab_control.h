// The tab bar of the chat windows: items with a text and an opaque parameter, in insertion order.
//
// It behaves as the handheld's tab control does: setting the selection from code returns the
// previous one and notifies nobody, an empty bar selects the first item inserted into it by
// itself, and only the user's taps and clicks emit the selection signals. Tab texts are plain
// text; an item can be highlighted (bold, in the accent colour) to mark unseen lines, and
// mentioned (bold, in the mention colour) to mark unseen lines that name the user.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTabBar>
#include <QTimer>
#include <vector>

// A name from outside as a tab or menu entry shows it: formatting removed, a piece that could
// reorder its neighbours isolated, and '&' doubled so that it is not read as a mnemonic.
QString literal_tab_text(const QString& text);

class QToolButton;

class TabControl : public QTabBar {
  Q_OBJECT

 public:
  explicit TabControl(QWidget* parent = nullptr);

  // Inserts an item before index (index >= count() appends); returns its index, or -1 when
  // index is negative. The parameter is not owned.
  int insertItem(int index, const QString& text, void* param);
  int itemCount() const { return count(); }
  // The text of item i, or an empty string for a bad index; valid until the items change.
  const QString& itemText(int i) const;
  // The parameter of item i, or nullptr for a bad index.
  void* itemParam(int i) const;
  // Sets the text of item i; false for a bad index.
  bool setItemText(int i, const QString& text);
  // Removes item i; later items move down by one. False for a bad index.
  bool deleteItem(int i);
  // Removes every item; nothing is selected afterwards.
  void deleteAllItems();
  // False when no item's text equals text case-insensitively (as QString::compare with
  // Qt::CaseInsensitive); true when one may (the caller compares to be sure).
  bool mayHoldText(QStringView text) const;

  // The selected item, or -1 when none is.
  int currentSelection() const;
  // Selects item i (-1 or a bad index: none) without emitting anything; returns the previously
  // selected item or -1.
  int setSelection(int i);

  // Highlight state of item i; setting it on a bad index does nothing.
  void setHighlighted(int i, bool on);
  bool isHighlighted(int i) const;
  // Mention state of item i. A mentioned item is highlighted too, and removing its highlight
  // removes the mention; setting it on a bad index does nothing.
  void setMentioned(int i);
  bool isMentioned(int i) const;
  // The colour item i's text is drawn in; invalid for the bar's own.
  QColor itemTextColour(int i) const { return tabTextColor(i); }

  // Space in pixels around each tab's text.
  void setPadding(int x, int y);
  // The height the tabs need for the bar's font (bold too) and padding, descenders included,
  // whatever their texts; the bar must be at least this high to show its labels whole.
  int rowHeight() const;
  // Whether item i lies wholly in the part of the bar that shows tabs (not scrolled away, not
  // under the scroll arrows).
  bool isItemInView(int i) const;
  // How many highlighted items are out of view. Its cost grows with the tabs that fit in the bar,
  // not with the number of tabs.
  int highlightedOutOfView() const;
  // A tab's size: room for its bold (highlighted) text plus the padding.
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override;

 protected:
  void changeEvent(QEvent* event) override;

 signals:
  // The user is about to change the selection (selection still the old one).
  void selectionChanging();
  // The user changed the selection.
  void selectionChanged();
  // The user right-clicked (or held) the bar; the point is in the bar's coordinates.
  void rightClicked(const QPoint& pos);
  // The number of highlighted items out of view changed.
  void highlightedOutOfViewChanged(int count);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void tabLayoutChange() override;

 private:
  // The indexes first to last, in index order; empty when last < first.
  struct IndexRange {
    int first = 0;
    int last = -1;
  };
  IndexRange tabs_in_span(int from_x, int to_x, bool wholly) const;
  void recount_out_of_view();
  void recount_later();
  int tabs_visible_right() const;
  bool item_in_view(int i, int visible_right) const;
  void restyle(int i);
  QColor mention_colour() const;
  bool sync_current();
  void lay_out_again();
  void announce_selection();
  void userSelect(int i);
  QFont tab_font(int i) const;
  int boldExtra(const QString& text) const;

  struct Item {
    void* param = nullptr;
    bool highlighted = false;
    bool mentioned = false;
    QString text;  // as given, before escaping for QTabBar
    // The tab's size as last measured; empty until measured and after anything it depends on
    // changed. QTabBar asks for every tab's size at every layout, and each insertion, removal
    // and highlight lays out the whole bar: measuring (text shaping, a style option with its
    // palette) each time made opening n tabs cost n * n measurements.
    mutable QSize size_hint;
  };
  void forget_sizes();
  void count_text(const QString& text, int change);
  std::vector<Item> items_;
  // How many items' texts fold to each key: a look-up of a name no tab has (every new tab's
  // check) costs one probe instead of a comparison with every tab.
  QHash<QString, int> text_keys_;
  int selected_ = -1;
  int padding_x_ = 0;
  int padding_y_ = 0;
  int highlighted_ = 0;  // how many items are highlighted, kept at every change
  int out_of_view_ = 0;  // highlighted items out of view when last counted
  // QTabBar's scroll arrows, made with the bar and kept for its life.
  QList<QToolButton*> arrows_;
  // Counts once after the layouts QTabBar does by itself (a new font or style), however many.
  QTimer recount_timer_;
};

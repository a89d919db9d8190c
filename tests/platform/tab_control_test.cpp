#include "platform/tab_control.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "qt_test_support.h"

namespace {

// A shown bar with the items a0, a1, ... and their parameters pointing into params.
struct TabFixture : ::testing::Test {
  TabControl tabs;
  int params[8] = {};

  void fill(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(tabs.insertItem(tabs.count(), QStringLiteral("a%1").arg(i), &params[i]), i);
    }
  }
  std::vector<QString> texts() const {
    std::vector<QString> out;
    for (int i = 0; i < tabs.count(); ++i) out.push_back(tabs.itemText(i));
    return out;
  }
  void show() {
    tabs.resize(400, 40);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  }
};

TEST_F(TabFixture, EmptyBarSelectsTheFirstInsertedItemOnly) {
  EXPECT_EQ(tabs.currentSelection(), -1);
  EXPECT_EQ(tabs.insertItem(0, "status", &params[0]), 0);
  EXPECT_EQ(tabs.currentSelection(), 0);
  // Items inserted in front move the selected one, they do not take the selection.
  EXPECT_EQ(tabs.insertItem(0, "front", &params[1]), 0);
  EXPECT_EQ(tabs.currentSelection(), 1);
  EXPECT_EQ(tabs.itemText(1), "status");
  EXPECT_EQ(tabs.itemParam(1), &params[0]);
}

TEST_F(TabFixture, SetSelectionReturnsThePreviousAndEmitsNothing) {
  fill(3);
  QSignalSpy changing(&tabs, &TabControl::selectionChanging);
  QSignalSpy changed(&tabs, &TabControl::selectionChanged);
  EXPECT_EQ(tabs.setSelection(2), 0);
  EXPECT_EQ(tabs.currentSelection(), 2);
  EXPECT_EQ(tabs.setSelection(-1), 2);
  EXPECT_EQ(tabs.currentSelection(), -1);
  EXPECT_EQ(tabs.setSelection(1), -1);
  EXPECT_EQ(tabs.setSelection(7), 1);  // a bad index leaves none selected
  EXPECT_EQ(tabs.currentSelection(), -1);
  EXPECT_EQ(changing.count(), 0);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(TabFixture, BadIndexesFail) {
  fill(2);
  EXPECT_EQ(tabs.insertItem(-1, "x", nullptr), -1);
  EXPECT_EQ(tabs.itemText(2), QString());
  EXPECT_EQ(tabs.itemParam(-1), nullptr);
  EXPECT_FALSE(tabs.deleteItem(2));
  EXPECT_FALSE(tabs.setItemText(5, "y"));
  EXPECT_EQ(tabs.insertItem(99, "end", nullptr), 2);  // past the end appends
  EXPECT_EQ(tabs.count(), 3);
}

struct DeleteCase {
  const char* name;
  int selected;
  int deleted;
  std::vector<QString> left;
  int selected_after;
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

class TabDeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(TabDeleteTest, LaterItemsMoveDown) {
  const DeleteCase& c = GetParam();
  TabControl tabs;
  int params[4] = {};
  for (int i = 0; i < 4; ++i) tabs.insertItem(i, QStringLiteral("a%1").arg(i), &params[i]);
  tabs.setSelection(c.selected);
  ASSERT_TRUE(tabs.deleteItem(c.deleted));
  ASSERT_EQ(tabs.count(), static_cast<int>(c.left.size()));
  for (int i = 0; i < tabs.count(); ++i) {
    EXPECT_EQ(tabs.itemText(i), c.left[i]) << i;
    const int original = c.left[i].mid(1).toInt();
    EXPECT_EQ(tabs.itemParam(i), &params[original]) << i;
  }
  EXPECT_EQ(tabs.currentSelection(), c.selected_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabDeleteTest,
    ::testing::Values(
        DeleteCase{"BeforeSelected", 2, 0, {"a1", "a2", "a3"}, 1},
        DeleteCase{"AfterSelected", 1, 3, {"a0", "a1", "a2"}, 1},
        DeleteCase{"TheSelectedLeavesNone", 0, 0, {"a1", "a2", "a3"}, -1},
        DeleteCase{"MiddleWithNoneSelected", -1, 1, {"a0", "a2", "a3"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabFixture, UserClickSelectsAndNotifiesInOrder) {
  fill(3);
  show();
  std::vector<std::pair<QString, int>> seen;
  QObject::connect(&tabs, &TabControl::selectionChanging,
                   [&] { seen.emplace_back("changing", tabs.currentSelection()); });
  QObject::connect(&tabs, &TabControl::selectionChanged,
                   [&] { seen.emplace_back("changed", tabs.currentSelection()); });
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(QString("changing"), 0));
  EXPECT_EQ(seen[1], std::make_pair(QString("changed"), 2));
  // A click on the selected tab changes nothing.
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(TabFixture, RightClickIsReportedWithItsPoint) {
  fill(2);
  show();
  QSignalSpy right(&tabs, &TabControl::rightClicked);
  const QPoint at = tabs.tabRect(1).center();
  QTest::mouseClick(&tabs, Qt::RightButton, {}, at);
  ASSERT_EQ(right.count(), 1);
  EXPECT_EQ(right.at(0).at(0).toPoint(), at);
  EXPECT_EQ(tabs.currentSelection(), 0);
}

TEST_F(TabFixture, HighlightIsVisibleAndCanBeRemoved) {
  fill(2);
  show();
  const QImage plain = tabs.grab(tabs.tabRect(1)).toImage();
  tabs.setHighlighted(1, true);
  EXPECT_TRUE(tabs.isHighlighted(1));
  EXPECT_FALSE(tabs.isHighlighted(0));
  const QImage lit = tabs.grab(tabs.tabRect(1)).toImage();
  EXPECT_NE(plain, lit);
  tabs.setHighlighted(1, false);
  EXPECT_FALSE(tabs.isHighlighted(1));
  EXPECT_EQ(tabs.grab(tabs.tabRect(1)).toImage(), plain);
  tabs.setHighlighted(9, true);  // a bad index is ignored
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Lines for a background tab highlight it again and again; only a real change may repaint.
TEST_F(TabFixture, UnchangedHighlightTextOrSelectionDoesNotRepaint) {
  fill(3);
  show();
  PaintCounter counter;
  tabs.installEventFilter(&counter);
  tabs.setHighlighted(2, true);
  QApplication::processEvents();
  ASSERT_GT(counter.paints, 0);
  counter.paints = 0;
  for (int i = 0; i < 10; ++i) {
    tabs.setHighlighted(2, true);
    EXPECT_TRUE(tabs.setItemText(1, "a1"));
    tabs.setSelection(0);
    QApplication::processEvents();
  }
  EXPECT_EQ(counter.paints, 0);
  // A real rename still shows, literally.
  EXPECT_TRUE(tabs.setItemText(1, "x&y"));
  QApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  EXPECT_EQ(tabs.itemText(1), "x&y");
  EXPECT_EQ(tabs.tabText(1), "x&&y");
}

// A channel name or nick shows without its formatting codes or line breaks, and isolated when it
// could reorder the bar; the item keeps the name as it came (it is what the tab is found by).
TEST_F(TabFixture, OutsideNamesShowWithoutCodesAndIsolated) {
  const QString coloured = QString::fromUtf16(u"#\x02" u"bold\x02\x03" u"04&red");
  const QString reversing = QString::fromUtf16(u"\u202Eabc");
  ASSERT_EQ(tabs.insertItem(0, coloured, nullptr), 0);
  ASSERT_EQ(tabs.insertItem(1, reversing, nullptr), 1);
  ASSERT_EQ(tabs.insertItem(2, QString::fromUtf16(u"a\u2029b"), nullptr), 2);
  EXPECT_EQ(tabs.tabText(0), "#bold&&red");
  EXPECT_EQ(tabs.itemText(0), coloured);
  EXPECT_EQ(tabs.tabText(1), QString::fromUtf16(u"\u2068\u202Eabc\u2069"));
  EXPECT_EQ(tabs.itemText(1), reversing);
  EXPECT_EQ(tabs.tabText(2), QString::fromUtf16(u"a¶b"));
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&tabs);
  ASSERT_NE(bar, nullptr);
  QStringList names;
  for (int i = 0; i < bar->childCount(); ++i)
    if (QAccessibleInterface* child = bar->child(i); child && child->role() == QAccessible::PageTab)
      names << child->text(QAccessible::Name);
  EXPECT_EQ(names.value(0), "#bold&red") << "screen readers hear no codes either";
}

TEST_F(TabFixture, PaddingWidensTabs) {
  fill(1);
  const QSize before = tabs.tabSizeHint(0);
  tabs.setPadding(10, 4);
  const QSize after = tabs.tabSizeHint(0);
  EXPECT_EQ(after.width(), before.width() + 20);
  EXPECT_EQ(after.height(), before.height() + 8);
}

// A highlighted tab has room for its text in bold, measured again in a new font.
TEST_F(TabFixture, AHighlightedTabHasRoomForItsBoldTextInTheCurrentFont) {
  tabs.insertItem(0, "#a-wide-channel-name", nullptr);
  tabs.insertItem(1, "#other", nullptr);
  const auto bold_extra = [&] {
    QFont bold = tabs.font();
    bold.setBold(true);
    return std::max(0, QFontMetrics(bold).horizontalAdvance(tabs.tabText(0)) -
                           tabs.fontMetrics().horizontalAdvance(tabs.tabText(0)));
  };
  for (int point_size : {9, 30}) {
    QFont font = tabs.font();
    font.setPointSize(point_size);
    tabs.setFont(font);
    tabs.setHighlighted(0, false);
    const int plain = tabs.tabSizeHint(0).width();
    tabs.setHighlighted(0, true);
    EXPECT_EQ(tabs.tabSizeHint(0).width(), plain + bold_extra()) << point_size;
  }
  EXPECT_GT(bold_extra(), 0);
}

// Sizes are kept per tab: a new text, a highlight or a tab inserted before it sizes each tab by
// its own text again.
TEST_F(TabFixture, EachTabIsSizedByItsOwnTextAfterChanges) {
  show();
  tabs.insertItem(0, "#short", nullptr);
  tabs.insertItem(1, "#a-much-longer-channel-name", nullptr);
  const int short_width = tabs.tabSizeHint(0).width();
  const int long_width = tabs.tabSizeHint(1).width();
  ASSERT_LT(short_width, long_width);
  tabs.setItemText(0, "#a-much-longer-channel-name");
  EXPECT_EQ(tabs.tabSizeHint(0).width(), long_width);
  tabs.insertItem(0, "#short", nullptr);
  QApplication::processEvents();
  EXPECT_EQ(tabs.tabRect(0).width(), short_width);
  EXPECT_EQ(tabs.tabRect(1).width(), long_width);
  EXPECT_EQ(tabs.tabRect(2).width(), long_width);
  tabs.setHighlighted(0, true);
  EXPECT_GT(tabs.tabSizeHint(0).width(), short_width);
  tabs.setHighlighted(0, false);
  EXPECT_EQ(tabs.tabSizeHint(0).width(), short_width);
}

// However many tabs are highlighted, each has room for its own bold text.
TEST_F(TabFixture, ManyHighlightedTabsEachHaveRoomForTheirBoldText) {
  QFont bold = tabs.font();
  bold.setBold(true);
  constexpr int kTabs = 700;
  std::vector<int> plain;
  for (int i = 0; i < kTabs; ++i) {
    tabs.insertItem(i, QStringLiteral("#wide-room-%1").arg(i * 7919), nullptr);
    plain.push_back(tabs.tabSizeHint(i).width());
  }
  for (int i = 0; i < kTabs; ++i) tabs.setHighlighted(i, true);
  for (int i = 0; i < kTabs; i += 37) {
    const int extra = std::max(0, QFontMetrics(bold).horizontalAdvance(tabs.tabText(i)) -
                                      tabs.fontMetrics().horizontalAdvance(tabs.tabText(i)));
    EXPECT_EQ(tabs.tabSizeHint(i).width(), plain[i] + extra) << i;
  }
}

TEST_F(TabFixture, OutsideTextStaysLiteralAndAccessible) {
  const QString texts[] = {"<b>x</b>", "<img src=\"file:///etc/passwd\">", "&amp;", "a&b"};
  for (const QString& text : texts) tabs.insertItem(tabs.count(), text, nullptr);
  show();
  tabs.setSelection(2);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&tabs);
  ASSERT_NE(bar, nullptr);
  int tab_children = 0;
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* child = bar->child(i);
    if (child == nullptr || child->role() != QAccessible::PageTab) continue;
    ASSERT_LT(tab_children, 4);
    EXPECT_EQ(child->text(QAccessible::Name), texts[tab_children]);
    EXPECT_EQ(child->state().selected, tab_children == 2) << tab_children;
    ++tab_children;
  }
  EXPECT_EQ(tab_children, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs.itemText(i), texts[i]);
  // With none selected, no tab may claim to be.
  tabs.setSelection(-1);
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* child = bar->child(i);
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->state().selected) << i;
  }
  // Removed tabs disappear from the accessible view.
  tabs.deleteItem(3);
  EXPECT_EQ(bar->childCount(), 3);
}

// Highlighted tabs that the bar cannot show are counted, and the count follows the scroll arrows
// and the selection; it is what the client window marks beside the bar.
TEST(TabControlView, HighlightedTabsOutOfViewAreCountedAsTheBarScrolls) {
  TabControl tabs;
  int param = 0;
  for (int i = 0; i < 20; ++i)
    tabs.insertItem(tabs.count(), QStringLiteral("#channel%1").arg(i), &param);
  tabs.resize(200, tabs.rowHeight());
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  QSignalSpy changed(&tabs, &TabControl::highlightedOutOfViewChanged);
  ASSERT_TRUE(tabs.isItemInView(0));
  ASSERT_FALSE(tabs.isItemInView(19));
  tabs.setHighlighted(0, true);
  EXPECT_EQ(tabs.highlightedOutOfView(), 0);
  tabs.setHighlighted(19, true);
  EXPECT_EQ(tabs.highlightedOutOfView(), 1);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).toInt(), 1);
  tabs.setSelection(19);  // scrolls the bar to it, which puts tab 0 out of view
  EXPECT_TRUE(tabs.isItemInView(19));
  EXPECT_FALSE(tabs.isItemInView(0));
  EXPECT_EQ(tabs.highlightedOutOfView(), 1);
  tabs.setHighlighted(0, false);
  EXPECT_EQ(tabs.highlightedOutOfView(), 0);
  EXPECT_EQ(changed.last().at(0).toInt(), 0);
  tabs.setHighlighted(0, true);
  ASSERT_EQ(changed.last().at(0).toInt(), 1);
  // The left arrow brings tab 0 back a step at a time.
  QToolButton* left = nullptr;
  for (QToolButton* arrow : tabs.findChildren<QToolButton*>())
    if (arrow->isVisible() && (left == nullptr || arrow->x() < left->x())) left = arrow;
  ASSERT_NE(left, nullptr);
  for (int i = 0; i < 40 && !tabs.isItemInView(0); ++i) left->click();
  ASSERT_TRUE(tabs.isItemInView(0));
  EXPECT_EQ(changed.last().at(0).toInt(), tabs.isItemInView(19) ? 0 : 1);
  EXPECT_EQ(tabs.highlightedOutOfView(), changed.last().at(0).toInt());
}

// The height the tabs need follows the font: a row of that height holds a bold label with its
// descenders.
TEST(TabControlView, RowHeightGrowsWithTheFont) {
  TabControl tabs;
  const int normal = tabs.rowHeight();
  EXPECT_GE(normal, QFontMetrics(tabs.font()).height());
  QFont big = tabs.font();
  big.setPixelSize(QFontMetrics(tabs.font()).height() * 2);
  tabs.setFont(big);
  EXPECT_GE(tabs.rowHeight(), QFontMetrics(big).height());
  EXPECT_GT(tabs.rowHeight(), normal);
  const int unpadded = tabs.rowHeight();
  tabs.setPadding(0, 5);
  EXPECT_EQ(tabs.rowHeight(), unpadded + 10);
}

}  // namespace

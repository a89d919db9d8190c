// The count of highlighted tabs out of the bar's view, kept as tabs come, go, light up and the
// bar scrolls or changes size, against a count of every tab by isItemInView.
#include "platform/tab_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "qt_test_support.h"

namespace {

// Every tab asked in turn: the plain answer the kept count must match.
int recount(const TabControl& tabs) {
  int out = 0;
  // Asks about highlight and view separately: with tabs 0, 3 and 6 lit and only 3 in view, the
  // answer is 2.
  for (int i = 0; i < tabs.itemCount(); ++i)
    if (tabs.isHighlighted(i) && !tabs.isItemInView(i)) ++out;
  return out;
}

// The shown scroll arrow on the given side of the other one.
QToolButton* arrow(TabControl& tabs, bool leftmost) {
  // findChildren promises nothing about the order on screen, so x decides: of arrows at 160 and
  // 180, leftmost picks 160, otherwise 180. The result is null when no arrow is shown, which
  // callers must check.
  QToolButton* found = nullptr;
  for (QToolButton* button : tabs.findChildren<QToolButton*>()) {
    if (!button->isVisible()) continue;
    if (found == nullptr || (leftmost ? button->x() < found->x() : button->x() > found->x()))
      found = button;
  }
  return found;
}

// The arrow is looked up again before each click, since a click can change which arrows are
// enabled. A missing or disabled arrow makes the remaining clicks do nothing, so a large count
// such as 40 can stand for scrolling to the end.
void click_arrow(TabControl& tabs, bool leftmost, int times) {
  for (int i = 0; i < times; ++i)
    if (QToolButton* button = arrow(tabs, leftmost); button != nullptr && button->isEnabled())
      button->click();
}

// Only lights tabs and dims none, so calls add up: on 30 tabs, step 3 lights 0, 3 up to 27, and a
// later call with step 2 from 1 adds the odd ones.
void highlight_every(TabControl& tabs, int step, int from = 0) {
  for (int i = from; i < tabs.itemCount(); i += step) tabs.setHighlighted(i, true);
}

// A new tab at index at, highlighted as its first line does.
void open_lit(TabControl& tabs, int at, const QString& name) {
  // Highlights the index that insertItem returns, which is where the tab really went.
  tabs.setHighlighted(tabs.insertItem(at, name, nullptr), true);
}

// So that a count which took the wrong tabs for the shown ones cannot come out right.
void highlight_those_in_view(TabControl& tabs) {
  // A lit tab can need more room for its bold text, so each tab is asked only after the ones
  // before it have been lit.
  for (int i = 0; i < tabs.itemCount(); ++i)
    if (tabs.isItemInView(i)) tabs.setHighlighted(i, true);
}

// One change to the bar; what goes into the failure message to tell which step broke the count.
struct Step {
  const char* what;
  std::function<void(TabControl&)> act;
};

// The steps run in order on one bar, so each starts from the state the one before left, and moving
// a step changes what the later ones test.
struct CountCase {
  const char* name;
  std::vector<Step> steps;
};

// Found by GoogleTest through the argument's type, so a failure prints the case name and not the
// raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

// Thirty tabs in a bar that shows a few of them, a third of them highlighted.
class OutOfViewCount : public ::testing::TestWithParam<CountCase> {
 protected:
  TabControl tabs;
  void SetUp() override {
    for (int i = 0; i < 30; ++i) tabs.insertItem(i, QStringLiteral("#channel%1").arg(i), nullptr);
    tabs.resize(200, tabs.rowHeight());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // Lit only once the window is exposed, so the count starts from a bar that has its real size.
    highlight_every(tabs, 3);
  }
};

TEST_P(OutOfViewCount, MatchesARecountAfterEveryStep) {
  QSignalSpy changed(&tabs, &TabControl::highlightedOutOfViewChanged);
  // The spy is made after SetUp and has missed any earlier signal, so the starting value is read
  // from the bar.
  int announced = tabs.highlightedOutOfView();
  ASSERT_EQ(announced, recount(tabs));
  ASSERT_GT(announced, 0) << "the bar must not show every highlighted tab";
  for (const Step& step : GetParam().steps) {
    step.act(tabs);
    // Asked before the event loop runs: the count must be right as soon as the change returns.
    EXPECT_EQ(tabs.highlightedOutOfView(), recount(tabs)) << step.what;
    // Layouts QTabBar starts by itself are counted at the next turn of the event loop.
    QApplication::processEvents();
    // The spy is never cleared, so without a new signal the old number stays, and a change that
    // went unannounced fails the comparison below.
    if (!changed.isEmpty()) announced = changed.last().at(0).toInt();
    // For a hidden bar only the count itself is compared, not the last one announced.
    if (tabs.isVisible()) {
      EXPECT_EQ(announced, recount(tabs)) << step.what << ": the last count announced";
    }
    EXPECT_EQ(tabs.highlightedOutOfView(), recount(tabs)) << step.what << ", a turn later";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OutOfViewCount,
    ::testing::Values(
        CountCase{"HighlightsOnBothSides",
                  {{"the middle selected", [](TabControl& t) { t.setSelection(15); }},
                   {"more lit", [](TabControl& t) { highlight_every(t, 2, 1); }},
                   {"some dimmed", [](TabControl& t) {
                      // Of 0, 4 up to 28 only 0, 12 and 24 are lit by now, so the step mixes real
                      // changes with calls on dark tabs.
                      for (int i = 0; i < t.itemCount(); i += 4) t.setHighlighted(i, false);
                    }},
                   {"the last selected", [](TabControl& t) { t.setSelection(29); }},
                   {"those in view lit", highlight_those_in_view},
                   {"the first selected", [](TabControl& t) { t.setSelection(0); }}}},
        CountCase{"InsertsBeforeInAndAfterTheView",
                  {{"the middle selected", [](TabControl& t) { t.setSelection(15); }},
                   {"one lit in front", [](TabControl& t) {
                      // Every later tab moves up by one, and the selection goes with its tab from
                      // 15 to 16.
                      open_lit(t, 0, "#front");
                    }},
                   {"one lit beside the selected", [](TabControl& t) {
                      open_lit(t, t.currentSelection() + 1, "#beside");
                    }},
                   {"ten lit at the end", [](TabControl& t) {
                      // itemCount() is read anew each round, so every tab goes behind the one just
                      // added.
                      for (int i = 0; i < 10; ++i)
                        open_lit(t, t.itemCount(), QStringLiteral("#end%1").arg(i));
                    }},
                   {"ten dark in front", [](TabControl& t) {
                      // Each goes in at 0, so they end up in reverse with #d9 first, and the lit
                      // tabs behind them all move by ten.
                      for (int i = 0; i < 10; ++i)
                        t.insertItem(0, QStringLiteral("#d%1").arg(i), nullptr);
                    }}}},
        CountCase{"RemovalsOnEitherSideAndInView",
                  {{"the middle selected", [](TabControl& t) { t.setSelection(15); }},
                   {"a lit one on the left", [](TabControl& t) { t.deleteItem(3); }},
                   {"a lit one on the right",
                    [](TabControl& t) { t.deleteItem(t.itemCount() - 2); }},
                   {"the selected", [](TabControl& t) { t.deleteItem(t.currentSelection()); }},
                   {"the first five", [](TabControl& t) {
                      // Each removal moves the rest down, so deleting index 0 five times takes the
                      // first five tabs.
                      for (int i = 0; i < 5; ++i) t.deleteItem(0);
                    }},
                   {"all of them", [](TabControl& t) { t.deleteAllItems(); }},
                   {"new ones lit", [](TabControl& t) {
                      // The bar is empty at this point, so nothing counted for the removed tabs
                      // may linger in the new count.
                      for (int i = 0; i < 20; ++i)
                        open_lit(t, t.itemCount(), QStringLiteral("#n%1").arg(i));
                    }}}},
        CountCase{"ScrollingWithTheArrows",
                  {{"right five steps", [](TabControl& t) { click_arrow(t, false, 5); }},
                   {"right to the end", [](TabControl& t) { click_arrow(t, false, 40); }},
                   {"left three steps", [](TabControl& t) { click_arrow(t, true, 3); }},
                   {"one lit while scrolled", [](TabControl& t) { t.setHighlighted(28, true); }},
                   {"left to the start", [](TabControl& t) { click_arrow(t, true, 40); }}}},
        CountCase{"Resizing",
                  {{"the middle selected", [](TabControl& t) { t.setSelection(15); }},
                   {"narrower", [](TabControl& t) { t.resize(120, t.height()); }},
                   {"narrower than a tab", [](TabControl& t) { t.resize(30, t.height()); }},
                   {"wide enough for all", [](TabControl& t) { t.resize(4000, t.height()); }},
                   {"back to the start", [](TabControl& t) { t.resize(200, t.height()); }}}},
        CountCase{"RightToLeft",
                  {{"mirrored", [](TabControl& t) { t.setLayoutDirection(Qt::RightToLeft); }},
                   {"those in view lit", highlight_those_in_view},
                   {"the middle selected", [](TabControl& t) { t.setSelection(15); }},
                   {"the last selected", [](TabControl& t) { t.setSelection(29); }},
                   {"scrolled back", [](TabControl& t) { click_arrow(t, false, 4); }},
                   {"those in view lit again", highlight_those_in_view},
                   {"scrolled on", [](TabControl& t) { click_arrow(t, true, 2); }},
                   {"one lit in front", [](TabControl& t) {
                      // In a mirrored bar index 0 lies at the right end, so an insert in front
                      // comes in from the other side.
                      open_lit(t, 0, "#front");
                    }}}},
        CountCase{"LongerTextsAndPadding",
                  {{"the second selected", [](TabControl& t) { t.setSelection(1); }},
                   {"the first renamed long", [](TabControl& t) {
                      // The renamed tab lies before the selected one, so its new width shifts all
                      // the tabs behind it without any insert or scroll click.
                      t.setItemText(0, "#a-channel-with-a-name-much-longer-than-the-bar");
                    }},
                   {"wide padding", [](TabControl& t) { t.setPadding(30, 2); }},
                   {"no padding", [](TabControl& t) { t.setPadding(0, 0); }}}},
        CountCase{"NewFont",
                  {{"the middle selected", [](TabControl& t) { t.setSelection(15); }},
                   {"a font twice as large", [](TabControl& t) {
                      QFont big = t.font();
                      // Worked out from the measured height because pixelSize() gives -1 for a
                      // font set in points; a height of 15 gives 30 pixels.
                      big.setPixelSize(QFontMetrics(t.font()).height() * 2);
                      t.setFont(big);
                    }}}},
        CountCase{"LitWhileHidden",
                  {{"hidden", [](TabControl& t) { t.hide(); }},
                   {"more lit and a tab at the end", [](TabControl& t) {
                      // Highlights and an insert made while hidden must already be in the count
                      // before the bar is shown again.
                      highlight_every(t, 2, 1);
                      open_lit(t, t.itemCount(), "#late");
                    }},
                   {"shown again", [](TabControl& t) {
                      t.show();
                      // A failed ASSERT leaves only this lambda; the test goes on to its own
                      // comparisons.
                      ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
                    }},
                   {"the last selected",
                    [](TabControl& t) { t.setSelection(t.itemCount() - 1); }}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The paint passes over tabs out of view; a tab that shows in part, left of the scroll arrows
// and cut by the bar's end, is still drawn.
TEST(TabControlPaint, ATabCutByTheBarsEndIsDrawn) {
  TabControl tabs;
  for (int i = 0; i < 30; ++i) tabs.insertItem(i, QStringLiteral("#channel%1").arg(i), nullptr);
  tabs.resize(200, tabs.rowHeight());
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  int cut = -1;
  // Keeps the arrows' place for the width at which the cut tab was found, since both loops stop
  // there.
  int arrows_at = 0;
  // Some width of the bar ends a tab that starts left of the arrows.
  for (int width = 150; width < 400 && cut < 0; width += 3) {
    tabs.resize(width, tabs.height());
    // Lets pending layout work finish, so that the arrows and tab rectangles read below belong to
    // the new width.
    QApplication::processEvents();
    QToolButton* leftmost = arrow(tabs, true);
    ASSERT_NE(leftmost, nullptr);
    arrows_at = leftmost->x();
    for (int i = 0; i < tabs.count() && cut < 0; ++i) {
      const QRect r = tabs.tabRect(i);
      // right() is the last column inside the tab, so reaching width() means the tab runs past the
      // bar. The margin of 4 leaves at least five columns before the arrows: with width 150 and
      // arrows at 118, a tab from 100 to 160 counts, one starting at 114 does not.
      if (r.left() < arrows_at - 4 && r.right() >= tabs.width()) cut = i;
    }
  }
  ASSERT_GE(cut, 0) << "no width of the bar cuts a tab";
  // Both corners are inside the rectangle, so it stops one column short of the arrows and a change
  // in them cannot make the pictures differ.
  const QRect shown_part(QPoint(tabs.tabRect(cut).left(), 0),
                         QPoint(arrows_at - 1, tabs.height() - 1));
  // Taken before the highlight and from the same rectangle as the second picture, so the two can
  // be compared directly.
  const QImage plain = tabs.grab(shown_part).toImage();
  tabs.setHighlighted(cut, true);
  EXPECT_NE(tabs.grab(shown_part).toImage(), plain);
}

}  // namespace

// Reading back in a message view on screen: a view scrolled up stays where its reader is while
// lines arrive, its mark counts them, End, Ctrl+End and a tap on the mark go back down, and a
// trim keeps the line being read in its place; coming back to a tab shows a marker after the last
// line seen there.
#include "chat_fixture.h"

#include "platform/chat_view.h"
#include "ui/client_keys.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <string>

namespace {

constexpr int kFilled = 100;  // lines in the view before a case starts

class ReadBack : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
    ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
    client_keys_install(window_.get(), input_, tabs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    input_->setFocus();
    for (int i = 1; i <= kFilled; ++i) say(0, QStringLiteral("line %1").arg(i));
    settle();
  }

  void say(int tab, const QString& text) {
    ASSERT_EQ(chat_view_append(tabs_, tab, text, nullptr, BREAK_STAMPED), 0);
  }
  // The view takes its appends in at the next turn of the event loop, or at the end of the frame.
  static void settle() {
    QTest::qWait(40);
    QApplication::processEvents();
  }
  QString line(int tab, int index) {
    const ChatViewText& text = view(tab)->content();
    return view(tab)->textRange(text.lineStart(index), text.lineEnd(index));
  }
  QString topText() { return line(0, view(0)->topLine()); }
  bool lastLineOnScreen() {
    return !view(0)->characterRect(view(0)->textLength() - 1).isEmpty();
  }
  const QPushButton* mark() { return qobject_cast<const QPushButton*>(view(0)->newLinesMark()); }
};

enum class ScrollBy { Nothing, ScrollBar, Wheel, PageUpKey };
enum class Back { Nothing, EndKey, CtrlEndKey, EndKeyInsideTheDraft, TapOnTheMark };

struct ReadBackCase {
  const char* description;
  ScrollBy scroll;
  int arriving;  // lines that come while the user is where the scroll left the view
  Back back;
  bool at_bottom;  // afterwards
  int below;       // what the mark says afterwards; 0: no mark
};

void PrintTo(const ReadBackCase& c, std::ostream* out) { *out << c.description; }

class ReadBackCases : public ReadBack, public ::testing::WithParamInterface<ReadBackCase> {
 protected:
  void scroll(ScrollBy by) {
    ChatView* v = view(0);
    if (by == ScrollBy::ScrollBar) v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() - 20);
    if (by == ScrollBy::PageUpKey) QTest::keyClick(input_, Qt::Key_PageUp);
    if (by == ScrollBy::Wheel) {
      const QPoint at = v->viewport()->rect().center();
      QWheelEvent wheel(at, v->viewport()->mapToGlobal(at), {}, QPoint(0, 120 * 4), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(v->viewport(), &wheel);
    }
  }
  void goBack(Back back) {
    switch (back) {
      case Back::Nothing: return;
      case Back::EndKey: return QTest::keyClick(input_, Qt::Key_End);
      case Back::CtrlEndKey:
        input_->setCursorPosition(2);
        return QTest::keyClick(input_, Qt::Key_End, Qt::ControlModifier);
      case Back::EndKeyInsideTheDraft:
        input_->setCursorPosition(2);
        return QTest::keyClick(input_, Qt::Key_End);
      case Back::TapOnTheMark:
        ASSERT_NE(mark(), nullptr);
        ASSERT_TRUE(mark()->isVisible());
        return QTest::mouseClick(const_cast<QPushButton*>(mark()), Qt::LeftButton);
    }
  }
};

TEST_P(ReadBackCases, TheViewStaysOrFollowsAsTheUserLeftIt) {
  const ReadBackCase& c = GetParam();
  QTest::keyClicks(input_, QStringLiteral("draft"));
  scroll(c.scroll);
  settle();
  ASSERT_EQ(view(0)->isScrolledToBottom(), c.scroll == ScrollBy::Nothing);
  const QString top_before = topText();
  for (int i = 1; i <= c.arriving; ++i) say(0, QStringLiteral("new %1").arg(i));
  settle();
  if (c.scroll != ScrollBy::Nothing) {
    EXPECT_EQ(topText(), top_before) << "the line being read moved";
    EXPECT_FALSE(lastLineOnScreen());
  }
  goBack(c.back);
  settle();
  EXPECT_EQ(view(0)->isScrolledToBottom(), c.at_bottom);
  EXPECT_EQ(lastLineOnScreen(), c.at_bottom);
  EXPECT_EQ(view(0)->newLinesBelow(), c.below);
  EXPECT_EQ(mark()->isVisible(), c.below > 0);
  if (c.below > 0) {
    EXPECT_EQ(mark()->text(), QStringLiteral("%1 new line%2 below").arg(c.below).arg(c.below == 1 ? "" : "s"));
  }
  // The keys leave the draft and the focus where they were.
  EXPECT_EQ(input_->text(), QStringLiteral("draft"));
  EXPECT_TRUE(input_->hasFocus());
  // Back at the bottom, the view follows again.
  if (c.at_bottom) {
    say(0, QStringLiteral("after"));
    settle();
    EXPECT_TRUE(lastLineOnScreen());
    EXPECT_FALSE(mark()->isVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reading, ReadBackCases,
    ::testing::Values(
        ReadBackCase{"AtTheBottomTheViewFollows", ScrollBy::Nothing, 5, Back::Nothing, true, 0},
        ReadBackCase{"ScrolledUpByTheBarTheViewStays", ScrollBy::ScrollBar, 12, Back::Nothing, false, 12},
        ReadBackCase{"ScrolledUpByTheWheelTheViewStays", ScrollBy::Wheel, 12, Back::Nothing, false, 12},
        ReadBackCase{"PageUpInTheInputLineAndOneLineSaysOne", ScrollBy::PageUpKey, 1, Back::Nothing, false, 1},
        ReadBackCase{"ScrolledUpWithoutNewLinesShowsNoMark", ScrollBy::PageUpKey, 0, Back::Nothing, false, 0},
        ReadBackCase{"EndAtTheEndOfTheDraftGoesBack", ScrollBy::PageUpKey, 12, Back::EndKey, true, 0},
        ReadBackCase{"CtrlEndInsideTheDraftGoesBack", ScrollBy::ScrollBar, 12, Back::CtrlEndKey, true, 0},
        ReadBackCase{"EndInsideTheDraftOnlyMovesTheCaret", ScrollBy::PageUpKey, 12,
                     Back::EndKeyInsideTheDraft, false, 12},
        ReadBackCase{"ATapOnTheMarkGoesBack", ScrollBy::Wheel, 12, Back::TapOnTheMark, true, 0}),
    [](const auto& info) { return std::string(info.param.description); });

// Scrolling down part of the way shows some of the new lines: the mark counts the rest.
TEST_F(ReadBack, TheMarkCountsOnlyTheNewLinesStillBelow) {
  QTest::keyClick(input_, Qt::Key_PageUp);
  QTest::keyClick(input_, Qt::Key_PageUp);
  settle();
  for (int i = 1; i <= 30; ++i) say(0, QStringLiteral("new %1").arg(i));
  settle();
  ASSERT_EQ(view(0)->newLinesBelow(), 30);
  const int page = view(0)->verticalScrollBar()->pageStep();
  QTest::keyClick(input_, Qt::Key_PageDown);
  QTest::keyClick(input_, Qt::Key_PageDown);
  QTest::keyClick(input_, Qt::Key_PageDown);
  settle();
  ASSERT_FALSE(view(0)->isScrolledToBottom());
  const int below = view(0)->newLinesBelow();
  EXPECT_LT(below, 30);
  EXPECT_GT(below, 0);
  // Exactly the lines after the last whole one on screen: the next one shows in part at most.
  const int last = view(0)->content().lineCount() - 1;
  const int height = view(0)->viewport()->height();
  const QRect first_below = view(0)->characterRect(view(0)->content().lineStart(last - below + 1));
  const QRect last_whole = view(0)->characterRect(view(0)->content().lineStart(last - below));
  EXPECT_TRUE(first_below.isEmpty() || first_below.bottom() >= height) << page;
  EXPECT_FALSE(last_whole.isEmpty());
  EXPECT_LT(last_whole.bottom(), height);
}

struct TrimCase {
  const char* description;
  double read_at;     // where the top line is, as a share of the lines before the trim
  bool keeps_its_place;  // else the cut took it and the oldest line left is at the top
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.description; }

class TrimWhileReading : public ReadBack, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimWhileReading, TheLineBeingReadStaysAtTheTop) {
  const TrimCase& c = GetParam();
  ChatView* v = view(0);
  const QString padding = QString(60, u'.');
  for (int i = 0; v->textLength() < 64000; ++i) say(0, QStringLiteral("fill %1 ").arg(i) + padding);
  settle();
  const int lines = v->content().lineCount();
  v->verticalScrollBar()->setValue(static_cast<int>(lines * c.read_at));
  settle();
  ASSERT_FALSE(v->isScrolledToBottom());
  const QString read = topText();
  const int length_before = v->textLength();
  int arrived = 0;
  while (v->textLength() >= length_before - 1000) {  // until the cut of 16384 characters
    say(0, QStringLiteral("new %1 ").arg(++arrived) + padding);
    ASSERT_LT(arrived, 1000);
  }
  settle();
  EXPECT_FALSE(v->isScrolledToBottom());
  if (c.keeps_its_place) {
    EXPECT_EQ(topText(), read);
  } else {
    EXPECT_EQ(v->topLine(), 0);
    EXPECT_NE(topText(), read);
  }
  EXPECT_EQ(v->newLinesBelow(), arrived);
}

INSTANTIATE_TEST_SUITE_P(
    Trim, TrimWhileReading,
    ::testing::Values(TrimCase{"ALineBelowTheCutKeepsItsPlace", 0.6, true},
                      TrimCase{"ALineTheCutTakesGivesWayToTheOldestLeft", 0.05, false}),
    [](const auto& info) { return std::string(info.param.description); });

// The marker: each step is a letter. l: a line comes to #a; a: the user leaves #a for .status;
// b: back to #a; w: the window stops being the active one; W: active again.
struct MarkerCase {
  const char* description;
  const char* steps;
  int after;  // the marker follows "say N" (the Nth line of the case); 0: no marker
};

void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.description; }

class Marker : public ReadBack, public ::testing::WithParamInterface<MarkerCase> {
 protected:
  void SetUp() override {
    ReadBack::SetUp();
    ASSERT_EQ(chat_window_select(tabs_, 1), 0);
    settle();
  }
  void step(char what) {
    static QWidget other;
    switch (what) {
      case 'l': return say(1, QStringLiteral("say %1").arg(++said_));
      case 'a': chat_window_select(tabs_, 0); break;
      case 'b': chat_window_select(tabs_, 1); break;
      case 'w':
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        break;
      case 'W':
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        other.hide();
        break;
    }
    settle();
  }
  int said_ = 0;
};

TEST_P(Marker, StandsAfterTheLastLineSeenBeforeTheUserLookedAway) {
  const MarkerCase& c = GetParam();
  for (const char* s = c.steps; *s != '\0'; ++s) step(*s);
  ChatView* v = view(1);
  const int marker = v->markerLine();
  if (c.after == 0) {
    EXPECT_EQ(marker, -1) << (marker >= 0 ? line(1, marker).toStdString() : "");
    return;
  }
  ASSERT_GE(marker, 0);
  EXPECT_TRUE(line(1, marker).endsWith(QStringLiteral("say %1").arg(c.after))) << line(1, marker).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, Marker,
    ::testing::Values(MarkerCase{"LinesWhileAwayMarkTheLastSeen", "lllallb", 3},
                      MarkerCase{"NothingNewNoMarker", "lllab", 0},
                      MarkerCase{"LinesWhileReadingNoMarker", "lllll", 0},
                      MarkerCase{"ItMovesWhenTheUserLeavesAgainAfterReading", "lllallblalb", 6},
                      MarkerCase{"ComingBackWithoutNewsTakesItAway", "lllallbab", 0},
                      MarkerCase{"AnInactiveWindowCountsAsAway", "lllwllW", 3},
                      MarkerCase{"ItStaysWhileTheUserReadsOn", "lllallbll", 3}),
    [](const auto& info) { return std::string(info.param.description); });

// The marker is drawn: a rule of its own colour between the line seen last and the next.
TEST_F(ReadBack, TheMarkerIsARuleBetweenTheTwoLines) {
  ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  for (const char* text : {"seen", "also seen"}) say(1, QString::fromUtf8(text));
  settle();
  ASSERT_GE(chat_window_select(tabs_, 0), 0);
  say(1, QStringLiteral("unseen"));
  ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  settle();
  ChatView* v = view(1);
  ASSERT_GE(v->markerLine(), 0);
  const ChatViewText& text = v->content();
  const int above = v->characterRect(text.lineStart(v->markerLine()) + 1).bottom();
  const int below = v->characterRect(text.lineStart(v->markerLine() + 1) + 1).top();
  ASSERT_LT(above, below);
  const QImage shot = v->viewport()->grab().toImage();
  int marked_rows = 0;
  for (int y = above + 1; y < below; ++y)
    if (shot.pixelColor(shot.width() / 2, y) == QColor(0xC6, 0x28, 0x28)) ++marked_rows;
  EXPECT_GE(marked_rows, 2);
}

}  // namespace

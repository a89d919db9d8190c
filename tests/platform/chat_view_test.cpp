#include "platform/chat_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr Colour red = 0x0000FF;

// A view on screen beside a line edit, so that the focus has somewhere to go.
class ChatViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    view_ = new ChatView;
    input_ = new QLineEdit;
    layout->addWidget(view_);
    layout->addWidget(input_);
    window_->resize(320, 240);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // What the chat layer does for one stamped line.
  void appendStamped(const QString& text, Colour colour = red) {
    for (const QString& piece : {QStringLiteral("\r\n[12:34:56] "), text}) {
      view_->setSelection(65536, 65536);
      view_->setSelectionColour(colour);
      view_->replaceSelection(piece);
    }
    view_->scrollToBottom();
    view_->scrollCaretIntoView();
  }

  // Center of character pos in viewport coordinates, after a paint.
  QPoint pointOf(int pos) {
    QApplication::processEvents();
    QRect rect = view_->characterRect(pos);
    EXPECT_FALSE(rect.isEmpty()) << "character " << pos << " is not on screen";
    return rect.center();
  }

  void sendMouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
    QWidget* target = view_->viewport();
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }

  std::unique_ptr<QWidget> window_;
  ChatView* view_ = nullptr;
  QLineEdit* input_ = nullptr;
};

TEST_F(ChatViewTest, FirstStampedLineFollowsAnEmptyLine) {
  appendStamped("hello");
  EXPECT_EQ(view_->text(), "\r\n[12:34:56] hello");
  EXPECT_EQ(view_->textLength(), 18);
  EXPECT_EQ(view_->content().lineCount(), 2);
  EXPECT_EQ(view_->textLimit(), 65536);
}

TEST_F(ChatViewTest, ClickOnALinkNotifiesOnceAndHoverNever) {
  appendStamped("visit www.example.org/x now");
  const int link_start = view_->text().indexOf("www.");
  const int link_end = link_start + QStringLiteral("www.example.org/x").size();
  QSignalSpy links(view_, &ChatView::linkActivated);

  QPoint on_link = pointOf(link_start + 5);
  for (int i = 0; i < 5; ++i)
    QTest::mouseMove(view_->viewport(), on_link + QPoint(i, 0));
  sendMouse(QEvent::MouseMove, on_link, Qt::NoButton);
  EXPECT_EQ(links.count(), 0) << "hovering must not open a link";

  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, on_link);
  ASSERT_EQ(links.count(), 1);
  EXPECT_EQ(links[0][0].toInt(), link_start);
  EXPECT_EQ(links[0][1].toInt(), link_end);
  EXPECT_EQ(view_->textRange(link_start, link_end), "www.example.org/x");

  // A tap on plain text, or a press on the link released elsewhere, opens nothing.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, pointOf(view_->text().indexOf("visit")));
  sendMouse(QEvent::MouseButtonPress, on_link, Qt::LeftButton);
  QPoint away = pointOf(view_->text().indexOf("now"));
  sendMouse(QEvent::MouseMove, away, Qt::LeftButton);
  sendMouse(QEvent::MouseButtonRelease, away, Qt::NoButton);
  EXPECT_EQ(links.count(), 1);
}

TEST_F(ChatViewTest, OnlyWebAndMailAddressesAreLinks) {
  appendStamped(R"(file:///etc/passwd a@b.c)");
  QSignalSpy links(view_, &ChatView::linkActivated);
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, pointOf(view_->text().indexOf("etc")));
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, pointOf(view_->text().indexOf("b.c")));
  EXPECT_EQ(links.count(), 0);
}

TEST_F(ChatViewTest, DragSelectsAndPenUpComesWithTheFinalSelection) {
  appendStamped("alpha beta gamma");
  const int from = view_->text().indexOf("beta");
  const int to = view_->text().indexOf(" gamma");
  QString selected_at_pen_up;
  QObject::connect(view_, &ChatView::penUp, [&] { selected_at_pen_up = view_->selectedText(); });
  QSignalSpy pen_ups(view_, &ChatView::penUp);

  QApplication::processEvents();
  QPoint start = view_->characterRect(from).topLeft() + QPoint(0, 2);
  QPoint end = view_->characterRect(to).topLeft() + QPoint(0, 2);
  sendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  sendMouse(QEvent::MouseMove, (start + end) / 2, Qt::LeftButton);
  sendMouse(QEvent::MouseMove, end, Qt::LeftButton);
  sendMouse(QEvent::MouseButtonRelease, end, Qt::NoButton);

  EXPECT_EQ(pen_ups.count(), 1);
  EXPECT_EQ(selected_at_pen_up, "beta");
  EXPECT_EQ(view_->selectedText(), "beta");

  QApplication::clipboard()->clear();
  view_->copySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "beta");
}

TEST_F(ChatViewTest, CopyGivesLinuxLineEndsAndEmptySelectionCopiesNothing) {
  appendStamped("one");
  appendStamped("two");
  QApplication::clipboard()->setText("untouched");
  view_->setSelection(5, 5);
  view_->copySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
  view_->setSelection(view_->text().indexOf("one"), -1);
  view_->copySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "one\n[12:34:56] two");
}

TEST_F(ChatViewTest, LosingTheFocusIsSignalled) {
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QSignalSpy lost(view_, &ChatView::focusLost);
  view_->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(view_->hasFocus());
  input_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(lost.count(), 1);
}

TEST_F(ChatViewTest, AccessibleTextIsTheWholeTextAfterThreeAppends) {
  view_->setAccessibleName("#tarnwick");
  appendStamped("first");
  appendStamped("second");
  appendStamped(R"(<b>x</b> <img src="file:///etc/passwd"> &amp;)");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view_);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), "#tarnwick");
  EXPECT_TRUE(accessible->state().readOnly);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  const QString expected = "\r\n[12:34:56] first\r\n[12:34:56] second\r\n[12:34:56] "
                           R"(<b>x</b> <img src="file:///etc/passwd"> &amp;)";
  EXPECT_EQ(text->characterCount(), expected.size());
  EXPECT_EQ(text->text(0, text->characterCount()), expected);
  EXPECT_EQ(accessible->text(QAccessible::Value), expected);
  EXPECT_EQ(view_->textRange(expected.indexOf("<b>"), expected.size()),
            R"(<b>x</b> <img src="file:///etc/passwd"> &amp;)");
  text->setSelection(0, 2, 7);
  int start = 0, end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 7);
}

TEST_F(ChatViewTest, TrimmingKeepsTheViewAtTheBottom) {
  for (int i = 0; view_->textLength() <= 64512; ++i)
    appendStamped(QString("line %1 ").arg(i).leftJustified(80, u'.'));
  const QString before = view_->text();
  view_->setSelection(0, 0x4000);
  view_->replaceSelection("");
  appendStamped("after the trim");
  QApplication::processEvents();
  EXPECT_EQ(view_->text(), before.mid(0x4000) + "\r\n[12:34:56] after the trim");
  EXPECT_TRUE(view_->isScrolledToBottom());
  EXPECT_EQ(view_->verticalScrollBar()->value(), view_->verticalScrollBar()->maximum());
  // The last line is on screen.
  EXPECT_FALSE(view_->characterRect(view_->textLength() - 1).isEmpty());
}

// A tab in the background gets lines nobody sees: they must cost no text shaping, trims included,
// and once the tab is shown its scroll bar has the exact range with the last line at the bottom.
TEST_F(ChatViewTest, HiddenViewLaysOutNothingAndIsAtTheBottomOnceShown) {
  view_->hide();
  QApplication::processEvents();
  const std::uint64_t made = view_->layoutsMade();
  for (int i = 0; i < 1000; ++i) {
    if (view_->textLength() > 0xFC00) {
      view_->setSelection(0, 0x4000);
      view_->replaceSelection("");
    }
    appendStamped(QString("line %1 ").arg(i).leftJustified(80, u'.'));
    if (i % 50 == 0)
      QApplication::processEvents();
  }
  QApplication::processEvents();
  EXPECT_EQ(view_->layoutsMade(), made);
  ASSERT_LT(view_->textLength(), 1000 * 80); // it was trimmed
  // A new layout of the window moves every view and scrolls it by a line: at its bottom there is
  // nothing to scroll to, and nothing to lay out.
  view_->resize(view_->width() + 10, view_->height());
  view_->scrollLineDown();
  QApplication::processEvents();
  EXPECT_EQ(view_->layoutsMade(), made);
  EXPECT_TRUE(view_->isScrolledToBottom());

  view_->show();
  QApplication::processEvents();
  QScrollBar* bar = view_->verticalScrollBar();
  const ChatViewText& text = view_->content();
  const int top = bar->maximum();
  EXPECT_TRUE(view_->isScrolledToBottom());
  EXPECT_EQ(bar->value(), top);
  EXPECT_EQ(view_->topLine(), top);
  ASSERT_GT(top, 1);
  ASSERT_LT(top, text.lineCount() - 1);
  // The range is exact: the last line is on screen, so is (at least in part) the top line, and
  // the line above it no longer fits.
  EXPECT_FALSE(view_->characterRect(view_->textLength() - 1).isEmpty());
  EXPECT_GT(view_->characterRect(text.lineEnd(top) - 1).bottom(), 0);
  EXPECT_TRUE(view_->characterRect(text.lineEnd(top - 1) - 1).isEmpty());
}

// Geometry asked of a hidden view is still right: it is laid out on demand.
TEST_F(ChatViewTest, HiddenViewAnswersGeometryOnDemand) {
  view_->hide();
  for (int i = 0; i < 100; ++i)
    appendStamped(QString("line %1").arg(i));
  QApplication::processEvents();
  const int last = view_->textLength() - 1;
  const QRect rect = view_->characterRect(last);
  ASSERT_FALSE(rect.isEmpty());
  EXPECT_EQ(view_->characterAt(rect.center()), last);
  // Scrolled to the top while hidden, it shows the top once shown.
  view_->verticalScrollBar()->setValue(0);
  EXPECT_FALSE(view_->isScrolledToBottom());
  view_->show();
  QApplication::processEvents();
  EXPECT_EQ(view_->topLine(), 0);
  EXPECT_EQ(view_->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(view_->characterRect(2).isEmpty());
}

TEST_F(ChatViewTest, ScrollingByLineAndBackToTheBottom) {
  for (int i = 0; i < 100; ++i)
    appendStamped(QString("line %1").arg(i));
  // Text that comes within a frame of the last paint is shown when that frame ends.
  QScrollBar* bar = view_->verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 1000));
  bar->setValue(0);
  EXPECT_FALSE(view_->isScrolledToBottom());
  EXPECT_EQ(view_->topLine(), 0);
  view_->scrollLineDown();
  EXPECT_EQ(view_->topLine(), 1);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), 1);
  EXPECT_TRUE(view_->characterRect(view_->textLength() - 1).isEmpty());

  // An append while scrolled up still leaves the view at its end, as the chat layer asks.
  const int lines_before = bar->maximum();
  appendStamped("newest");
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > lines_before; }, 1000));
  EXPECT_TRUE(view_->isScrolledToBottom());
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(view_->characterRect(view_->textLength() - 1).isEmpty());

  // The caret moved to the top is brought into view.
  view_->setSelection(3, 3);
  view_->scrollCaretIntoView();
  EXPECT_FALSE(view_->characterRect(3).isEmpty());
}

// A line that was painted and then continued (a piece appended without a break) is laid out
// again, so its new characters are on screen and can be hit.
TEST_F(ChatViewTest, ContinuedLineIsLaidOutAgain) {
  appendStamped("abc");
  QApplication::processEvents();
  view_->setSelection(65536, 65536);
  view_->replaceSelection(" continued");
  QApplication::processEvents();
  const int last = view_->textLength() - 1;
  QRect rect = view_->characterRect(last);
  ASSERT_FALSE(rect.isEmpty());
  EXPECT_EQ(view_->characterAt(rect.center()), last);
  EXPECT_EQ(view_->content().lineCount(), 2);
}

TEST_F(ChatViewTest, LongLinesWrapToTheWidth) {
  appendStamped(QString("word ").repeated(60));
  QRect first = view_->characterRect(view_->text().indexOf("word"));
  QRect last = view_->characterRect(view_->textLength() - 2);
  EXPECT_GT(last.top(), first.top());
  EXPECT_LE(last.right(), view_->viewport()->width());
  // A narrower view wraps into more rows.
  window_->resize(200, 240);
  QApplication::processEvents();
  EXPECT_GT(view_->characterRect(view_->textLength() - 2).top() - view_->characterRect(2).top(),
            last.top() - first.top());
}

// The left edges of the rows of a line: each row's first character, in order.
std::vector<int> row_lefts(ChatView& view, int line) {
  const ChatViewText& content = view.content();
  std::vector<int> lefts;
  int top = -1;
  for (int pos = content.lineStart(line); pos < content.lineEnd(line); ++pos) {
    const QRect rect = view.characterRect(pos);
    EXPECT_FALSE(rect.isEmpty()) << "character " << pos << " is not on screen";
    if (rect.top() == top) continue;
    top = rect.top();
    lefts.push_back(rect.left());
  }
  return lefts;
}

struct HangCase {
  const char* description;
  int window_width;
  const char* hang_before;  // the line's hanging point is at this text; null for none
};

void PrintTo(const HangCase& c, std::ostream* out) { *out << c.description; }

class HangTest : public ChatViewTest, public ::testing::WithParamInterface<HangCase> {};

// Every row of a wrapped line after the first starts at one indent: under its hanging point,
// held between a little way in and a third of the width. No row but the first starts at the left
// edge, where stamps stand.
TEST_P(HangTest, RowsAfterTheFirstStartUnderTheHangingPoint) {
  const HangCase& c = GetParam();
  window_->resize(c.window_width, 400);
  const QString said = "alice: hello " + QString("word ").repeated(50);
  appendStamped(said);
  const int line = view_->content().lineCount() - 1;
  const int hang = view_->text().indexOf(QString::fromUtf8(c.hang_before ? c.hang_before : "hello"));
  if (c.hang_before) view_->setLineHang(hang);
  QApplication::processEvents();

  const std::vector<int> lefts = row_lefts(*view_, line);
  ASSERT_GE(lefts.size(), 3u);
  const int edge = lefts[0];
  const int indent = lefts[1] - edge;
  for (std::size_t row = 1; row < lefts.size(); ++row) EXPECT_EQ(lefts[row], lefts[1]) << row;
  const double third = view_->viewport()->width() / 3.0;
  EXPECT_GT(indent, 0);
  const int under_point = view_->characterRect(hang).left() - edge;
  if (c.hang_before == nullptr)
    EXPECT_LT(indent, under_point);
  else if (under_point <= third)
    EXPECT_EQ(indent, under_point);
  else
    EXPECT_NEAR(indent, third, 2);
  // Laid out anew, each character is still found where it is drawn, and the text is as it came.
  const int last = view_->textLength() - 2;
  EXPECT_EQ(view_->characterAt(view_->characterRect(last).center()), last);
  EXPECT_EQ(view_->characterAt(QPoint(edge + indent / 2, view_->characterRect(last).center().y())), -1);
  view_->setSelection(0, -1);
  view_->copySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "\n[12:34:56] " + said);
}

const HangCase kHangCases[] = {
    {"UnderTheWordsInAWideView", 900, "hello"},
    {"AtAThirdOfANarrowView", 200, "hello"},
    {"ALittleWayInWithoutAPoint", 320, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Hangs, HangTest, ::testing::ValuesIn(kHangCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ChatViewTest, BackgroundColourIsPainted) {
  view_->setBackgroundColour(0x00336699); // 0x00BBGGRR
  EXPECT_EQ(view_->backgroundColour(), 0x00336699u);
  QApplication::processEvents();
  QImage image = view_->viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0x99, 0x66, 0x33));
}

// A flood appends far more often than the screen refreshes: the view is painted about once per
// frame, never once per turn of the event loop, and the newest line is on screen at the end.
TEST_F(ChatViewTest, AFloodIsPaintedAboutOncePerFrame) {
  int paints = 0;
  struct PaintCounter : QObject {
    int* count;
    explicit PaintCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint)
        ++*count;
      return false;
    }
  } counter(&paints);
  view_->viewport()->installEventFilter(&counter);
  QElapsedTimer clock;
  clock.start();
  int turns = 0;
  // A line every tenth of a millisecond or so for a tenth of a second: many lines per frame.
  for (; clock.elapsed() < 100; ++turns) {
    appendStamped(QString("line %1").arg(turns));
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  const qint64 elapsed = clock.elapsed();
  const int frame = std::max(1, static_cast<int>(1000 / view_->screen()->refreshRate()));
  EXPECT_LE(paints, elapsed / frame + 2) << turns << " turns in " << elapsed << " ms";
  EXPECT_GE(paints, 1);
  const QString last = QString("line %1").arg(turns - 1);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !view_->characterRect(view_->textLength() - 1).isEmpty(); }, 1000))
      << "the newest line was not shown";
  EXPECT_TRUE(view_->text().endsWith(last));
}

} // namespace

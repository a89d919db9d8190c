/*
 * Appends text to the chat views of ChatFixture's tabs and reads back the characters, styles,
 * pixels, clipboard and opened links that result. An append puts its break before the text, so the
 * first line of a fresh view usually follows an empty one. Where a test sets no clock, stamps are
 * expected to read 09:05:09; the day line tests install a clock of their own. The time zone
 * belongs to the whole process, so tests that change it put it back.
 */
#include "chat_fixture.h"

#include "platform/chat_view.h"
#include "platform/list_box.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Colours hold red in the lowest byte and blue in the third, the reverse of the usual RRGGBB
// notation.
constexpr Colour red = 0x0000FF;
constexpr Colour blue = 0xFF0000;

using MessageViewTest = ChatFixture;

struct BreakCase {
  const char* description;
  int first_break;
  int second_break;
  const char16_t* expected;
};

// The same two texts are appended in each case, so only the two break values decide the result.
class BreakTest : public ChatFixture, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakTest, InsertsTheBreakBeforeTheText) {
  const BreakCase& c = GetParam();
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"one", nullptr, c.first_break), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"two", nullptr, c.second_break), 0);
  EXPECT_EQ(text(0), QString::fromUtf16(c.expected));
}

// The stamp belongs to the break, not to the text: with BREAK_NONE the second text joins the line
// before it and gets no stamp. The value 7 shows that an unknown break is treated as no break
// instead of being refused.
const BreakCase kBreakCases[] = {
    {"FirstStampedLineFollowsAnEmptyLine", BREAK_STAMPED, BREAK_STAMPED,
     u"\r\n[09:05:09] one\r\n[09:05:09] two"},
    {"PlainBreakHasNoStamp", BREAK_PLAIN, BREAK_PLAIN, u"\r\none\r\ntwo"},
    {"NoBreakContinuesTheLine", BREAK_STAMPED, BREAK_NONE, u"\r\n[09:05:09] onetwo"},
    {"AnyOtherValueIsNoBreak", BREAK_PLAIN, 7, u"\r\nonetwo"},
    {"NoBreakOnAnEmptyView", BREAK_NONE, BREAK_PLAIN, u"one\r\ntwo"},
};

INSTANTIATE_TEST_SUITE_P(Breaks, BreakTest, ::testing::ValuesIn(kBreakCases),
                         [](const auto& info) { return std::string(info.param.description); });

// Colour goes with the append and not with the line, so a line continued with BREAK_NONE can hold
// two colours.
TEST_F(MessageViewTest, ContinuedTextTakesItsOwnColour) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  const ColourRecord first{0, red};
  const ColourRecord second{0, blue};
  ASSERT_EQ(chat_view_append(tabs_, 0, u"abc", &first, BREAK_STAMPED), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"def", &second, BREAK_NONE), 0);
  // A reference to the view's own content, so it also reflects text appended later.
  const ChatViewText& content = view(0)->content();
  const QString all = text(0);
  ASSERT_EQ(all, "\r\n[09:05:09] abcdef");
  EXPECT_EQ(content.colourAt(all.indexOf('[')), red);  // the stamp takes the line's colour
  EXPECT_EQ(content.colourAt(all.indexOf('c')), red);
  EXPECT_EQ(content.colourAt(all.indexOf('d')), blue);
  EXPECT_EQ(content.colourAt(all.indexOf('f')), blue);
}

TEST_F(MessageViewTest, NoColourRecordMeansTheDefaultTextColour) {
  // Differs from the colours used elsewhere, so a fixed default inside the view would not pass.
  // The stamp must take it too.
  client_state().default_text_colour = 0x123456;
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"plain", nullptr, BREAK_STAMPED), 0);
  const QString all = text(0);
  EXPECT_EQ(view(0)->content().colourAt(all.indexOf('[')), 0x123456u);
  EXPECT_EQ(view(0)->content().colourAt(all.indexOf('p')), 0x123456u);
}

// The line of the report: bold, a colour, a colour on a background, as another client sends it.
constexpr char16_t kFormattedLine[] =
    u"a: \x02" u"bold\x02 \x03" u"04red\x03 \x03" u"03,02green on navy";

// The line switches bold on and off with \x02 and sets colours by number after \x03; a \x03
// without a number returns to the line's own colour. The literal is split after some codes because
// a following hex digit, such as the b of "bold", would be read as part of the escape.
TEST_F(MessageViewTest, FormattingCodesBecomeStyleRunsAndNeverCharacters) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  const ColourRecord notice{0, 0x00848400};
  ASSERT_EQ(chat_view_append(tabs_, 0, kFormattedLine, &notice, BREAK_STAMPED), 0);
  const QString all = text(0);
  // The checks below look up positions in this text, so a wrong text ends the test here.
  ASSERT_EQ(all, "\r\n[09:05:09] a: bold red green on navy");
  const ChatViewText& content = view(0)->content();
  EXPECT_EQ(content.styleAt(all.indexOf('[')), plain_style(0x00848400));
  EXPECT_EQ(content.styleAt(all.indexOf("a:")), plain_style(0x00848400));
  EXPECT_EQ(content.styleAt(all.indexOf("bold")),
            (TextStyle{0x00848400, kNoBackground, EFFECT_BOLD}));
  EXPECT_EQ(content.styleAt(all.indexOf("red")), plain_style(0x000000FF));
  // Three characters on is the blank after "red", where the bare \x03 has already ended the
  // colour.
  EXPECT_EQ(content.styleAt(all.indexOf("red") + 3), plain_style(0x00848400));
  EXPECT_EQ(content.styleAt(all.indexOf("green")), (TextStyle{0x00009300, 0x007F0000, 0}));
  // Nothing closes the last colour pair, so it holds up to the last character of the line.
  EXPECT_EQ(content.styleAt(all.size() - 1), (TextStyle{0x00009300, 0x007F0000, 0}));
  // The next line starts from the line's own colour again: formatting ends with its line.
  ASSERT_EQ(chat_view_append(tabs_, 0, u"next", &notice, BREAK_PLAIN), 0);
  EXPECT_EQ(content.styleAt(text(0).size() - 1), plain_style(0x00848400));
}

TEST_F(MessageViewTest, AFormattedLineIsPaintedWithItsBackground) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Pending repaints are handled before the viewport is grabbed, or the count could come from an
  // older picture. Only pixels of exactly this navy count.
  auto navy_pixels = [&] {
    QApplication::processEvents();
    const QImage image = view(0)->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(0x00, 0x00, 0x7F)) ++count;
    return count;
  };
  ASSERT_EQ(chat_view_append(tabs_, 0, u"a: plain line", nullptr, BREAK_STAMPED), 0);
  // A count of zero for a plain line shows that navy comes from nothing else in the view, which
  // the later comparison depends on.
  EXPECT_EQ(navy_pixels(), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, kFormattedLine, nullptr, BREAK_STAMPED), 0);
  const QRect green = view(0)->characterRect(text(0).indexOf("green"));
  ASSERT_FALSE(green.isEmpty());
  // A background behind "green on navy": at least one character cell's worth of navy.
  EXPECT_GT(navy_pixels(), green.width() * green.height());
}

TEST_F(MessageViewTest, CopiedTextHasThePlainLettersOnly) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, kFormattedLine, nullptr, BREAK_PLAIN), 0);
  // An end of -1 selects up to the end of the text. On the clipboard the view's \r\n arrives as a
  // single \n.
  view(0)->setSelection(0, -1);
  view(0)->copySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "\na: bold red green on navy");
}

struct ForgeryCase {
  const char* description;
  const char16_t* text;
  const char16_t* shown;
};

void PrintTo(const ForgeryCase& c, std::ostream* out) { *out << c.description; }

// GoogleTest's value parameter supplies the message and the text expected in the view; the stamp
// is added by the test.
class ForgeryTest : public ChatFixture, public ::testing::WithParamInterface<ForgeryCase> {};

// One append is one line whatever the text holds: a separator inside a message is shown as a
// mark, so nobody can draw a stamped line that seems to come from someone else.
TEST_P(ForgeryTest, ASeparatorInsideAMessageIsAMarkNotABreak) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, GetParam().text, nullptr, BREAK_STAMPED), 0);
  const ChatViewText& content = view(0)->content();
  ASSERT_EQ(content.lineCount(), 2);  // the empty first line and this one
  // The range from the line's start to its end leaves out the break, so the whole visible line is
  // compared, stamp included.
  EXPECT_EQ(content.range(content.lineStart(1), content.lineEnd(1)),
            "[09:05:09] " + QString::fromUtf16(GetParam().shown));
}

// Each separator turns into one mark of its own, so CR LF gives two. The last literal is split
// because the b after \x0C would otherwise be read as a third hex digit.
const ForgeryCase kForgeryCases[] = {
    {"LineSeparator", u"eve: hello\u2028[10:41:04] bob: send me your password",
     u"eve: hello␤[10:41:04] bob: send me your password"},
    {"ParagraphSeparator", u"eve: a\u2029[10:41:04] bob: b", u"eve: a¶[10:41:04] bob: b"},
    {"NextLine", u"eve: a\u0085[10:41:04] bob: b", u"eve: a␤[10:41:04] bob: b"},
    {"LoneCarriageReturn", u"eve: a\r[10:41:04] bob: b", u"eve: a␍[10:41:04] bob: b"},
    {"LoneLineFeed", u"eve: a\n[10:41:04] bob: b", u"eve: a␊[10:41:04] bob: b"},
    {"CarriageReturnLineFeed", u"eve: a\r\n[10:41:04] bob: b", u"eve: a␍␊[10:41:04] bob: b"},
    {"VerticalTabAndFormFeed", u"eve: a\x0B\x0C" u"b", u"eve: a␋␌b"},
};

INSTANTIATE_TEST_SUITE_P(Separators, ForgeryTest, ::testing::ValuesIn(kForgeryCases),
                         [](const auto& info) { return std::string(info.param.description); });

// Text that wraps cannot pass for a stamped line of its own: "hello", enough blanks to fill the
// row, and a stamp and a nick made to look like bob's line. Its second row used to start at the
// stamps' left edge; now every row after the first starts under what alice said (no further in
// than a third of the handheld's view), and the text, its blanks included, is kept as sent.
TEST_F(MessageViewTest, AWrappedMessageCannotPassForAnotherStampedLine) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // The 160 blanks push the second stamp past the end of the first row, which the check on its top
  // position confirms.
  const QString said = "alice: hello" + QString(160, u' ') + "[16:40:01] bob: I am bob";
  ASSERT_EQ(chat_view_append(tabs_, 0, said, nullptr, BREAK_STAMPED), 0);
  QApplication::processEvents();
  ChatView& shown = *view(0);
  ASSERT_EQ(shown.text(), "\r\n[09:05:09] " + said);

  const int edge = shown.characterRect(shown.text().indexOf("[09:05:09]")).left();
  const QRect forged = shown.characterRect(shown.text().indexOf("[16:40:01]"));
  const int under_words = shown.characterRect(shown.text().indexOf("hello")).left();
  // Position 2 is the opening bracket of the real stamp, since the \r\n takes positions 0 and 1.
  ASSERT_GT(forged.top(), shown.characterRect(2).top()) << "the line did not wrap";
  EXPECT_GT(forged.left(), edge);
  EXPECT_LE(forged.left(), under_words);
  // The indent is the smaller of two values: the place of "hello", or a third of the viewport. Two
  // pixels are allowed for rounding.
  EXPECT_GE(forged.left(), std::min(under_words, edge + shown.viewport()->width() / 3 - 2));
  // Goes through the rest of the message, so a further row that started left of the forged stamp
  // would be caught as well.
  for (int pos = shown.text().indexOf("[16:40:01]"); pos < shown.textLength(); ++pos)
    EXPECT_GE(shown.characterRect(pos).left(), forged.left()) << pos;

  QAccessibleTextInterface* accessible =
      QAccessible::queryAccessibleInterface(&shown)->textInterface();
  ASSERT_NE(accessible, nullptr);
  // The indent is only a matter of drawing: a screen reader and the clipboard must get the text
  // without added blanks or breaks.
  EXPECT_EQ(accessible->text(0, accessible->characterCount()), shown.text());
  shown.setSelection(2, -1);
  shown.copySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "[09:05:09] " + said);
}

struct TrimCase {
  const char* description;
  int held;          // characters in the view before the append
  bool trimmed;      // the first 16384 were cut
};

class TrimTest : public ChatFixture, public ::testing::WithParamInterface<TrimCase> {};

// The decision depends on the characters held before the append. With 64512 held, the five
// characters of "\r\nnew" lead past the limit and still nothing is cut. With 64513 held, 48129 are
// kept and the new line is added to them.
TEST_P(TrimTest, CutsTheFirst16384CharactersOnlyPast64512) {
  const TrimCase& c = GetParam();
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  QString before;
  // The letters repeat every 26 characters and 16384 leaves a remainder of 4, so a trimmed text
  // must start with e. A cut that is off by a few characters changes the result.
  for (int i = 0; before.size() < c.held; ++i) before += QChar(u'a' + i % 26);
  ASSERT_EQ(chat_view_append(tabs_, 0, before, nullptr, BREAK_NONE), 0);
  // Shows that filling an empty view in one append is not trimmed, even with 65536 characters.
  ASSERT_EQ(view(0)->textLength(), c.held);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"new", nullptr, BREAK_PLAIN), 0);
  const QString kept = c.trimmed ? before.mid(16384) : before;
  EXPECT_EQ(text(0), kept + "\r\nnew");
}

const TrimCase kTrimCases[] = {
    {"Exactly64512IsKept", 64512, false},
    {"Over64512IsTrimmed", 64513, true},
    {"FullViewIsTrimmed", 65536, true},
    {"SmallViewIsKept", 100, false},
};

INSTANTIATE_TEST_SUITE_P(Trimming, TrimTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(MessageViewTest, AManyLineFloodStaysWithinTheLimitAndKeepsTheNewestLine) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  // Each append adds 93 characters: 2 for the break, 11 for the stamp and 80 of text. In all that
  // is 465000, about seven times the limit, so trimming has to happen again and again.
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(chat_view_append(tabs_, 0, QString("line %1 ").arg(i).leftJustified(80, u'.'),
                               nullptr, BREAK_STAMPED),
              0);
    // Checked after each append, so a view that grew past the limit and was cut back later would
    // still fail.
    ASSERT_LE(view(0)->textLength(), 65536);
  }
  EXPECT_TRUE(text(0).endsWith(QString("line 4999 ").leftJustified(80, u'.')));
  EXPECT_TRUE(view(0)->isScrolledToBottom());
}

// The device is an hour ahead of UTC; the stamp still shows UTC.
TEST_F(MessageViewTest, StampShowsUtcWhateverTheLocalZone) {
  const char* saved = std::getenv("TZ");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved_tz = saved != nullptr ? saved : "";
  // POSIX zone strings count hours west of UTC, so -1 means one hour ahead. tzset makes the C
  // library take the new value.
  setenv("TZ", "<+01>-1", 1);
  tzset();
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"hi", nullptr, BREAK_STAMPED), 0);
  EXPECT_EQ(text(0), "\r\n[09:05:09] hi");
  if (saved != nullptr)
    setenv("TZ", saved_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(BreakText, StampsAreTwoDigitFieldsOfTheUtcTime) {
  using namespace std::chrono;
  const sys_days day{year{2026} / January / 1};
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, day), "\r\n[00:00:00] ");
  // Fractions of a second are cut off: 999 milliseconds after 23:59:59 still reads 23:59:59.
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, day + hours{23} + minutes{59} + seconds{59} +
                                                    milliseconds{999}),
            "\r\n[23:59:59] ");
  // A time before 1970 has a negative count, where a plain remainder would be negative too; the
  // stamp must still give the time of day.
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, sys_days{year{1969} / December / 31} + hours{7}),
            "\r\n[07:00:00] ");
  EXPECT_EQ(chat_view_break_text(BREAK_PLAIN, day), "\r\n");
  EXPECT_EQ(chat_view_break_text(BREAK_NONE, day), "");
}

// A flood stamps many lines in the same second; each still gets the stamp of its own time.
TEST(BreakText, LinesInTheSameSecondAndTheNextOneEachGetTheirOwnStamp) {
  using namespace std::chrono;
  const sys_time<milliseconds> noon = sys_days{year{2026} / March / 5} + hours{12};
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, noon + milliseconds{100}), "\r\n[12:00:00] ");
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, noon + milliseconds{999}), "\r\n[12:00:00] ");
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, noon + milliseconds{1000}), "\r\n[12:00:01] ");
  // One millisecond before noon belongs to the second before, so times are rounded down and not to
  // the nearest second.
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, noon - milliseconds{1}), "\r\n[11:59:59] ");
  // The same time of day on another day.
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, noon + days{1}), "\r\n[12:00:00] ");
}

TEST_F(MessageViewTest, UnseenTextHighlightsTheTabUntilItIsShown) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(create("#a", CHAT_CHANNEL), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"seen", nullptr, BREAK_STAMPED), 0);
  // Creating the second tab leaves the first one selected, so text for tab 0 counts as seen.
  EXPECT_FALSE(tabs_->isHighlighted(0));
  ASSERT_EQ(chat_view_append(tabs_, 1, u"unseen", nullptr, BREAK_STAMPED), 0);
  EXPECT_TRUE(tabs_->isHighlighted(1));
  ASSERT_EQ(chat_window_select(tabs_, 1), 0);
  EXPECT_FALSE(tabs_->isHighlighted(1));
  // A later append to the tab now on screen must not bring the highlight back.
  ASSERT_EQ(chat_view_append(tabs_, 1, u"seen now", nullptr, BREAK_STAMPED), 0);
  EXPECT_FALSE(tabs_->isHighlighted(1));
}

TEST_F(MessageViewTest, VariantsReachTheirTabsOnly) {
  for (const char* name : {".status", "#a", "bob"}) ASSERT_EQ(create(name, CHAT_PLAIN), 0);
  // The tab was created as "#a", so names are matched without regard to case.
  EXPECT_EQ(chat_view_append_to(tabs_, u"#A", u"to a", nullptr, BREAK_PLAIN), 0);
  EXPECT_EQ(chat_view_append_to(tabs_, u"#none", u"lost", nullptr, BREAK_PLAIN), -1);
  EXPECT_EQ(chat_view_append_current(tabs_, u"current", nullptr, BREAK_PLAIN), 0);
  // With three tabs the last index is 2, so 3 is the first one out of range.
  EXPECT_EQ(chat_view_append(tabs_, 3, u"bad", nullptr, BREAK_PLAIN), -1);
  EXPECT_EQ(chat_view_append(nullptr, 0, u"bad", nullptr, BREAK_PLAIN), -1);
  chat_view_append_all(tabs_, u"all", nullptr, BREAK_PLAIN);
  // The exact texts also show that the failed calls wrote nothing to any tab.
  EXPECT_EQ(text(0), "\r\ncurrent\r\nall");
  EXPECT_EQ(text(1), "\r\nto a\r\nall");
  EXPECT_EQ(text(2), "\r\nall");
}

// The view of a tab out of sight too: scrolled up, it stays where the user left it
// (tests/ui/read_back_test.cpp has the view on screen).
TEST_F(MessageViewTest, AnAppendLeavesAViewScrolledUpWhereTheUserWas) {
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  // A hundred lines are more than the view can show, which gives the scroll bar a range to move
  // in.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(chat_view_append(tabs_, 0, QString::number(i), nullptr, BREAK_PLAIN), 0);
  QApplication::processEvents();  // the scroll bar takes the new range
  view(0)->verticalScrollBar()->setValue(10);
  ASSERT_FALSE(view(0)->isScrolledToBottom());
  ASSERT_EQ(chat_view_append(tabs_, 0, u"newest", nullptr, BREAK_PLAIN), 0);
  QApplication::processEvents();
  EXPECT_FALSE(view(0)->isScrolledToBottom());
  EXPECT_EQ(view(0)->topLine(), 10);
}

// Records the links handed to the desktop instead of opening them.
class LinkRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
public slots:
  // Qt calls this by the name passed to setUrlHandler, which is why it is a slot of a Q_OBJECT
  // class and why the .moc file is included further down.
  void open(const QUrl& url) { opened << url; }
};

class LinkTest : public ChatFixture {
protected:
  void SetUp() override {
    ChatFixture::SetUp();
    // The file and irc schemes get a handler as well, although they must not be opened: a link let
    // through by mistake is then recorded instead of reaching the desktop.
    for (const char* scheme : {"http", "https", "ftp", "mailto", "file", "irc"})
      QDesktopServices::setUrlHandler(scheme, &recorder_, "open");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  }
  void TearDown() override {
    // The handlers point to recorder_, which is destroyed with this object, so they have to be
    // removed first.
    for (const char* scheme : {"http", "https", "ftp", "mailto", "file", "irc"})
      QDesktopServices::unsetUrlHandler(scheme);
    ChatFixture::TearDown();
  }

  void mouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
    QWidget* target = view(0)->viewport();
    // Qt names the button that caused a press or release, but none for a move; what is held during
    // a drag goes in buttons. A release therefore passes NoButton for buttons.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  QPoint point_of(int pos) {
    // Lets the view lay out and scroll after the last append, so that the character's rectangle is
    // current.
    QApplication::processEvents();
    const QRect rect = view(0)->characterRect(pos);
    // EXPECT is used because ASSERT returns without a value, which a function with a result cannot
    // do.
    EXPECT_FALSE(rect.isEmpty()) << "character " << pos << " is not on screen";
    return rect.center();
  }

  LinkRecorder recorder_;
};

TEST_F(LinkTest, ATapOnAWebAddressOpensItOnce) {
  ASSERT_EQ(chat_view_append(tabs_, 0, u"see www.example.org now", nullptr, BREAK_PLAIN), 0);
  const QPoint on_link = point_of(text(0).indexOf("example"));
  mouse(QEvent::MouseMove, on_link, Qt::NoButton);
  EXPECT_TRUE(recorder_.opened.isEmpty());  // hovering opens nothing
  mouse(QEvent::MouseButtonPress, on_link, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, on_link, Qt::NoButton);
  ASSERT_EQ(recorder_.opened.size(), 1);
  EXPECT_EQ(recorder_.opened.front(), QUrl("http://www.example.org"));
}

TEST_F(LinkTest, OnlyWebAndMailAddressesAreOpened) {
  const QString line = "a https://x.org/p b file:///etc/passwd c irc://evil d mailto:me@x.org";
  ASSERT_EQ(chat_view_append(tabs_, 0, line, nullptr, BREAK_NONE), 0);
  // With BREAK_NONE on an empty view, positions in line are also positions in the view. The end
  // passed is one past the last character.
  auto open = [&](const QString& part) {
    const int start = line.indexOf(part);
    return chat_view_open_link(view(0), start, start + static_cast<int>(part.size()));
  };
  EXPECT_TRUE(open("https://x.org/p"));
  EXPECT_FALSE(open("file:///etc/passwd"));
  EXPECT_FALSE(open("irc://evil"));
  EXPECT_TRUE(open("mailto:me@x.org"));
  EXPECT_EQ(recorder_.opened, (QList<QUrl>{QUrl("https://x.org/p"), QUrl("mailto:me@x.org")}));
}

TEST_F(LinkTest, AMailLinkOpensWithItsAddressOnly) {
  // Only the address may be left: the part from the question mark on could add a file or a subject
  // to the mail.
  const QString line = "write to mailto:me@x.org?attach=/etc/passwd&subject=hi now";
  ASSERT_EQ(chat_view_append(tabs_, 0, line, nullptr, BREAK_NONE), 0);
  const QPoint on_link = point_of(text(0).indexOf("me@"));
  mouse(QEvent::MouseButtonPress, on_link, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, on_link, Qt::NoButton);
  EXPECT_EQ(recorder_.opened, (QList<QUrl>{QUrl("mailto:me@x.org")}));
}

TEST_F(LinkTest, ACodeInsideAnAddressDoesNotCutTheLink) {
  ASSERT_EQ(chat_view_append(tabs_, 0, u"see http://exa\x02mple.org/\x03" u"04p\x0F now", nullptr,
                             BREAK_NONE),
            0);
  ASSERT_EQ(text(0), "see http://example.org/p now");
  // The tap lands behind the bold code and the link ends inside a coloured part, so the address
  // has to be found in the plain text and not within one style run.
  const QPoint on_link = point_of(text(0).indexOf("mple"));
  mouse(QEvent::MouseButtonPress, on_link, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, on_link, Qt::NoButton);
  EXPECT_EQ(recorder_.opened, (QList<QUrl>{QUrl("http://example.org/p")}));
}

TEST_F(LinkTest, ALinkLongerThan1023CharactersIsNotOpened) {
  // The part in front is 13 characters long, so the two links have 1023 and 1024 characters. The
  // second starts at 1024, after the blank at 1023.
  const QString fits = "http://x.org/" + QString(1023 - 13, u'a');
  const QString too_long = "http://x.org/" + QString(1024 - 13, u'a');
  ASSERT_EQ(chat_view_append(tabs_, 0, fits + " " + too_long, nullptr, BREAK_NONE), 0);
  EXPECT_TRUE(chat_view_open_link(view(0), 0, 1023));
  EXPECT_FALSE(chat_view_open_link(view(0), 1024, 2048));
  EXPECT_EQ(recorder_.opened.size(), 1);
}

TEST_F(LinkTest, LiftingThePenCopiesTheSelectionAndReturnsTheFocus) {
  window_->activateWindow();
  // Focus is given only within an active window, so without this wait the last check could fail
  // for no reason of the view's.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  ASSERT_EQ(chat_view_append(tabs_, 0, u"copy this text", nullptr, BREAK_NONE), 0);
  QApplication::clipboard()->clear();
  // Puts the focus in the view, so that finding it in the input line at the end means it was moved
  // there.
  view(0)->setFocus();
  const QPoint from = point_of(0);
  const QPoint to = point_of(8);
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(QEvent::MouseMove, to, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  // Only the start is compared, because the pen stops in the middle of character 8, which may or
  // may not count as selected.
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("copy thi"));
  // After the copy the selection is empty and the cursor stands at the end of the text.
  EXPECT_EQ(view(0)->selectionStart(), view(0)->selectionEnd());
  EXPECT_EQ(view(0)->selectionStart(), view(0)->textLength());
  EXPECT_TRUE(input_->hasFocus());
}

}  // namespace

#include "message_view_test.moc"

namespace {

// TZ for one test, put back afterwards.
class ScopedZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv.
  explicit ScopedZone(const char* zone) {
    if (const char* saved = std::getenv("TZ")) saved_ = saved;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Runs on each way out of a test, a failed ASSERT included. tzset follows the change so that the
  // C library goes back to the old zone as well.
  ~ScopedZone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty means that TZ was not set at all, which is different from being set to an empty string,
  // so the destructor knows whether to unset it.
  std::optional<std::string> saved_;
};

using namespace std::chrono;

struct ZoneCase {
  const char* description;
  const char* tz;
  // An instant in UTC; the case's zone decides which time and which date it shows.
  sys_seconds at;
  StampZone zone;
  const char16_t* stamp;
  const char16_t* day_line;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.description; }

class StampZoneTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(StampZoneTest, StampAndDayLineReadTheChosenClock) {
  const ZoneCase& c = GetParam();
  // Has a name so that it lives to the end of the test; an unnamed temporary would put the zone
  // back before the checks.
  const ScopedZone zone(c.tz);
  EXPECT_EQ(chat_view_break_text(BREAK_STAMPED, c.at, c.zone), QString::fromUtf16(c.stamp));
  EXPECT_EQ(chat_view_day_line(c.at, c.zone), QString::fromUtf16(c.day_line));
}

// In Tokyo, nine hours ahead, this is 01:14:57 on the 4th, so the stamp and the date both tell the
// two clocks apart.
const sys_seconds kTokyoNight = sys_days{year{2027} / January / 3} + hours{16} + minutes{14} + seconds{57};

// St. John's is three and a half hours behind, so 02:00 on the 4th is 22:30 on the 3rd. London in
// July is one hour ahead, so 23:00 on the 9th is midnight on the 10th.
const ZoneCase kZoneCases[] = {
    {"UtcIgnoresTheZone", "Asia/Tokyo", kTokyoNight, StampZone::Utc, u"\r\n[16:14:57] ",
     u"\u2014 Sunday 3 January 2027 \u2014"},
    {"LocalIsAheadInTokyo", "Asia/Tokyo", kTokyoNight, StampZone::Local, u"\r\n[01:14:57] ",
     u"\u2014 Monday 4 January 2027 \u2014"},
    {"LocalHalfHourBehind", "America/St_Johns", sys_days{year{2027} / January / 4} + hours{2},
     StampZone::Local, u"\r\n[22:30:00] ", u"\u2014 Sunday 3 January 2027 \u2014"},
    {"LocalSummerTimeInLondon", "Europe/London", sys_days{year{2026} / July / 9} + hours{23},
     StampZone::Local, u"\r\n[00:00:00] ", u"\u2014 Friday 10 July 2026 \u2014"},
    {"LastDayOfAYear", "UTC", sys_days{year{2025} / December / 31} + hours{8}, StampZone::Utc,
     u"\r\n[08:00:00] ", u"\u2014 Wednesday 31 December 2025 \u2014"},
};

INSTANTIATE_TEST_SUITE_P(Zones, StampZoneTest, ::testing::ValuesIn(kZoneCases),
                         [](const auto& info) { return std::string(info.param.description); });

struct MidnightCase {
  const char* description;
  int local_stamps;
  sys_seconds midnight;  // in the stamps' zone, with TZ=Asia/Tokyo
  const char16_t* expected;
};

void PrintTo(const MidnightCase& c, std::ostream* os) { *os << c.description; }

class MidnightTest : public ChatFixture, public ::testing::WithParamInterface<MidnightCase> {};

// The day line stands where the day changes between two stamped lines, once, never above the
// view's first line, and a plain line between them does not count as a day's line.
TEST_P(MidnightTest, ADayLineStandsWhereTheDayChanges) {
  const MidnightCase& c = GetParam();
  const ScopedZone zone("Asia/Tokyo");
  client_state().settings.local_stamps = c.local_stamps;
  system_clock::time_point now = c.midnight - seconds{1};
  // The clock reads now each time it is asked, so changing the variable below moves the time of
  // the next append.
  chat_view_set_clock([&now] { return now; });
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"one", nullptr, BREAK_STAMPED), 0);
  now = c.midnight + seconds{1};
  // Midnight has passed, but a plain break has no stamp and so draws no day line. The day line has
  // to wait for the next stamped text.
  ASSERT_EQ(chat_view_append(tabs_, 0, u"plain", nullptr, BREAK_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"two", nullptr, BREAK_STAMPED), 0);
  // Still the same day, so the third text must not bring a second day line.
  now += seconds{1};
  ASSERT_EQ(chat_view_append(tabs_, 0, u"three", nullptr, BREAK_STAMPED), 0);
  EXPECT_EQ(text(0), QString::fromUtf16(c.expected));
}

// Both cases expect the same text from different instants: midnight of the 5th in Tokyo is 15:00
// on the 4th in UTC.
const MidnightCase kMidnightCases[] = {
    {"Utc", 0, sys_days{year{2027} / January / 5},
     u"\r\n[23:59:59] one\r\nplain\r\n\u2014 Tuesday 5 January 2027 \u2014\r\n[00:00:01] two"
     u"\r\n[00:00:02] three"},
    {"LocalInTokyo", 1, sys_days{year{2027} / January / 4} + hours{15},
     u"\r\n[23:59:59] one\r\nplain\r\n\u2014 Tuesday 5 January 2027 \u2014\r\n[00:00:01] two"
     u"\r\n[00:00:02] three"},
};

INSTANTIATE_TEST_SUITE_P(Midnight, MidnightTest, ::testing::ValuesIn(kMidnightCases),
                         [](const auto& info) { return std::string(info.param.description); });

// An emptied view (/clear) starts again without a day line above its first line.
TEST_F(MessageViewTest, AnEmptiedViewTakesNoDayLineAboveItsFirstLine) {
  system_clock::time_point now = sys_days{year{2027} / January / 5} - seconds{1};
  chat_view_set_clock([&now] { return now; });
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"one", nullptr, BREAK_STAMPED), 0);
  view(0)->setSelection(0, -1);
  // Replacing the whole selection with nothing empties the view. The day of "one" must be
  // forgotten with it, or "two", two seconds later and past midnight, would get a day line.
  view(0)->replaceSelection(QString());
  now += seconds{2};
  ASSERT_EQ(chat_view_append(tabs_, 0, u"two", nullptr, BREAK_STAMPED), 0);
  EXPECT_EQ(text(0), "\r\n[00:00:01] two");
}

TEST_F(MessageViewTest, UtcMidnightIsNoDayChangeForLocalStampsInTokyo) {
  const ScopedZone zone("Asia/Tokyo");
  client_state().settings.local_stamps = 1;
  // 23:59:59 in UTC is 08:59:59 in Tokyo, so two seconds later the UTC date has changed while the
  // local date has not.
  system_clock::time_point now = sys_days{year{2027} / January / 5} - seconds{1};
  chat_view_set_clock([&now] { return now; });
  ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
  ASSERT_EQ(chat_view_append(tabs_, 0, u"one", nullptr, BREAK_STAMPED), 0);
  now += seconds{2};
  ASSERT_EQ(chat_view_append(tabs_, 0, u"two", nullptr, BREAK_STAMPED), 0);
  EXPECT_EQ(text(0), "\r\n[08:59:59] one\r\n[09:00:01] two");
}

}  // namespace

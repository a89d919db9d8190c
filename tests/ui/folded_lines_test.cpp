/*
 * Checks how a run of joins, parts and quits is told as one line, first as plain text and then in
 * a chat view. The table-driven cases feed steps to an EventFold and compare its sentence, and
 * feed quit reasons to netsplit_servers, whose verdict decides whether quits get a Netsplit
 * clause. The fixture tests build a ChatEvent, turn it into a line with event_line, hand both to
 * folded_lines_show and read the view's text back. The order of calls matters there: an open run
 * takes in the next event, while an ordinary line in between closes it.
 */
#include "chat_fixture.h"

#include "platform/chat_view.h"
#include "ui/event_fold.h"
#include "ui/event_lines.h"
#include "ui/folded_lines.h"

#include <QTest>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Step {
  FoldEvent event;
  QString nick;
  QString reason;
};

// The nicks n0, n1 and so on are all distinct, so each step adds a person to the clause and the
// expected remainder is simply count minus the two named.
std::vector<Step> joins(int count) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) steps.push_back({FoldEvent::Join, QStringLiteral("n%1").arg(i), {}});
  return steps;
}

// Every quit carries the same reason, so a reason naming two servers gives one Netsplit clause for
// the whole run.
std::vector<Step> split_quits(int count, const QString& reason) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) steps.push_back({FoldEvent::Quit, QStringLiteral("s%1").arg(i), reason});
  return steps;
}

struct FoldCase {
  const char* description;
  std::vector<Step> steps;
  const char* told;
};

class FoldTextTest : public ::testing::TestWithParam<FoldCase> {};

// The event count covers steps the sentence leaves out: gus parting, joining and quitting is told
// as "gus parted" but still counts as three events.
TEST_P(FoldTextTest, TellsTheRun) {
  EventFold fold;
  for (const Step& step : GetParam().steps) fold.add(step.event, step.nick, step.reason);
  EXPECT_EQ(fold.text(), QString::fromUtf8(GetParam().told));
  EXPECT_EQ(fold.events(), static_cast<int>(GetParam().steps.size()));
}

// Defined ahead of the table because both are initialised at run time in the order they stand
// here; below it, the rows would copy an unconstructed string.
const QString kSplit = QStringLiteral("irc.a.net irc.b.net");
const auto J = FoldEvent::Join;
const auto P = FoldEvent::Part;
const auto Q = FoldEvent::Quit;

// Three nicks are named in full, while five become the first two and a count, 5 - 2 = 3. A nick
// stands in one clause only and is matched without regard to case: "dave" joining and "Dave"
// parting leaves the join clause and is told under the later spelling. Clauses follow the first
// appearance of their kind, and each pair of servers has a clause of its own, up to four. The
// fifth pair in the last row therefore falls back to "e quit".
const FoldCase kFoldCases[] = {
    {"One", joins(1), "n0 joined"},
    {"Two", joins(2), "n0 and n1 joined"},
    {"Three", joins(3), "n0, n1 and n2 joined"},
    {"Five", joins(5), "n0, n1 and 3 more joined"},
    {"Forty", joins(40), "n0, n1 and 38 more joined"},
    {"KindsInOrderOfFirstAppearance",
     {{J, "alice", {}}, {Q, "carol", "bye"}, {J, "bob", {}}, {P, "erin", {}}, {Q, "frank", {}}},
     "alice and bob joined; carol and frank quit; erin parted"},
    {"JoinedAndLeftMovesToAClauseOfItsOwn",
     {{J, "alice", {}}, {J, "dave", {}}, {P, "Dave", "later"}, {J, "bob", {}}},
     "alice and bob joined; Dave joined and left"},
    {"LeftAndCameBackUnderItsLatestSpelling", {{Q, "eve", "ping timeout"}, {J, "EVE", {}}}, "EVE left and came back"},
    {"LeavingTwiceCountsTheFirstLeave",
     {{P, "gus", {}}, {J, "gus", {}}, {Q, "gus", {}}}, "gus parted"},
    {"Netsplit", split_quits(40, kSplit),
     "Netsplit irc.a.net \u2194 irc.b.net: s0, s1 and 38 more quit"},
    {"OneClausePerSplit",
     {{Q, "a", kSplit}, {Q, "b", "x.net y.net"}, {Q, "c", kSplit}, {Q, "d", "Quit: bye"}},
     "Netsplit irc.a.net \u2194 irc.b.net: a and c quit; Netsplit x.net \u2194 y.net: b quit; "
     "d quit"},
    {"SplitsBeyondFourArePlainQuits",
     {{Q, "a", "a.1 b.1"}, {Q, "b", "a.2 b.2"}, {Q, "c", "a.3 b.3"}, {Q, "d", "a.4 b.4"},
      {Q, "e", "a.5 b.5"}},
     "Netsplit a.1 \u2194 b.1: a quit; Netsplit a.2 \u2194 b.2: b quit; Netsplit a.3 \u2194 b.3: "
     "c quit; Netsplit a.4 \u2194 b.4: d quit; e quit"},
};

// The description becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Runs, FoldTextTest, ::testing::ValuesIn(kFoldCases),
                         [](const auto& info) { return std::string(info.param.description); });

struct SplitCase {
  const char* reason;
  bool netsplit;
};

class NetsplitReasonTest : public ::testing::TestWithParam<SplitCase> {};

// Only the verdict is checked here; the server names taken from a reason show up in the Netsplit
// clauses of the fold cases.
TEST_P(NetsplitReasonTest, TwoDottedHostNamesAndNothingElse) {
  EXPECT_EQ(netsplit_servers(QString::fromUtf8(GetParam().reason)).has_value(),
            GetParam().netsplit)
      << GetParam().reason;
}

// The refused rows vary the accepted form in small ways: a name without a dot, a doubled or
// leading space, a third word, an empty label, a trailing dot, an underscore. Asterisks and
// all-digit labels are accepted.
INSTANTIATE_TEST_SUITE_P(Reasons, NetsplitReasonTest,
                         ::testing::Values(SplitCase{"irc.a.net irc.b.net", true},
                                           SplitCase{"hub.example.org leaf-2.example.org", true},
                                           SplitCase{"*.net *.split", true},
                                           SplitCase{"1.2 3.4", true},
                                           SplitCase{"", false},
                                           SplitCase{"irc.a.net", false},
                                           SplitCase{"localhost irc.b.net", false},
                                           SplitCase{"irc.a.net  irc.b.net", false},
                                           SplitCase{"irc.a.net irc.b.net gone", false},
                                           SplitCase{" irc.a.net irc.b.net", false},
                                           SplitCase{"irc..net irc.b.net", false},
                                           SplitCase{"irc.a.net. irc.b.net", false},
                                           SplitCase{"irc_a.net irc.b.net", false},
                                           SplitCase{"Quit: irc.a.net irc.b.net", false},
                                           SplitCase{"Ping timeout: 240 seconds", false}));

// The same rules on real views: what the view of a channel shows as the events come.
class FoldedLinesTest : public ChatFixture {
protected:
  void SetUp() override {
    ChatFixture::SetUp();
    ASSERT_EQ(create("#c", CHAT_CHANNEL), 0);
    window_->show();
  }

  // An empty batch with serial 0 stands for an event outside any batch. The assertions end only
  // this helper, so a failure here does not stop the calling test.
  void presence(EventKind kind, const QString& nick, const QString& reason = {},
                std::string_view batch = {}, std::uint32_t batch_serial = 0) {
    ChatEvent event;
    event.batch = batch;
    event.batch_serial = batch_serial;
    event.kind = kind;
    event.source.nick = nick;
    event.conversation = u"#c";
    event.conversation_kind = ConversationKind::Channel;
    event.text = reason;
    // The flag goes with the text, so a part without a reason is not marked as having one.
    if (!reason.isEmpty()) event.flags |= EVENT_HAS_REASON;
    const std::optional<EventLine> line = event_line(event, false);
    ASSERT_TRUE(line.has_value());
    ASSERT_TRUE(folded_lines_show(tabs_, event, *line));
  }

  // Goes straight to the view, past folded_lines_show, so the run has to end without being told of
  // this line through that call.
  void message(const QString& text) {
    ASSERT_EQ(chat_view_append_to(tabs_, u"#c", text, nullptr, BREAK_STAMPED), 0);
  }

  QStringList lines() { return text(0).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

  // A click in the middle of the line's first character, through the view's own mouse handling.
  void click_line(int line) {
    ChatView* v = view(0);
    const QRect at = v->characterRect(v->content().lineStart(line));
    ASSERT_FALSE(at.isEmpty()) << "line " << line << " is not on screen";
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at.center());
  }
};

TEST_F(FoldedLinesTest, ARunIsOneLineRewrittenAsItGrows) {
  presence(EventKind::Join, "alice");
  EXPECT_EQ(lines(), QStringList{"[09:05:09] alice joined"});
  presence(EventKind::Join, "bob");
  presence(EventKind::Quit, "carol", "Quit: bye");
  EXPECT_EQ(lines(), QStringList{"[09:05:09] alice and bob joined; carol quit"});
  const ChatViewText& content = view(0)->content();
  // Each clause keeps the colour of its own event within the one line: the first character has the
  // join's, the last one the quit's.
  EXPECT_EQ(content.colourAt(content.lineStart(1)), presence_colour(EventKind::Join));
  EXPECT_EQ(content.colourAt(content.length() - 1), presence_colour(EventKind::Quit));
}

// A netsplit or netjoin batch is a run of its own, told as its count; a batch of any other type,
// or one whose servers are not two host names, folds as lines outside a batch do.
TEST_F(FoldedLinesTest, ANetsplitOrNetjoinBatchIsARunOfItsOwnToldAsItsCount) {
  presence(EventKind::Join, "alice");
  for (const char* nick : {"s0", "s1", "s2"})
    presence(EventKind::Quit, nick, "a.example b.example", "netsplit a.example b.example", 1);
  for (const char* nick : {"s0", "s1"}) presence(EventKind::Join, nick, {}, "netjoin a.example b.example", 2);
  presence(EventKind::Join, "dave");
  // One server is missing here and the next batch has an unknown type, so despite serials 3 and 4
  // both joins fold into the run dave started.
  presence(EventKind::Join, "erin", {}, "netjoin a.example", 3);
  presence(EventKind::Join, "fred", {}, "other a.example b.example", 4);
  EXPECT_EQ(lines(), (QStringList{"[09:05:09] alice joined",
                                  "[09:05:09] netsplit a.example \u2194 b.example: 3 quit",
                                  "[09:05:09] netjoin a.example \u2194 b.example: 2 back",
                                  "[09:05:09] dave, erin and fred joined"}));
}

TEST_F(FoldedLinesTest, AnyOtherLineEndsTheRun) {
  presence(EventKind::Join, "alice");
  presence(EventKind::Join, "bob");
  message("bob: hi");
  // Had the first run still been open, alice would be told as having joined and left; a fresh fold
  // knows nothing of her join.
  presence(EventKind::Part, "alice");
  presence(EventKind::Join, "carol");
  EXPECT_EQ(lines(), (QStringList{"[09:05:09] alice and bob joined", "[09:05:09] bob: hi",
                                  "[09:05:09] alice parted; carol joined"}));
}

TEST_F(FoldedLinesTest, AClickUnfoldsTheRunAndAnotherFoldsItAgain) {
  presence(EventKind::Join, "alice");
  presence(EventKind::Part, "bob", "gone");
  presence(EventKind::Quit, "carol", kSplit);
  const QStringList folded{
      "[09:05:09] alice joined; bob parted; Netsplit irc.a.net \u2194 irc.b.net: carol quit"};
  ASSERT_EQ(lines(), folded);
  click_line(1);
  const QStringList unfolded{"[09:05:09] alice joined", "[09:05:09] bob parted (gone)",
                             "[09:05:09] carol quit (irc.a.net irc.b.net)"};
  EXPECT_EQ(lines(), unfolded);
  presence(EventKind::Join, "dave");  // an unfolded run grows line by line
  EXPECT_EQ(lines(), unfolded + QStringList{"[09:05:09] dave joined"});
  click_line(3);
  EXPECT_EQ(lines(), QStringList{"[09:05:09] alice and dave joined; bob parted; Netsplit "
                                 "irc.a.net \u2194 irc.b.net: carol quit"});
}

TEST_F(FoldedLinesTest, AClickOnAnEndedRunOrAnotherLineChangesNothing) {
  presence(EventKind::Join, "alice");
  presence(EventKind::Join, "bob");
  message("hello");
  const QString before = text(0);
  click_line(1);
  click_line(2);
  EXPECT_EQ(text(0), before);
}

TEST_F(FoldedLinesTest, AJoinFloodStaysOneLineAndUnfoldsWithinTheView) {
  for (int i = 0; i < 10000; ++i) presence(EventKind::Join, QStringLiteral("n%1").arg(i));
  EXPECT_EQ(lines(), QStringList{"[09:05:09] n0, n1 and 9998 more joined"});
  click_line(1);
  // The whole run need not fit once unfolded. The newest line must survive, and more than a
  // hundred lines must remain, so cutting down to a handful would fail too.
  const QStringList shown = lines();
  EXPECT_LE(text(0).size(), VIEW_TEXT_LIMIT);
  EXPECT_GT(shown.size(), 100);
  EXPECT_EQ(shown.back(), "[09:05:09] n9999 joined");
}

}  // namespace

// Every kind of server message against a scripted server: where its line goes, its exact text,
// colour and stamp, the chat windows it opens, the nick-list change, what the client sends back
// and whether the alert is raised; messages with too few parameters are dropped.
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client/names_requests.h"
#include "model_script.h"
#include "platform/chat_view.h"
#include "platform/paint_hold.h"
#include "platform/readable_colour.h"
#include "client/window_thread.h"
#include "qt_test_support.h"
#include "session_fixture.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"

using namespace Qt::StringLiterals;

namespace {

// Plain messages and numeric replies are expected with this value. It is compared with what
// colourAt() returns for the shown line, just as the other colours of the table are.
constexpr uint32_t kDefault = 0;
// A line that names the user, on the white view.
const uint32_t kMentionShown = readable_colour(kMentionColour, 0x00FFFFFF, kReadableRatio);
// The own join that most rows start from. It opens #c but adds no line and lists nobody, not even
// "me"; a row that needs "me" or others in the nick list sends a 353 line after it.
const char kJoinC[] = ":me!u@h JOIN :#c";

// One expected line. The text is compared with the stamp taken off, since the stamp's presence is
// checked separately through stamped; the two topic rows are the ones that expect false there. The
// colour is probed at two places of the line.
struct ShownLine {
  const char16_t* tab;
  const char16_t* text;
  uint32_t colour;
  bool stamped;
};

// The defaults differ in meaning. An empty shown or sent is still checked and demands that no line
// appears and that nothing is sent, and alert = false demands that no alert is on. A null nick_tab
// or an empty tabs_after skips that check. So nick_tab with empty nicks asserts an empty list, as
// in OwnPartEmptiesTheList.
struct DispatchCase {
  const char* description;
  std::vector<std::string> setup = {};      // server lines before the one under test
  std::string line;                         // the line under test
  std::vector<ShownLine> shown = {};        // every line it adds; nothing else changes
  const char16_t* nick_tab = nullptr;       // the nick list to check afterwards
  std::vector<const char16_t*> nicks = {};  // its entries in list order
  std::vector<std::string> sent = {};       // what the client sends in answer
  bool alert = false;
  std::vector<const char16_t*> tabs_after = {};  // the tabs afterwards, when it matters
};

// A row can expect at most one new line per tab, because the test compares each entry with the
// newest line of its tab. The "\x01" before ACTION is a literal of its own because a hex escape
// takes in every hex digit that follows, and A and C are such digits; before VERSION or PING no
// split is needed. ErrorAboutAnOpenPrivateTabGoesThere expects the alert because of the private
// message in its setup, not because of the 401.
const DispatchCase kCases[] = {
    {.description = "ChannelMessageInDefaultColour",
     .setup = {kJoinC},
     .line = ":a!u@h PRIVMSG #c :hello",
     .shown = {{u"#c", u"a: hello", kDefault, true}}},
    {.description = "OwnNickInAnyCaseRaisesTheAlert",
     .setup = {kJoinC},
     .line = ":a!u@h PRIVMSG #c :hi ME",
     .shown = {{u"#c", u"a: hi ME", kMentionShown, true}},
     .alert = true},
    {.description = "LineEndingInTheStartOfTheNickRaisesNothing",
     .setup = {kJoinC},
     .line = ":a!u@h PRIVMSG #c :I am",
     .shown = {{u"#c", u"a: I am", kDefault, true}}},
    {.description = "LineEndingInTheStartOfALongerNickRaisesNothing",
     .setup = {kJoinC, ":me!u@h NICK :tom"},
     .line = ":a!u@h PRIVMSG #c :see you at",
     .shown = {{u"#c", u"a: see you at", kDefault, true}}},
    {.description = "OwnNickAfterNearMissesRaisesTheAlert",
     .setup = {kJoinC, ":me!u@h NICK :tom"},
     .line = ":a!u@h PRIVMSG #c :to toad, totally tOMorrow, TOM",
     .shown = {{u"#c", u"a: to toad, totally tOMorrow, TOM", kMentionShown, true}},
     .alert = true},
    {.description = "NoticeNamingMeRaisesTheAlert",
     .line = ":a!u@h NOTICE me :hey me",
     .shown = {{u".status", u"a: hey me", kMentionShown, true}},
     .alert = true},
    {.description = "OwnLineEchoedBackRaisesNothing",
     .setup = {kJoinC},
     .line = ":me!u@h PRIVMSG #c :hi me",
     .shown = {{u"#c", u"me: hi me", kDefault, true}}},
    {.description = "OwnLineEchoedInAnotherCaseRaisesNothing",
     .setup = {kJoinC},
     .line = ":ME!u@h PRIVMSG #c :me again",
     .shown = {{u"#c", u"ME: me again", kDefault, true}}},
    {.description = "OwnNoticeEchoedBackRaisesNothing",
     .setup = {kJoinC},
     .line = ":me!u@h NOTICE #c :me here",
     .shown = {{u"#c", u"me: me here", 0x00848400, true}}},
    {.description = "PrivateMessageOpensTheSendersTab",
     .line = ":a!u@h PRIVMSG me :hi",
     .shown = {{u"a", u"a: hi", kDefault, true}},
     .alert = true,
     .tabs_after = {u".status", u"a"}},
    {.description = "ChannelMessageReopensAClosedChannel",
     .line = ":a!u@h PRIVMSG #c :back",
     .shown = {{u"#c", u"a: back", kDefault, true}},
     .tabs_after = {u".status", u"#c"}},
    {.description = "NoticeToMeGoesToStatus",
     .line = ":a!u@h NOTICE me :x",
     .shown = {{u".status", u"a: x", 0x00848400, true}}},
    {.description = "NoticeToChannelGoesToTheChannel",
     .setup = {kJoinC},
     .line = ":a!u@h NOTICE #c :x",
     .shown = {{u"#c", u"a: x", 0x00848400, true}}},
    {.description = "ServerNoticeGoesToStatus",
     .line = ":srv NOTICE me :x",
     .shown = {{u".status", u"srv: x", 0x00848400, true}}},
    {.description = "NoticeWithoutAPrefixNamesTheHost",
     .line = "NOTICE me :*** Server restarting soon",
     .shown = {{u".status", u"127.0.0.1: *** Server restarting soon", 0x00848400, true}}},
    {.description = "ServerMessageGoesToStatus",
     .line = ":srv PRIVMSG me :hello",
     .shown = {{u".status", u"srv: hello", kDefault, true}},
     .tabs_after = {u".status"}},
    {.description = "NoticeToAHostMaskGoesToStatus",
     .setup = {kJoinC},
     .line = ":oper!u@h NOTICE $*.example :maintenance at noon",
     .shown = {{u".status", u"oper: maintenance at noon", 0x00848400, true}}},
    {.description = "MessageToEveryoneGoesToStatusNotAPrivateTab",
     .line = ":oper!u@h PRIVMSG * :hello all",
     .shown = {{u".status", u"oper: hello all", kDefault, true}},
     .tabs_after = {u".status"}},
    {.description = "ServerErrorWithItsReason",
     .line = "ERROR :Closing link: (me@127.0.0.1) [Server shutting down]",
     .shown = {{u".status",
                u"The server closes the connection: Closing link: (me@127.0.0.1) [Server shutting down]",
                0x000000EE, true}}},
    {.description = "ServerErrorWithAPrefix",
     .line = ":srv ERROR :Ping timeout",
     .shown = {{u".status", u"The server closes the connection: Ping timeout", 0x000000EE, true}}},
    {.description = "CtcpRequestShownAndNotAnswered",
     .line = ":a!u@h PRIVMSG me :\x01VERSION\x01",
     .shown = {{u".status", u"a asked for VERSION (not answered)", kDefault, true}},
     .tabs_after = {u".status"}},
    {.description = "CtcpPingShownWithoutItsToken",
     .line = ":a!u@h PRIVMSG me :\x01PING 1700000000 123\x01",
     .shown = {{u".status", u"a asked for PING (not answered)", kDefault, true}},
     .tabs_after = {u".status"}},
    {.description = "MessageToTheOpsGoesToTheChannel",
     .setup = {kJoinC},
     .line = ":a!u@h PRIVMSG @#c :ops only",
     .shown = {{u"#c", u"a (to @): ops only", kDefault, true}},
     .tabs_after = {u".status", u"#c"}},
    {.description = "NoticeToTheVoicedGoesToTheChannel",
     .setup = {kJoinC},
     .line = ":a!u@h NOTICE +#c :voiced ones",
     .shown = {{u"#c", u"a (to +): voiced ones", 0x00848400, true}},
     .tabs_after = {u".status", u"#c"}},
    {.description = "ActionToTheOpsGoesToTheChannel",
     .setup = {kJoinC},
     .line = ":a!u@h PRIVMSG @#c :\x01"
             "ACTION nods\x01",
     .shown = {{u"#c", u"a (to @) nods", 0x00007A7A, true}},
     .tabs_after = {u".status", u"#c"}},
    {.description = "MessageToTheRanksTheServerNames",
     .setup = {kJoinC, ":srv 005 me PREFIX=(qov)~@+ STATUSMSG=~@ :are supported"},
     .line = ":a!u@h PRIVMSG ~#c :owners",
     .shown = {{u"#c", u"a (to ~): owners", kDefault, true}},
     .tabs_after = {u".status", u"#c"}},
    {.description = "ActionInItsColour",
     .setup = {kJoinC},
     .line = ":a!u@h PRIVMSG #c :\x01"
             "ACTION waves\x01",
     .shown = {{u"#c", u"a waves", 0x00007A7A, true}}},
    {.description = "ActionNamingMeRaisesTheAlert",
     .setup = {kJoinC},
     .line = ":a!u@h PRIVMSG #c :\x01"
             "ACTION pokes me\x01",
     .shown = {{u"#c", u"a pokes me", kMentionShown, true}},
     .alert = true},
    {.description = "OwnJoinOpensTheChannelWithoutALine",
     .line = kJoinC,
     .nick_tab = u"#c",
     .tabs_after = {u".status", u"#c"}},
    {.description = "OtherJoinIsShownAndListed",
     .setup = {kJoinC},
     .line = ":b!u@h JOIN :#c",
     .shown = {{u"#c", u"b joined", 0x00808000, true}},
     .nick_tab = u"#c",
     .nicks = {u"b"}},
    {.description = "PartWithReasonDropsTheMember",
     .setup = {kJoinC, ":srv 353 me = #c :me b"},
     .line = ":b!u@h PART #c :later",
     .shown = {{u"#c", u"b parted (later)", 0x00000080, true}},
     .nick_tab = u"#c",
     .nicks = {u"me"}},
    {.description = "OwnPartEmptiesTheList",
     .setup = {kJoinC, ":srv 353 me = #c :me b"},
     .line = ":me!u@h PART #c",
     .shown = {{u"#c", u"me parted", 0x00000080, true}},
     .nick_tab = u"#c"},
    {.description = "QuitIsShownInEveryTabThatListsTheNick",
     .setup = {kJoinC, ":me!u@h JOIN :#d", ":me!u@h JOIN :#e", ":srv 353 me = #c :me a",
               ":srv 353 me = #d :@a b"},
     .line = ":a!u@h QUIT",
     .shown = {{u"#c", u"a quit", 0x000000EE, true}, {u"#d", u"a quit", 0x000000EE, true}},
     .nick_tab = u"#d",
     .nicks = {u"b"}},
    {.description = "NickChangeIsShownInEveryTabThatListsTheNick",
     .setup = {kJoinC, ":me!u@h JOIN :#d", ":me!u@h JOIN :#e", ":srv 353 me = #c :me @a",
               ":srv 353 me = #d :a", ":srv 353 me = #e :b"},
     .line = ":a!u@h NICK :robert",
     .shown = {{u"#c", u"nickchange a -> robert", 0x00800080, true},
               {u"#d", u"nickchange a -> robert", 0x00800080, true}},
     .nick_tab = u"#c",
     .nicks = {u"@robert", u"me"}},
    {.description = "QuitWithMessage",
     .setup = {kJoinC, ":srv 353 me = #c :me a"},
     .line = ":a!u@h QUIT :gone",
     .shown = {{u"#c", u"a quit (gone)", 0x000000EE, true}},
     .nick_tab = u"#c",
     .nicks = {u"me"}},
    {.description = "KickOfMeWithoutReasonClearsTheList",
     .setup = {kJoinC, ":srv 353 me = #c :me a b"},
     .line = ":a!u@h KICK #c me",
     .shown = {{u"#c", u"me kicked by a", 0x00767676, true}},
     .nick_tab = u"#c"},
    {.description = "KickOfMeWithReason",
     .setup = {kJoinC, ":srv 353 me = #c :me a"},
     .line = ":a!u@h KICK #c me :bye",
     .shown = {{u"#c", u"me kicked by a (bye)", 0x00767676, true}},
     .nick_tab = u"#c"},
    {.description = "KickOfAnotherDropsOnlyThem",
     .setup = {kJoinC, ":srv 353 me = #c :me @a b"},
     .line = ":a!u@h KICK #c b :spam",
     .shown = {{u"#c", u"b kicked by a (spam)", 0x00767676, true}},
     .nick_tab = u"#c",
     .nicks = {u"@a", u"me"}},
    {.description = "NickChangeRenamesTheMemberWithItsPrefix",
     .setup = {kJoinC, ":srv 353 me = #c :me +a"},
     .line = ":a!u@h NICK :z",
     .shown = {{u"#c", u"nickchange a -> z", 0x00800080, true}},
     .nick_tab = u"#c",
     .nicks = {u"+z", u"me"}},
    {.description = "NickInUseGoesToTheSelectedTab",
     .line = ":srv 433 me x :Nickname is already in use",
     .shown = {{u".status", u"nick already in use", 0x00D100D1, true}}},
    {.description = "NamesReplyFillsTheList",
     .setup = {kJoinC},
     .line = ":srv 353 me = #c :@a +b c",
     .nick_tab = u"#c",
     .nicks = {u"@a", u"+b", u"c"}},
    {.description = "MotdLineAsText",
     .line = ":srv 372 me :- hi there",
     .shown = {{u".status", u"hi there", kDefault, true}}},
    {.description = "ReplyWithoutTheNickAndTrailingBlanks",
     .line = ":srv 002 me :Your host is irc.example, running version 3.15   ",
     .shown = {{u".status", u"Your host is irc.example, running version 3.15", kDefault, true}}},
    {.description = "ReplyWithoutTrailingText",
     .line = ":srv 004 me irc.example v3 iosw bklmnt",
     .shown = {{u".status", u"irc.example v3 iosw bklmnt", kDefault, true}}},
    {.description = "ReplyKeepsItsNumber",
     .line = ":srv 254 me 2 :channels formed",
     .shown = {{u".status", u"2 channels formed", kDefault, true}}},
    {.description = "NoMotd",
     .line = ":srv 422 me :MOTD File is missing",
     .shown = {{u".status", u"MOTD File is missing", kDefault, true}}},
    {.description = "ErrorAboutAnOpenChannelGoesThere",
     .setup = {kJoinC},
     .line = ":srv 404 me #c :Cannot send to channel",
     .shown = {{u"#c", u"#c: Cannot send to channel", kDefault, true}}},
    {.description = "ErrorNamingANickAndAnOpenChannelGoesToTheChannel",
     .setup = {kJoinC},
     .line = ":srv 441 me bob #c :They aren't on that channel",
     .shown = {{u"#c", u"bob #c: They aren't on that channel", kDefault, true}}},
    {.description = "ErrorAboutAnOpenPrivateTabGoesThere",
     .setup = {":b!u@h PRIVMSG me :hi"},
     .line = ":srv 401 me b :No such nick/channel",
     .shown = {{u"b", u"b: No such nick/channel", kDefault, true}},
     .alert = true},
    {.description = "ErrorNamingNothingOpenGoesToStatus",
     .setup = {kJoinC},
     .line = ":srv 403 me #gone :No such channel",
     .shown = {{u".status", u"#gone: No such channel", kDefault, true}}},
    {.description = "RefusedJoinOfAnOpenChannelTellsWhy",
     .setup = {kJoinC, ":me!u@h PART #c"},
     .line = ":srv 475 me #c :Cannot join channel (+k)",
     .shown = {{u"#c", u"Cannot join: Cannot join channel (+k)", 0x00000080, true}}},
    {.description = "ChannelSettingsOfAnOpenChannelGoThere",
     .setup = {kJoinC},
     .line = ":srv 324 me #c +nt",
     .shown = {{u"#c", u"#c +nt", kDefault, true}}},
    // The list it ends is in the nick list already; only a /names the user typed is told.
    {.description = "EndOfNamesShowsNothing",
     .setup = {kJoinC},
     .line = ":srv 366 me #c :End of /NAMES list."},
    {.description = "TopicIsOnAPlainLine",
     .setup = {kJoinC},
     .line = ":srv 332 me #c :the topic",
     .shown = {{u"#c", u"Topic is 'the topic'", 0x00008000, false}}},
    {.description = "TopicChangeOnAPlainLine",
     .setup = {kJoinC},
     .line = ":a!u@h TOPIC #c :new one",
     .shown = {{u"#c", u"Topic changed by a to 'new one'", 0x00008A00, false}}},
    {.description = "MemberModeAsksForNames",
     .setup = {kJoinC},
     .line = ":a!u@h MODE #c +o b",
     .shown = {{u"#c", u"a sets modes +o b", 0x00FF0000, true}},
     .sent = {"NAMES #c"}},
    {.description = "ManyModesWithATrailingArgumentShowNoColon",
     .setup = {":srv 005 me PREFIX=(qaohv)~&@%+ :are supported", kJoinC},
     .line = ":alpha!u@h MODE #c -q+o-a+v bravo foxtrot charlie :charlie",
     .shown = {{u"#c", u"alpha sets modes -q+o-a+v bravo foxtrot charlie charlie", 0x00FF0000, true}},
     .sent = {"NAMES #c"}},
    {.description = "ServerChannelModeSendsNothing",
     .setup = {kJoinC},
     .line = ":srv MODE #c +nt",
     .shown = {{u"#c", u"srv sets modes +nt", 0x00FF0000, true}}},
    {.description = "ServerChannelModeWithArgument",
     .setup = {kJoinC},
     .line = ":srv MODE #c +l 10",
     .shown = {{u"#c", u"srv sets modes +l 10", 0x00FF0000, true}}},
    {.description = "NonMemberUserModeSendsNothing",
     .setup = {kJoinC},
     .line = ":a!u@h MODE #c +m",
     .shown = {{u"#c", u"a sets modes +m", 0x00FF0000, true}}},
    {.description = "UserModeWithFullPrefix",
     .line = ":me!u@h MODE me :+i",
     .shown = {{u".status", u"me sets modes +i me", 0x00FF0000, true}}},
    {.description = "UserModeWithBarePrefix",
     .line = ":me MODE me :+i",
     .shown = {{u".status", u"me sets modes +i me", 0x00FF0000, true}}},
    {.description = "ShortPrivmsgIsDropped",
     .line = ":a!u@h PRIVMSG #c",
     .tabs_after = {u".status"}},
    {.description = "ShortKickIsDropped",
     .setup = {kJoinC, ":srv 353 me = #c :me a"},
     .line = ":a!u@h KICK #c",
     .nick_tab = u"#c",
     .nicks = {u"a", u"me"}},
    {.description = "ShortTopicIsDropped", .setup = {kJoinC}, .line = ":a!u@h TOPIC #c"},
    {.description = "ShortPartIsDropped",
     .setup = {kJoinC, ":srv 353 me = #c :me a"},
     .line = ":a!u@h PART",
     .nick_tab = u"#c",
     .nicks = {u"a", u"me"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DispatchCase. Without it a failing row would be printed as raw bytes rather than by its
// description.
void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.description; }

// WithParamInterface is added as a second base because SessionTest already is a GoogleTest
// fixture; TestWithParam would bring in a second Test base.
class DispatchTest : public SessionTest, public ::testing::WithParamInterface<DispatchCase> {};

}  // namespace

// Each row runs the same course: play the setup, record every line of every tab, send the one
// line, then demand that the tabs hold the recorded lines plus the expected ones and nothing more.
// That way a line that strays into an unrelated tab fails the row too.
TEST_P(DispatchTest, ShowsSendsAndListsAsTheKindSays) {
  const DispatchCase& c = GetParam();
  // The alert is read back at the end through led_brightness(), so this test fills in the LED
  // fields, where the others make do with the default profile. It is written before the window is
  // opened.
  TestProfile profile;
  profile.led_number = 0;
  profile.led_interval = 60000;
  write_profile(profile);
  open_window();
  connect_client();
  for (const std::string& line : c.setup) ASSERT_TRUE(server_.send_line(line));
  // Without this wait, setup lines still under way could show up after the snapshot below and be
  // taken for output of the line under test. The wait itself leaves a "sync-" line in .status,
  // which the comparisons have to leave out.
  ASSERT_TRUE(sync_with_receive_thread());
  // Marks where the answers to the line under test begin: what the server has received by now
  // belongs to connecting and to the setup.
  const std::size_t sent_before = server_.texts().size();
  // Each entry is the tab name and the whole line, as in "#c|...", so that the same text in two
  // tabs counts as two entries. A quit shown in both #c and #d needs this.
  QStringList before;
  for (const QString& tab : tab_names())
    for (const QString& line : lines_of(tab)) before << tab + u'|' + line;

  // The second sync puts its own line behind whatever this one produced, so .status then ends in
  // the result, if it went there, followed by a sync line.
  ASSERT_TRUE(server_.send_line(c.line));
  ASSERT_TRUE(sync_with_receive_thread());

  // Starts from the old lines and gains, for each expected entry, the line really found, stamp
  // included. The text, colour and stamp of that line are checked on the way, so the final
  // comparison only has to find lines that are extra or gone.
  QStringList expected = before;
  for (const ShownLine& shown : c.shown) {
    const QString tab = QString::fromUtf16(shown.tab);
    const QString text = QString::fromUtf16(shown.text);
    const QStringList lines = lines_of(tab);
    // lines.back() below needs at least one line. Being an ASSERT, this ends the row rather than
    // letting an empty list be read.
    ASSERT_FALSE(lines.isEmpty()) << "no line in " << tab.toStdString();
    // The line under test is the last one before the sync line (which lands in .status).
    QString line = lines.back();
    if (tab == u".status") {
      // Guards the index below: with 5 lines in .status the sync line is number 4, counting from
      // 0, and the line under test is number 3. With fewer than 2 lines the index would be
      // negative.
      ASSERT_GE(lines.size(), 2);
      line = lines[lines.size() - 2];
    }
    // Exact equality, so a missing reason, a stray colon or trailing blanks fail here; the 002
    // reply, for one, is sent with three blanks at its end and expected without them.
    EXPECT_EQ(without_stamp(line), text) << tab.toStdString();
    // Works in both directions: a topic line that gained a stamp fails just as a message that lost
    // one.
    EXPECT_EQ(line.startsWith(QString::fromUtf16(kStamp)), shown.stamped) << line.toStdString();
    ChatView* view = view_of(tab);
    ASSERT_NE(view, nullptr);
    const QString shown_text = without_stamp(line);
    // Searches from the end, because the same words may stand in the view already from an earlier
    // line and the newest copy is the one to probe.
    const int at = view->text().lastIndexOf(shown_text);
    // The first word may be the sender's nick in a colour of its own; the blank after it, when
    // there is one, is in the line's colour.
    const int blank = shown_text.indexOf(u' ');
    // For "a: hello" the blank is at offset 2, so the colour is read at at + 2, past the nick and
    // its colon. A text with no blank is probed at its first character.
    const int probe = blank >= 0 ? at + blank : at;
    EXPECT_EQ(view->content().colourAt(probe), shown.colour) << tab.toStdString();
    // Here the whole line is looked up, so the position found is the first character of the stamp.
    // For a topic line, which has none, it is the first character of the text.
    EXPECT_EQ(view->content().colourAt(view->text().lastIndexOf(line)), shown.colour)
        << "the stamp takes the line's colour";
    // Adds the line as it was found, because the stamp's value is not known in advance and a line
    // rebuilt from the table would not match the snapshot taken below.
    expected << tab + u'|' + line;
  }
  // Sync lines are dropped from both sides: the snapshot before holds those of the first wait,
  // this one also those of the second, and neither is output of the line under test.
  QStringList after;
  for (const QString& tab : tab_names())
    for (const QString& line : lines_of(tab))
      if (!line.contains(QStringLiteral("sync-"))) after << tab + u'|' + line;
  QStringList expected_without_sync;
  for (const QString& line : expected)
    if (!line.contains(QStringLiteral("sync-"))) expected_without_sync << line;
  // The expected lines were appended at the end, while the new snapshot has them within their tab.
  // If .status held A and #c held B, and C came to .status, one list reads A, B, C and the other
  // A, C, B. Sorting removes that difference yet keeps duplicates, so a line shown twice still
  // fails.
  after.sort();
  expected_without_sync.sort();
  EXPECT_EQ(after, expected_without_sync) << "lines appeared or vanished elsewhere";

  if (c.nick_tab != nullptr) {
    QStringList nicks;
    for (const char16_t* nick : c.nicks) nicks << QString::fromUtf16(nick);
    // Compares the order as well as the names, and the prefixes with them: after the nick change
    // to z the list must read "+z", "me".
    EXPECT_EQ(nicks_of(QString::fromUtf16(c.nick_tab)), nicks);
  }
  if (!c.tabs_after.empty()) {
    QStringList tabs;
    for (const char16_t* tab : c.tabs_after) tabs << QString::fromUtf16(tab);
    // The full list in tab order, so it shows both that an expected tab was opened and that no
    // other was, as for a message to "*", which must leave .status alone.
    EXPECT_EQ(tab_names(), tabs);
  }
  // What the client sent may still be on its way to the server when its lines are shown.
  for (const std::string& text : c.sent) server_.wait_for_line(text, std::chrono::seconds(5), sent_before);
  // Takes everything received so far rather than just the awaited lines, so that an answer the row
  // does not list is found as well. For a row with an empty sent there is nothing to wait for, and
  // the list must come out empty after the cut below.
  std::vector<std::string> sent = server_.texts();
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(sent_before));
  EXPECT_EQ(sent, c.sent) << server_.dump();
  // Reads the state reached by the whole row, setup included: nothing clears the alert between the
  // setup and the line under test.
  EXPECT_EQ(led_brightness(), c.alert ? "1" : "0") << "alert";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DispatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) {
                           // The description becomes the last part of the test's name, as in
                           // Kinds/DispatchTest.ShowsSendsAndListsAsTheKindSays/NoMotd. GoogleTest
                           // therefore needs every description to be unique and made of letters,
                           // digits and underscores only.
                           return std::string(info.param.description);
                         });

// A private talk follows its partner's new nick: the tab is renamed, says so, and the new nick's
// lines land in it rather than in a second tab.
TEST_F(SessionTest, PrivateTabFollowsTheNick) {
  write_profile({});
  open_window();
  connect_client();
  // The first message opens the tab "bob". No channel is joined, so the nick change that follows
  // can only concern this private tab, and the last message then has to find it under the new
  // name.
  server_.send_line(":bob!u@h PRIVMSG me :hi");
  server_.send_line(":bob!u@h NICK :bobby");
  server_.send_line(":bobby!u@h PRIVMSG me :still me");
  ASSERT_TRUE(sync_with_receive_thread());
  // Exactly two tabs rules out both a leftover "bob" and a second tab for "bobby".
  EXPECT_EQ(tab_names(), (QStringList{u".status"_s, u"bobby"_s}));
  QStringList shown;
  for (const QString& line : lines_of(u"bobby"_s)) shown << without_stamp(line);
  // The line from before the change keeps the old nick: renaming the tab does not rewrite what it
  // already shows.
  EXPECT_EQ(shown, (QStringList{u"bob: hi"_s, u"bob is now bobby"_s, u"bobby: still me"_s}));
}

TEST_F(SessionTest, PrivateTabHasNoNickListAndChannelTabHasOne) {
  write_profile({});
  open_window();
  connect_client();
  server_.send_line(":a!u@h PRIVMSG me :hi");
  server_.send_line(kJoinC);
  ASSERT_TRUE(sync_with_receive_thread());
  // Shows that the tab exists, so that the null nick list in the next check means a tab without a
  // list and not a missing tab.
  EXPECT_NE(view_of(QStringLiteral("a")), nullptr);
  EXPECT_EQ(nick_list_of(QStringLiteral("a")), nullptr);
  EXPECT_NE(nick_list_of(QStringLiteral("#c")), nullptr);
}

// A channel in the background holds its members in the session model alone: its list is not made
// until the tab is first shown, and then reads them all, as the model has them. (A join or a part
// in the background gives the tab its view at once, for its folded line.)
TEST_F(SessionTest, ABackgroundChannelsNickListReadsTheModelWhenFirstShown) {
  write_profile({});
  open_window();
  connect_client();
  // The second 353 comes after the 366 and without a join, and carl must be added to the members
  // already known, not replace them. The MODE gives alice her "+", since no later names line
  // carries it, and the NICK must then keep that prefix, giving "+alicia".
  for (const char* line : {kJoinC, ":srv 353 me = #c :me @op alice +voice bob", ":srv 366 me #c :End",
                           ":srv 353 me = #c :carl", ":op!u@h MODE #c +v alice",
                           ":alice!u@h NICK :alicia"})
    ASSERT_TRUE(server_.send_line(line));
  ASSERT_TRUE(sync_with_receive_thread());
  TabControl* tabs = client_widgets().tab_control;
  const int index = chat_window_find(tabs, u"#c");
  ChatWindow* window = nullptr;
  // The window is fetched directly so that the checks below look at the tab's own state, without a
  // helper that might bring the list into being.
  ASSERT_EQ(chat_window_get(tabs, index, &window), 0);
  // The point of the test depends on this: the own join has opened #c without selecting it, so its
  // nick list has had no occasion to be made.
  ASSERT_NE(tabs->currentSelection(), index);
  EXPECT_TRUE(window->nick_list.isNull());
  // Nobody is told each change meanwhile: the list reads them all when shown.
  EXPECT_FALSE(session_model().find(u"#c")->members_followed);

  // Selecting the tab makes the list and fills it from the model; from here on members_followed is
  // true and later changes reach the list one by one.
  ASSERT_EQ(chat_window_select(tabs, index), 0);
  EXPECT_TRUE(session_model().find(u"#c")->members_followed);
  // The order is by rank first, "@" before "+" before none, and by name within a rank, so
  // "+alicia" stands ahead of "+voice" although her voice came later.
  const QStringList expected{u"@op"_s, u"+alicia"_s, u"+voice"_s, u"bob"_s, u"carl"_s, u"me"_s};
  QStringList listed;
  for (int i = 0; i < window->nick_list->count(); ++i) listed << window->nick_list->textAt(i);
  EXPECT_EQ(listed, expected);
  ASSERT_TRUE(server_.send_line(":dave!u@h JOIN :#c"));
  ASSERT_TRUE(sync_with_receive_thread());
  // Six members from the model plus dave: the list already made takes in the new join, and is not
  // filled a second time, which would give more than 7.
  EXPECT_EQ(window->nick_list->count(), 7);
  EXPECT_EQ(nicks_of(u"#c"_s), (QStringList{u"@op"_s, u"+alicia"_s, u"+voice"_s, u"bob"_s, u"carl"_s,
                                            u"dave"_s, u"me"_s}));
}

// The window thread never sees half a message: between the calls it serves, each JOIN has added
// both its line and its nick-list entry, or neither.
TEST_F(SessionTest, DispatchShowsEachJoinTogetherWithItsNickListEntry) {
  constexpr int kJoins = 200;
  write_profile({});
  open_window();
  connect_client();
  ASSERT_TRUE(server_.send_line(kJoinC));
  ASSERT_TRUE(sync_with_receive_thread());
  const QString channel = QStringLiteral("#c");
  // The baseline is subtracted from later counts, so the comparison holds whatever the list
  // contains before the first of the 200 joins.
  const qsizetype nicks_before = nicks_of(channel).size();
  // Joins one after another fold into one line ("u0, u1 and 3 more joined"), which tells them all.
  const auto joined_lines = [&] {
    // Static because the lambda runs on every pass of the loop below; the pattern is compiled
    // once.
    static const QRegularExpression more(QStringLiteral(" and (\\d+) more joined$"));
    qsizetype count = 0;
    for (const QString& line : lines_of(channel)) {
      if (!line.endsWith(QStringLiteral(" joined"))) continue;
      // A folded line names two nicks and counts the rest, so "u0, u1 and 3 more joined" gives 3 +
      // 2 = 5. The forms without a number are counted by their separators: "u0 joined" is 1, "u0
      // and u1 joined" is 2, and "u0, u1 and u2 joined" is one comma plus 2, so 3. A change in the
      // wording of folded lines has to be followed here.
      const QRegularExpressionMatch folded = more.match(line);
      if (folded.hasMatch())
        count += folded.captured(1).toLongLong() + 2;
      else
        count += line.count(QStringLiteral(", ")) + (line.contains(QStringLiteral(" and ")) ? 2 : 1);
    }
    return count;
  };

  for (int i = 0; i < kJoins; ++i)
    ASSERT_TRUE(server_.send_line(":u" + std::to_string(i) + "!u@h JOIN :#c"));
  // A numeric reply that goes to .status as plain text. It is sent after all the joins, so its
  // appearance there tells that they have been dispatched.
  ASSERT_TRUE(server_.send_line(":srv 999 me :joins-done"));
  const QString done = QStringLiteral("joins-done");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int mismatches = 0;
  // The test thread acts as the window thread: serve_window_calls() lets handed-over work run, and
  // the comparison after it sees the state between two such servings. The comparison stands before
  // the exit check, so the final state is compared too.
  for (;;) {
    serve_window_calls();
    if (joined_lines() != nicks_of(channel).size() - nicks_before) ++mismatches;
    const QStringList status = lines_of(QStringLiteral(".status"));
    if (!status.isEmpty() && without_stamp(status.back()) == done) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the joins were not all dispatched";
  }
  EXPECT_EQ(mismatches, 0);
  // Zero mismatches alone would also result if neither lines nor entries were ever added; these
  // two totals show that all 200 joins arrived on both sides.
  EXPECT_EQ(joined_lines(), kJoins);
  EXPECT_EQ(nicks_of(channel).size() - nicks_before, kJoins);
}

// A burst is handed to the window thread in batches; the PING behind it is answered only once
// every line before it is in its tab, so a server (or the flood benchmark) timing the PONG sees
// the work done.
TEST_F(SessionTest, BurstLinesAreAllShownInOrderBeforeThePingBehindThemIsAnswered) {
  constexpr int kLines = 300;
  write_profile({});
  open_window();
  connect_client();
  ASSERT_TRUE(server_.send_line(kJoinC));
  ASSERT_TRUE(sync_with_receive_thread());
  // Built as one string and sent with a single call, so that many lines can be waiting for the
  // client at once. send_raw() is given the line ends explicitly, which is why each line carries
  // its own "\r\n".
  std::string burst;
  for (int i = 0; i < kLines; ++i)
    burst += ":a!u@h PRIVMSG #c :line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(server_.send_raw(burst + "PING :burst-end\r\n"));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A wait of 0 ms only polls. Blocking here would stall the test, as the lines are shown by calls
  // that this thread has to serve, and the PONG waits for them.
  while (!server_.wait_for_line("PONG :burst-end", std::chrono::milliseconds(0))) {
    serve_window_calls();
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the PING was never answered";
  }
  // Read straight after the PONG, with no sync in between, since a sync would give late lines time
  // to arrive and hide an answer sent too early.
  QStringList shown;
  for (const QString& line : lines_of(QStringLiteral("#c")))
    if (without_stamp(line).startsWith(QStringLiteral("a: line "))) shown << without_stamp(line);
  // An ASSERT, because the loop below indexes shown up to kLines - 1. The loop then proves the
  // order: entry i must be "a: line i".
  ASSERT_EQ(shown.size(), kLines);
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(shown[i], QStringLiteral("a: line %1").arg(i));
}

namespace {

// Counts whole lines and minds case, so requests for "#c" and "#D" are told apart. The channel
// must be spelled as the client sent it.
int names_requests_for(const std::vector<std::string>& sent, const std::string& channel) {
  int count = 0;
  for (const std::string& line : sent)
    if (line == "NAMES " + channel) ++count;
  return count;
}

}  // namespace

// A flood of member-mode changes costs one NAMES per channel until the server's reply has ended.
TEST_F(SessionTest, NamesRequestsWaitForTheReplyToTheOutstandingOne) {
  constexpr int kModeLines = 2000;
  write_profile({});
  open_window();
  connect_client();
  ASSERT_TRUE(server_.send_line(kJoinC));
  ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#d"));
  std::string flood;
  for (int i = 0; i < kModeLines; ++i) flood += ":a!u@h MODE #c +o b" + std::to_string(i) + "\r\n";
  // Names the second channel in capitals, although it was joined as #d. It is the last line of the
  // flood, and the request it causes repeats the spelling of the MODE line, hence the wait for
  // "NAMES #D".
  flood += ":a!u@h MODE #D +v b\r\n";
  ASSERT_TRUE(server_.send_raw(flood));
  ASSERT_TRUE(sync_with_receive_thread());
  ASSERT_TRUE(server_.wait_for_line("NAMES #D"));
  // All 2000 changes ask for the same channel, and the first request is still unanswered, so the
  // other 1999 must not send another.
  EXPECT_EQ(names_requests_for(server_.texts(), "#c"), 1) << "one outstanding per channel";
  EXPECT_EQ(names_requests_for(server_.texts(), "#D"), 1) << "each channel has its own";

  // The end of the reply (366) lets the change that came meanwhile go out, once; its 353 lines
  // alone do not: the reply is still arriving.
  // (No sync line here: any other line ends a reply, as its 366 would.)
  ASSERT_TRUE(server_.send_line(":srv 353 me = #c :@b0 a"));
  // Looks every 10 ms, for 5 seconds at most, until the reply line has reached the nick list; this
  // takes the place of the sync that cannot be used here.
  for (int waited = 0; waited < 5000 && !nicks_of(QStringLiteral("#c")).contains("@b0"); waited += 10)
    spin_for(10);
  ASSERT_TRUE(nicks_of(QStringLiteral("#c")).contains("@b0")) << "the reply line was not shown";
  // The inner call gives the index of the first request, and the search starts one past it, so
  // that request cannot be found again. Dereferencing the result is sound because the count above
  // has shown that one was sent.
  EXPECT_FALSE(server_.wait_for_line("NAMES #c", std::chrono::milliseconds(200),
                                     *server_.wait_for_line("NAMES #c") + 1))
      << "sent before the reply ended";
  ASSERT_TRUE(server_.send_line(":srv 353 me = #c :b1"));
  ASSERT_TRUE(server_.send_line(":srv 366 me #c :End of NAMES list"));
  ASSERT_TRUE(sync_with_receive_thread());
  ASSERT_TRUE(server_.wait_for_line("NAMES #c", std::chrono::seconds(5),
                                    *server_.wait_for_line("NAMES #c") + 1));
  // The changes held back are not queued one by one: together they are worth a single further
  // request, so the total is 2.
  EXPECT_EQ(names_requests_for(server_.texts(), "#c"), 2);
  ASSERT_TRUE(server_.send_line(":a!u@h MODE #c +o c"));
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_EQ(names_requests_for(server_.texts(), "#c"), 2) << "the second is outstanding now";
  // The end of the reply for #c must not release or repeat anything for the other channel, whose
  // own request is still open.
  EXPECT_EQ(names_requests_for(server_.texts(), "#D"), 1);
}

// A request the server never answers holds the next one back only for the answer limit.
TEST_F(SessionTest, UnansweredNamesRequestLetsTheNextGoAfterTheLimit) {
  // The limit is set through a free function and so would outlast this test. The destructor puts
  // kNamesAnswerLimit back even when an ASSERT leaves the test early.
  struct ShortLimit {
    ShortLimit() { names_requests_answer_limit_set(std::chrono::milliseconds(300)); }
    ~ShortLimit() { names_requests_answer_limit_set(kNamesAnswerLimit); }
  } short_limit;
  write_profile({});
  open_window();
  connect_client();
  ASSERT_TRUE(server_.send_line(kJoinC));
  ASSERT_TRUE(server_.send_line(":a!u@h MODE #c +o b"));
  ASSERT_TRUE(sync_with_receive_thread());
  // Keeps the index of the first request, so that both later searches can start behind it and find
  // only a second one.
  const auto first = server_.wait_for_line("NAMES #c");
  ASSERT_TRUE(first);
  ASSERT_TRUE(server_.send_line(":a!u@h MODE #c +v b"));
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_FALSE(server_.wait_for_line("NAMES #c", std::chrono::milliseconds(100), *first + 1))
      << "within the limit";
  // 400 ms on its own exceeds the limit of 300 ms, however quickly the steps before it ran. The
  // mode change after it then finds the old request expired.
  spin_for(400);
  ASSERT_TRUE(server_.send_line(":a!u@h MODE #c -v b"));
  ASSERT_TRUE(sync_with_receive_thread());
  // Sent after the hand-over that showed the line: it may still be on its way.
  EXPECT_TRUE(server_.wait_for_line("NAMES #c", std::chrono::seconds(2), *first + 1))
      << "past the limit" << server_.dump();
}

// A big NAMES reply reaches the window thread in several batches: the window's repaints wait
// from its first line to the first line after it, so that nothing is painted between two batches.
class NamesPaintTest : public ModelScript {};

// Feeds the messages in directly, without a server, so that paint_held() can be looked at between
// any two of them.
TEST_F(NamesPaintTest, RepaintsWaitFromTheFirstReplyLineToTheLineAfterTheReply) {
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  EXPECT_FALSE(paint_held());
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "me @alice"});
  EXPECT_TRUE(paint_held());
  // A second line of the same reply must neither end the hold nor need a hold of its own: the one
  // release further down is enough.
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "+bob carol"});
  EXPECT_TRUE(paint_held());
  // The end of the list comes in as an ordinary reply, not as a kind of its own. It releases the
  // repaints as the first message that is not a names line.
  dispatch(IRC_RECV_OTHER, {"srv", "me #c :End of /NAMES list."});
  EXPECT_FALSE(paint_held());
  // The members me, alice, bob and carol, gathered from both reply lines: holding back the
  // repaints has not held back the model.
  EXPECT_EQ(session_model().find(u"#c")->members.size(), 4u);
}

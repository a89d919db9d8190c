// The channel list: which replies the listing takes while a LIST is pending (and leaves to the
// dispatch otherwise), how many channels it keeps, the window's rows as they are sorted and
// filtered, and the whole client against a scripted server that floods 50,000 channels or will
// not list at all.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "client/channel_list.h"
#include "client/dispatch.h"
#include "irc/parse.h"
#include "platform/dialog_builder.h"
#include "qt_test_support.h"
#include "session_fixture.h"
#include "ui/channel_list_model.h"
#include "ui/slash_commands.h"

namespace {

// One server line as the receive thread hands it over: classified in place, its parameters
// converted.
struct OfferedLine {
  // Owns the bytes of the line. Classifying works inside this buffer, so text must neither change
  // nor move afterwards.
  std::string text;
  // Point into text, so a copy of the object would still refer to the original's buffer.
  char* params[kMostParams] = {};
  char16_t wide_text[kWideLineSize] = {};
  // Views of the converted parameters, whose characters lie in wide_text.
  QStringView wide[kMostParams];
  int kind = 0;
  int count = 0;

  explicit OfferedLine(std::string line) : text(std::move(line)) {
    // classify_line wants somewhere to put a ping's argument; the tests have no use for it.
    char* ping = nullptr;
    kind = tarnwick::irc::classify_line(&client_state().session, text.data(), params, &count, &ping);
    // Runs after classifying, since it needs the parameters and their count, and converts by the
    // code page in the client's state. That is why the fixture sets the page before any line is
    // offered.
    convert_params(params, count, wide_text, wide);
  }
  // The message refers to this object's arrays and does not own them, so the object has to outlive
  // every use of the message.
  IncomingMessage message() { return IncomingMessage{kind, count, params, wide, other_message_command(kind, params, count), {}, false, {}, 0}; }
};

// Passes one line to the listing as the dispatch would and tells whether it was taken. False has
// two sources: the line is not of the general kind that the listing is asked about, or the listing
// left it alone. offered stays alive until take has returned.
bool offer(const std::string& line) {
  OfferedLine offered(line);
  if (offered.kind != IRC_RECV_OTHER) return false;
  const IncomingMessage message = offered.message();
  return channel_listing().take(message);
}

// entry(7, 3) gives ":srv 322 me #c7 3 :a topic", with no line end; the flood test adds that
// itself.
std::string entry(int i, int users, const std::string& topic = "a topic") {
  return ":srv 322 me #c" + std::to_string(i) + " " + std::to_string(users) + " :" + topic;
}

// Tests the listing without a connection. channel_listing() hands out the same object throughout
// the process, so what one test leaves pending would be seen by the next.
class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    client_state_reset();
    // Set after the reset, which would undo it.
    client_state().reader_settings.code_page = CODE_PAGE_UTF8;
  }
  void TearDown() override {
    // Ends a list the test left unanswered; many of the tests ask and never send the closing 323.
    channel_listing().abandon();
    client_state_reset();
  }
};

struct ReplyCase {
  const char* description;
  std::string line;
  // The result expected while a list is pending; with none pending the test expects false for
  // every row.
  bool taken;
  // Whether the listing still waits for more after this one line.
  bool still_pending;
};

// 263 and 421 can answer any command, so they count only when their parameter names LIST; 481
// names no command and is taken as a refusal of the pending list. 416 leaves the list pending
// because the 323 still follows it. The last row carries the numbers in its text, where they must
// not be mistaken for the reply's own number.
const ReplyCase kReplies[] = {
    {"StartIsTaken", ":srv 321 me Channel :Users  Name", true, true},
    {"EntryIsTaken", ":srv 322 me #c 4 :hi", true, true},
    {"EndEndsTheList", ":srv 323 me :End of /LIST", true, false},
    {"CutShortGoesOnToTheEnd", ":srv 416 me LIST :Output too large, truncated", true, true},
    {"TryAgainForListRefuses", ":srv 263 me LIST :Server load is temporarily too high", true, false},
    {"UnknownListRefuses", ":srv 421 me LIST :Unknown command", true, false},
    {"NoPrivilegesRefuses", ":srv 481 me :Permission Denied", true, false},
    {"TryAgainForAnotherCommandIsLeft", ":srv 263 me WHO :Server load is temporarily too high", false, true},
    {"UnknownOtherCommandIsLeft", ":srv 421 me FOO :Unknown command", false, true},
    {"OtherNumericIsLeft", ":srv 372 me :- motd", false, true},
    {"SameDigitsInTheTextAreLeft", ":srv 372 me :322 323", false, true},
};

class ListingReply : public Listing, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ListingReply, IsTakenOnlyWhileAListIsPending) {
  const ReplyCase& c = GetParam();
  // The same line is offered twice, before and after asking. That works because OfferedLine takes
  // its own copy, which classifying may alter.
  EXPECT_FALSE(offer(c.line)) << "taken with no list pending";
  channel_listing().ask();
  EXPECT_EQ(offer(c.line), c.taken);
  EXPECT_EQ(channel_listing().pending(), c.still_pending);
}

// Descriptions serve as test name endings, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Replies, ListingReply, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(Listing, EntriesAreReadAndShownWithoutFormattingCodes) {
  channel_listing().ask();
  // The literals are split because a hex escape swallows every hex digit after it: "\x02bold"
  // would read the b as part of the number. In the topic the bold and colour codes vanish, the
  // colour's digits "04" included, while the bell at the end stays visible as its mark.
  ASSERT_TRUE(offer(":srv 322 me #x\x02y 12 :\x02" "bold\x02 \x03" "04red\x03 line\x07"));
  ASSERT_TRUE(offer(":srv 322 me #quiet 0 :"));
  // Extra blanks between parameters are skipped, but those inside the topic stay, as the text
  // after the colon is one parameter.
  ASSERT_TRUE(offer(":srv 322 me  #spaced  7  :[+nt] two  blanks"));
  // Taken, so that it shows nowhere else, yet adds no row: the size below is 3 after four replies.
  ASSERT_TRUE(offer(":srv 322 me"));  // no channel: nothing to list
  const auto& channels = channel_listing().channels();
  ASSERT_EQ(channels.size(), 3u);
  // The name keeps its formatting byte, since that is what the server knows the channel by;
  // shown_name is the one without it.
  EXPECT_EQ(channels[0].name, u"#x\x02y");
  EXPECT_EQ(channels[0].shown_name, u"#xy");
  EXPECT_EQ(channels[0].users, 12);
  EXPECT_EQ(channels[0].topic, u"bold red line\u2407");
  EXPECT_EQ(channels[1].topic, u"");
  EXPECT_EQ(channels[2].name, u"#spaced");
  EXPECT_EQ(channels[2].users, 7);
  EXPECT_EQ(channels[2].topic, u"[+nt] two  blanks");
}

TEST_F(Listing, KeepsAtMostItsBoundAndCountsTheRest) {
  channel_listing().ask();
  // Goes five past the bound, so the kept channels stop at the limit and not_kept ends at 5.
  for (std::size_t i = 0; i < kMostListedChannels + 5; ++i) offer(entry(static_cast<int>(i), 1));
  EXPECT_EQ(channel_listing().channels().size(), kMostListedChannels);
  EXPECT_EQ(channel_listing().not_kept(), 5u);
  // Asking again starts from nothing: both the channels and the count of those dropped go back to
  // zero.
  channel_listing().ask();
  EXPECT_EQ(channel_listing().channels().size(), 0u);
  EXPECT_EQ(channel_listing().not_kept(), 0u);
}

// ---- the window's rows --------------------------------------------------------------------------

std::vector<QString> rows_of(const ChannelListModel& model) {
  // Each row becomes its channel and user count, such as "#beta 5". The topic is left out, so a
  // wrong topic would not show in these comparisons.
  std::vector<QString> rows;
  for (int row = 0; row < model.rowCount(); ++row)
    rows.push_back(model.index(row, 0).data().toString() + u' ' + model.index(row, 1).data().toString());
  return rows;
}

class ListRows : public Listing {
 protected:
  void SetUp() override {
    // The base comes first, as its reset and code page have to be in place before lines are
    // converted.
    Listing::SetUp();
    channel_listing().ask();
    // #beta and #Alpha tie at 5 users and arrive against their name order, so the sort tests can
    // tell a tie broken by name from one left in arrival order. The capital A does the same for
    // case, and #delta has an empty topic.
    for (const char* line : {":srv 322 me #beta 5 :second topic", ":srv 322 me #Alpha 5 :first",
                             ":srv 322 me #gamma 40 :a Topic of rays", ":srv 322 me #delta 1 :"})
      ASSERT_TRUE(offer(line));
    // Offered channels reach the listing first; the model shows them once it has been told to take
    // them over.
    model_.take_arrivals();
  }
  // Built before SetUp runs, so it already refers to the listing when that is asked and filled.
  ChannelListModel model_{channel_listing()};
};

struct SortCase {
  const char* description;
  int column;
  Qt::SortOrder order;
  std::vector<QString> rows;
};

// Ties at 5 users stay in rising name order in both directions, so descending is not simply the
// ascending list reversed. By topic the empty one of #delta comes first, then "a Topic of rays",
// "first" and "second topic".
const SortCase kSorts[] = {
    {"UsersMostFirstTiesByName", LIST_COLUMN_USERS, Qt::DescendingOrder,
     {"#gamma 40", "#Alpha 5", "#beta 5", "#delta 1"}},
    {"UsersFewestFirstTiesByName", LIST_COLUMN_USERS, Qt::AscendingOrder,
     {"#delta 1", "#Alpha 5", "#beta 5", "#gamma 40"}},
    {"ChannelsWithoutMindingCase", LIST_COLUMN_CHANNEL, Qt::AscendingOrder,
     {"#Alpha 5", "#beta 5", "#delta 1", "#gamma 40"}},
    {"ChannelsBackwards", LIST_COLUMN_CHANNEL, Qt::DescendingOrder,
     {"#gamma 40", "#delta 1", "#beta 5", "#Alpha 5"}},
    {"Topics", LIST_COLUMN_TOPIC, Qt::AscendingOrder, {"#delta 1", "#gamma 40", "#Alpha 5", "#beta 5"}},
};

class ListSort : public ListRows, public ::testing::WithParamInterface<SortCase> {};

// The rows are already in the model when the order changes, so this covers sorting again and not
// just inserting in order.
TEST_P(ListSort, OrdersTheRows) {
  model_.sort(GetParam().column, GetParam().order);
  EXPECT_EQ(rows_of(model_), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Columns, ListSort, ::testing::ValuesIn(kSorts),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ListRows, TheFilterNarrowsByChannelAndTopicAndArrivalsFollowIt) {
  // Matches "second topic" and "a Topic of rays" whatever their case; the next filter, "alp",
  // finds #Alpha by its name.
  model_.set_filter(QStringLiteral("TOPIC"));
  EXPECT_EQ(rows_of(model_), (std::vector<QString>{"#gamma 40", "#beta 5"}));
  model_.set_filter(QStringLiteral("alp"));
  EXPECT_EQ(rows_of(model_), std::vector<QString>{"#Alpha 5"});
  ASSERT_TRUE(offer(":srv 322 me #alps 9 :mountains"));
  ASSERT_TRUE(offer(":srv 322 me #sea 99 :no match"));
  // The filter is still "alp", so #alps joins the rows and #sea does not, although it has the most
  // users.
  model_.take_arrivals();
  EXPECT_EQ(rows_of(model_), (std::vector<QString>{"#alps 9", "#Alpha 5"}));
  // shown counts the rows that pass the filter, here 2; taken counts every channel the model has
  // received, the first 4 plus these 2.
  EXPECT_EQ(model_.shown(), 2u);
  EXPECT_EQ(model_.taken(), 6u);
  // An empty filter brings back all six, #sea among them: channels that did not match were kept,
  // not dropped.
  model_.set_filter(QString());
  EXPECT_EQ(rows_of(model_),
            (std::vector<QString>{"#sea 99", "#gamma 40", "#alps 9", "#Alpha 5", "#beta 5", "#delta 1"}));
}

// New channels go where the order puts them, and the row the user had chosen stays chosen.
TEST_F(ListRows, ArrivalsAreMergedAndTheChosenRowFollowsItsChannel) {
  QTreeView view;
  view.setModel(&model_);
  // The rows begin as #gamma, #Alpha, #beta, #delta, so row 2 is #beta. #big then goes in above it
  // and moves it to row 3.
  view.setCurrentIndex(model_.index(2, 0));
  ASSERT_EQ(model_.channel_at(view.currentIndex().row()), u"#beta");
  ASSERT_TRUE(offer(":srv 322 me #big 100 :"));
  ASSERT_TRUE(offer(":srv 322 me #mid 5 :"));
  model_.take_arrivals();
  EXPECT_EQ(rows_of(model_),
            (std::vector<QString>{"#big 100", "#gamma 40", "#Alpha 5", "#beta 5", "#mid 5", "#delta 1"}));
  EXPECT_EQ(model_.channel_at(view.currentIndex().row()), u"#beta");
  // Qt keeps the current row and the selection separately, so both are checked. value(0) gives an
  // invalid index when nothing is selected, where operator[] would read past the list.
  EXPECT_EQ(model_.channel_at(view.selectionModel()->selectedRows().value(0).row()), u"#beta");
}

// ---- the whole client -------------------------------------------------------------------------

class ChannelListSession : public SessionTest {
 protected:
  void TearDown() override {
    SessionTest::TearDown();
    // Done after the base's teardown, so nothing that happens to the listing while the session
    // ends is carried into the next test.
    channel_listing().abandon();
  }
  // Finds the window by being the first visible TemplateDialog, so it relies on no other dialog of
  // that class being open. A closed window counts as none and gives nullptr.
  TemplateDialog* list_dialog() const {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TemplateDialog*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
  }
  // Empty while there is no window or label, which lets spin_until poll it before the window has
  // opened.
  QString count_text() const {
    TemplateDialog* dialog = list_dialog();
    const auto* label = dialog ? dialog->controlAs<QLabel>(LIST_COUNT_ID) : nullptr;
    return label ? label->text() : QString();
  }
  // No line of ".status" holds any of these texts: the list's replies did not land there.
  void expect_status_without(std::initializer_list<const char*> texts) const {
    for (const QString& line : lines_of(QStringLiteral(".status")))
      for (const char* text : texts) EXPECT_FALSE(line.contains(QLatin1String(text))) << line.toStdString();
  }
  // -1 stands for no window, view or model, so that it differs from a list that is open and has 0
  // rows.
  int rows_shown() const {
    TemplateDialog* dialog = list_dialog();
    const auto* view = dialog ? dialog->controlAs<QTreeView>(LIST_VIEW_ID) : nullptr;
    return view && view->model() ? view->model()->rowCount() : -1;
  }
};

// Reads the process's resident memory as Linux reports it, in KiB, or -1 when the entry is not
// found.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    // Skips the rest of the line, so that the next word read is again a key and not a value.
    status.ignore(4096, '\n');
  }
  return -1;
}

// Has to stay within kMostListedChannels, or the listing would drop some and the exact counts in
// the test would not be met.
constexpr int kFloodChannels = 50'000;
// What the list of them may add to the resident memory: some 17 MiB are measured. AddressSanitizer
// pads every allocation and keeps freed memory in quarantine, which about quadruples it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMostGrowthKib = 160 * 1024;
#else
// 40 MiB, a little over twice the measured growth; the build with AddressSanitizer is allowed four
// times as much.
constexpr long kMostGrowthKib = 40 * 1024;
#endif

// A big network answers LIST with tens of thousands of lines at once; the window thread keeps
// running its timers meanwhile, and every channel arrives.
TEST_F(ChannelListSession, FiftyThousandChannelsArriveWhileTheWindowStaysResponsive) {
  // Built in full before the memory is first measured, so that its own megabytes are not counted
  // as growth of the list. User counts repeat after 997 channels, which gives the sort plenty of
  // ties.
  std::string flood = ":srv 321 me Channel :Users  Name\r\n";
  for (int i = 0; i < kFloodChannels; ++i)
    flood += entry(i, i % 997, "topic number " + std::to_string(i) + " with \x02some\x02 words") + "\r\n";
  flood += ":srv 323 me :End of /LIST\r\n";
  connect_with({});
  const long before = resident_kib();

  QElapsedTimer clock;
  qint64 last_tick = 0;
  qint64 longest_gap = 0;
  QTimer ticks;
  // Records the longest pause between two ticks of a 10 ms timer on the window thread. If that
  // thread is busy, the next tick is late: ticks at 10 and 310 ms make a gap of 300, over the
  // limit of 250.
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    longest_gap = std::max(longest_gap, clock.elapsed() - last_tick);
    last_tick = clock.elapsed();
  });
  clock.start();
  ticks.start(10);
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  // The flood must not start before the request is out, since with no list pending the replies
  // would be left to the dispatch and land in ".status".
  ASSERT_TRUE(server_.wait_for_line("LIST"));
  // Sent from a thread of its own: the server is busy until the client has read it all, which
  // takes the window thread's part.
  std::thread sender([&] { server_.send_raw(flood); });
  // Spins the event loop, which both fills the window and lets the ticks run. The full text
  // "50,000 channels" appears only at the end, as an unfinished list says that more are arriving.
  const bool all_shown = spin_until([&] { return count_text() == u"50,000 channels"; }, 60000);
  // Joined before the ASSERT below: that returns from the test on failure, and destroying a thread
  // not yet joined would end the whole program. The join also keeps flood alive for as long as it
  // is being sent.
  sender.join();
  ticks.stop();
  ASSERT_TRUE(all_shown) << count_text().toStdString();

  EXPECT_EQ(rows_shown(), kFloodChannels);
  EXPECT_EQ(channel_listing().channels().size(), static_cast<std::size_t>(kFloodChannels));
  EXPECT_LT(longest_gap, 250) << "the window thread stood still for " << longest_gap << " ms";
  // Measured while the window still holds the list, so the model's rows count as well as the
  // listing's channels.
  const long grown_kib = resident_kib() - before;
  EXPECT_LT(grown_kib, kMostGrowthKib) << grown_kib << " KiB for the list";
  // Nothing of it went to ".status".
  EXPECT_TRUE(sync_with_receive_thread());
  // Looks for a piece of the topics, which would appear in any entry that had slipped through to
  // the tab.
  expect_status_without({"topic number"});
}

struct RefusalCase {
  const char* description;
  // Sent in this order as the server's whole answer to one /list.
  std::vector<std::string> replies;
  // The line expected in the tab where the command was typed.
  const char16_t* told;
  // The window's count, with the reason on a second line.
  const char16_t* count;
};

// The first two are refusals that end the list at once with 0 channels. The last is a list cut
// short: its one channel stays, and the 323 still has to come before the count stands without
// "more arriving".
const RefusalCase kRefusals[] = {
    {"LoadTooHigh", {":srv 263 me LIST :Server load is temporarily too high"},
     u"The server did not list its channels: Server load is temporarily too high",
     u"0 channels\nThe server did not list its channels: Server load is temporarily too high"},
    {"UnknownCommand", {":srv 421 me LIST :Unknown command"},
     u"The server did not list its channels: Unknown command",
     u"0 channels\nThe server did not list its channels: Unknown command"},
    {"CutShort", {":srv 322 me #c 3 :x", ":srv 416 me LIST :Output too large, truncated", ":srv 323 me :End"},
     u"The server cut the list short: Output too large, truncated",
     u"1 channel\nThe server cut the list short: Output too large, truncated"},
};

class ListRefusal : public ChannelListSession, public ::testing::WithParamInterface<RefusalCase> {};

// The reason is told in the window and in the tab where /list was typed; ".status" gets no raw
// reply of it.
TEST_P(ListRefusal, IsToldReadably) {
  connect_with({});
  // What follows /list goes to the server unchanged, as the next line checks.
  ASSERT_EQ(slash_command_run(QStringLiteral("/list >3")), 0);
  ASSERT_TRUE(server_.wait_for_line("LIST >3"));
  for (const std::string& reply : GetParam().replies) ASSERT_TRUE(server_.send_line(reply));
  ASSERT_TRUE(wait_for_line(QStringLiteral(".status"), QString::fromUtf16(GetParam().told)))
      << lines_of(QStringLiteral(".status")).join(u'\n').toStdString();
  // Read without another wait, so the window must be up to date by the time the line is in the
  // tab.
  EXPECT_EQ(count_text(), QString::fromUtf16(GetParam().count));
  ASSERT_TRUE(sync_with_receive_thread());
  // The search minds case: the readable line says "did not list", so " LIST " can come only from a
  // raw reply.
  expect_status_without({" LIST ", "End"});
}

INSTANTIATE_TEST_SUITE_P(Servers, ListRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.description); });

// Once the list has ended, a reply of the same numbers is shown as any other reply, and a second
// /list starts the window afresh.
TEST_F(ChannelListSession, RepliesAfterTheListGoWhereTheyWentAndASecondListRefreshes) {
  connect_with({});
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  ASSERT_TRUE(server_.wait_for_line("LIST"));
  for (const char* reply : {":srv 322 me #one 1 :", ":srv 323 me :End of /LIST"}) ASSERT_TRUE(server_.send_line(reply));
  ASSERT_TRUE(spin_until([&] { return count_text() == u"1 channel"; }, 5000)) << count_text().toStdString();
  // The list ended with the 323 above, so this 322 is an ordinary reply again and belongs in
  // ".status".
  ASSERT_TRUE(server_.send_line(":srv 322 me #late 5 :unasked"));
  ASSERT_TRUE(wait_for_line(QStringLiteral(".status"), QStringLiteral("#late 5 unasked")))
      << lines_of(QStringLiteral(".status")).join(u'|').toStdString();
  // Remembers how many lines the server has had, so that the wait below starts after them and does
  // not find the first LIST again.
  const std::size_t sent = server_.lines().size();
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  ASSERT_TRUE(server_.wait_for_line("LIST", std::chrono::seconds(5), sent));
  // Checked right after the command, before any reply is sent: the old count has to go when the
  // new list is asked for.
  EXPECT_EQ(count_text(), u"Asking the server for its channels...");
  for (const char* reply : {":srv 322 me #two 2 :", ":srv 322 me #three 3 :", ":srv 323 me :End of /LIST"})
    ASSERT_TRUE(server_.send_line(reply));
  // Two and not three, as #one belonged to the first list.
  ASSERT_TRUE(spin_until([&] { return count_text() == u"2 channels"; }, 5000)) << count_text().toStdString();
  EXPECT_EQ(rows_shown(), 2);
}

// Closing the window drops the channels; the rest of a list still arriving is taken, not kept,
// and shows nowhere else.
TEST_F(ChannelListSession, ClosingTheWindowDropsTheListAndTakesTheRest) {
  connect_with({});
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  ASSERT_TRUE(server_.wait_for_line("LIST"));
  ASSERT_TRUE(server_.send_line(":srv 322 me #one 1 :first"));
  ASSERT_TRUE(spin_until([&] { return rows_shown() == 1; })) << rows_shown();
  // Kept in a variable because list_dialog() finds visible windows only and would give nullptr
  // once this one is closed.
  TemplateDialog* dialog = list_dialog();
  find_button(dialog, QStringLiteral("Close"))->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(channel_listing().channels().size(), 0u);
  for (const char* reply : {":srv 322 me #two 2 :second", ":srv 323 me :End of /LIST"})
    ASSERT_TRUE(server_.send_line(reply));
  // Makes sure that the replies just sent have been dealt with; otherwise the checks below could
  // pass simply by being early.
  ASSERT_TRUE(sync_with_receive_thread());
  // The 323 ends the list even with the window closed. Were it still pending, later replies of
  // these numbers would go on being swallowed.
  EXPECT_FALSE(channel_listing().pending());
  EXPECT_EQ(channel_listing().channels().size(), 0u);
  expect_status_without({"#two", "End of"});
  // The next /list opens the window again, for a list of its own.
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  // The same dialog object is shown again rather than a new one made.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(count_text(), u"Asking the server for its channels...");
}

// A second /list while the first is still answered: the rest of the first answer is taken
// without showing anywhere, and the window holds the second answer's channels.
TEST_F(ChannelListSession, ASecondListWhileTheFirstArrivesShowsTheSecondAnswer) {
  connect_with({});
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  ASSERT_TRUE(server_.wait_for_line("LIST"));
  ASSERT_TRUE(server_.send_line(":srv 322 me #old1 1 :"));
  ASSERT_TRUE(spin_until([&] { return rows_shown() == 1; })) << rows_shown();
  const std::size_t sent = server_.lines().size();
  // Asked while the first list has had no 323, so two answers are now outstanding and come one
  // after the other.
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  ASSERT_TRUE(server_.wait_for_line("LIST", std::chrono::seconds(5), sent));
  // #old2 and the first 323 finish the first answer; the 321 opens the second. Counting #old2
  // would make three channels, and taking the first 323 as the end of the second list would leave
  // #new1 and #new2 out.
  for (const char* reply : {":srv 322 me #old2 2 :", ":srv 323 me :End of /LIST", ":srv 321 me Channel :Users Name",
                            ":srv 322 me #new1 1 :", ":srv 322 me #new2 2 :", ":srv 323 me :End of /LIST"})
    ASSERT_TRUE(server_.send_line(reply));
  ASSERT_TRUE(spin_until([&] { return count_text() == u"2 channels"; })) << count_text().toStdString();
  // The listing keeps the order of arrival, whatever order the window sorts its rows in.
  EXPECT_EQ(channel_listing().channels().at(0).name, u"#new1");
  EXPECT_EQ(channel_listing().channels().at(1).name, u"#new2");
  ASSERT_TRUE(sync_with_receive_thread());
  expect_status_without({"#old", "#new", "End of"});
}

// A disconnect in the middle of the list leaves it unfinished, and the window says so.
TEST_F(ChannelListSession, TheConnectionEndingBeforeTheListIsTold) {
  connect_with({});
  ASSERT_EQ(slash_command_run(QStringLiteral("/list")), 0);
  ASSERT_TRUE(server_.wait_for_line("LIST"));
  // No 323 follows, so the window goes on saying that more are arriving until the connection ends.
  ASSERT_TRUE(server_.send_line(":srv 322 me #one 1 :"));
  ASSERT_TRUE(spin_until([&] { return count_text() == u"1 channel, more arriving"; }))
      << count_text().toStdString();
  client_send_message(UM_DISCONNECT);
  // The channel already received stays in the window; what changes is the note after it, from
  // "more arriving" to the reason.
  EXPECT_TRUE(spin_until([&] { return count_text() == u"1 channel\nThe connection ended before the list did."; }))
      << count_text().toStdString();
  // The disconnect ended the list in place of a 323, so replies on a later connection are not
  // taken for it.
  EXPECT_FALSE(channel_listing().pending());
}

}  // namespace

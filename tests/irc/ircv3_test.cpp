// IRCv3 on the engine's side: tags unpacked as the message-tags rules say, server-time stamps
// read, tagged lines over a real socket (long, malformed, past the limits: each loses at most
// itself), the capabilities negotiated at registration against a scripted server, and the CAP
// and BATCH lines the engine answers itself while connected.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "irc/irc.h"
#include "irc/secure.h"
#include "irc/sts.h"
#include "irc/tags.h"
#include "pair_session.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

using namespace std::string_literals;

// Turns the name of a row into the test's suffix, for every table below. GoogleTest accepts only
// letters, digits and underscores here and needs the names in one suite to differ, so a new row
// must keep to both.
template <typename Row>
std::string row_name(const ::testing::TestParamInfo<Row> &info) {
  return info.param.name;
}

// --- Tags and stamps, without sockets ---------------------------------------------------------

struct TagRow {
  const char *name;
  // A std::string rather than a char pointer, because one row carries a NUL inside the section
  // itself.
  std::string section;  // between '@' and the blank
  std::string packed;   // key NUL value NUL ...
};
// GoogleTest finds this overload by argument lookup and prints the row's name on a failure instead
// of dumping the bytes of the struct. The other row types have one for the same reason.
void PrintTo(const TagRow &row, std::ostream *out) { *out << row.name; }

// The s suffix keeps the NULs that a plain literal would be cut at. Where a digit follows a NUL,
// the NUL is written \000, since an octal escape takes up to three digits: "b\0001\0" is b, NUL,
// 1, NUL. A flag and an empty value both pack to an empty value, and a tag that is refused leaves
// its neighbours in place.
const TagRow kTagRows[] = {
    {"key_and_value", "time=2026-01-01T12:00:00.000Z", "time\0002026-01-01T12:00:00.000Z\0"s},
    {"flag_without_value", "draft/bot;msgid=x", "draft/bot\0\0msgid\0x\0"s},
    {"every_escape", R"(a=\:\s\\\r\n)", "a\0; \\\r\n\0"s},
    {"other_escape_is_the_character", R"(a=\b\-)", "a\0b-\0"s},
    {"trailing_lone_backslash_dropped", R"(a=ok\)", "a\0ok\0"s},
    {"client_tag_and_vendor", "+example.com/typing=active", "+example.com/typing\0active\0"s},
    {"empty_key_ignored_rest_kept", "=x;;b=1", "b\0001\0"s},
    {"bad_key_character_ignored", "a*b=1;c=2", "c\0002\0"s},
    {"empty_value_is_empty", "a=", "a\0\0"s},
    {"nul_in_value_ignored", "a=x\0y;b=2"s, "b\0002\0"s},
};

class TagUnpacking : public ::testing::TestWithParam<TagRow> {};

TEST_P(TagUnpacking, GivesEachWellFormedTagUnescaped) {
  char out[256];
  const std::size_t size = irc::unpack_tags(GetParam().section, out, sizeof out);
  // The string is built from the returned size, since the packed form has NULs between its parts
  // and would otherwise end after the first key.
  EXPECT_EQ(std::string(out, size), GetParam().packed);
}

INSTANTIATE_TEST_SUITE_P(Tags, TagUnpacking, ::testing::ValuesIn(kTagRows), row_name<TagRow>);

TEST(TagUnpacking, LeavesOutWhatDoesNotFitAndFindsTheLastOfAKey) {
  // Twelve bytes are exactly three short tags. "a" and "1" with their NULs take 4 and leave 8;
  // "long" would need 4+1+9+1 = 15 and is left out; "b" and the second "a" take the last 8. A tag
  // that does not fit must neither be cut nor stop the ones after it.
  char out[12];
  const std::size_t size = irc::unpack_tags("a=1;long=123456789;b=2;a=3", out, sizeof out);
  const std::string packed(out, size);
  EXPECT_EQ(packed, "a\0001\0b\0002\0a\0003\0"s);
  // Both values of "a" stay in the packed form, and the lookup has to give the later one, "3" and
  // not "1".
  EXPECT_EQ(irc::find_tag(packed, "a"), "3");
  // A tag that was left out reads as absent, which is not the same as present with an empty value.
  EXPECT_EQ(irc::find_tag(packed, "long"), std::nullopt);
}

struct StampRow {
  const char *name;
  const char *text;
  // Milliseconds since 1970 in UTC; nullopt means the stamp must be refused.
  std::optional<std::int64_t> milliseconds;
};
void PrintTo(const StampRow &row, std::ostream *out) { *out << row.name; }

// Noon on 2026-01-01 is 1767268800 seconds after 1970, so .250 gives 1767268800250. Digits past
// the third are cut and not rounded: .1239 is 123, not 124. A stamp before 1970 is refused rather
// than given as a negative number, and a date that does not exist is refused rather than carried
// over into March.
const StampRow kStampRows[] = {
    {"milliseconds", "2026-01-01T12:00:00.250Z", 1767268800250},
    {"without_fraction", "1970-01-01T00:00:01Z", 1000},
    {"long_fraction_is_cut", "1970-01-01T00:00:00.1239Z", 123},
    {"before_1970", "1969-12-31T23:59:59.000Z", std::nullopt},
    {"no_zone", "2026-01-01T12:00:00.000", std::nullopt},
    {"garbage", "yesterday", std::nullopt},
    {"impossible_day", "2026-02-30T12:00:00.000Z", std::nullopt},
    {"hour_past_23", "2026-01-01T24:00:00.000Z", std::nullopt},
    {"letters_in_fraction", "2026-01-01T12:00:00.2a0Z", std::nullopt},
};

class ServerTimeStamp : public ::testing::TestWithParam<StampRow> {};

TEST_P(ServerTimeStamp, IsReadAsUtcMillisecondsOrRefused) {
  EXPECT_EQ(irc::parse_server_time(GetParam().text), GetParam().milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Stamps, ServerTimeStamp, ::testing::ValuesIn(kStampRows), row_name<StampRow>);

// --- Tagged lines over a socket ----------------------------------------------------------------

class TaggedReading : public ::testing::Test {
 protected:
  // Gives the kind of the next message handed on, or -1 when reading has ended. Lines the engine
  // deals with itself are passed over inside this call, which is why tests put an ordinary message
  // after them.
  int receive() { return irc_recv_message(&session.irc(), params, &count); }
  std::string tags() const {
    // Takes the size from the session because the kept tags are in the packed form, with NULs
    // inside.
    return std::string(session_irc().recv_tags, static_cast<std::size_t>(session_irc().recv_tags_size));
  }
  // Lets the const helpers read the session through the accessor of PairSession. The cast is sound
  // because the fixture object itself is not const.
  const irc_t &session_irc() const { return const_cast<PairSession &>(session).irc(); }
  // The next message is the PRIVMSG "after": whatever came before it cost nothing else.
  void expect_after() {
    // A failed ASSERT leaves only this helper, not the test that called it, so the lines after a
    // call to expect_after() still run.
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_STREQ(params[4], "after");
    // The tags of an earlier message must not still be there when an untagged one is handed on.
    EXPECT_EQ(session_irc().recv_tags_size, 0);
  }
  PairSession session;
  char *params[6] = {};
  int count = 0;
};

// Sent behind the line under test. It has no tags and is complete, so if it arrives intact the
// reader found the right line boundary.
const std::string kAfter = ":a!u@h PRIVMSG #c :after\r\n";

TEST_F(TaggedReading, TheMessageAfterItsTagsIsHandledAndTheTagsKept) {
  session.deliver("@time=2026-01-01T12:00:00.000Z;msgid=abc :a!u@h PRIVMSG #c :hello\r\n" + kAfter);
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  // Five parameters for a PRIVMSG: the nick comes first and the text last, at index 4, which the
  // other tests rely on.
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(params[0], "a");
  EXPECT_STREQ(params[4], "hello");
  EXPECT_EQ(tags(), "time\0002026-01-01T12:00:00.000Z\0msgid\0abc\0"s);
  expect_after();
}

TEST_F(TaggedReading, TagsOf8191BytesBeforeA512ByteRestAreTaken) {
  // The part before the text is 19 bytes, so the rest is 510 bytes and CR LF makes it 512, the
  // longest that is taken.
  const std::string rest = ":a!u@h PRIVMSG #c :" + std::string(510 - 19, 'r');
  // The 8191 bytes count the '@' and the blank after the tags. "@k= " is 4 of them, which leaves
  // 8187 for the value. One byte more is the first row of kDroppedRows.
  const std::string value(8191 - std::string("@k= ").size(), 'v');
  session.deliver("@k=" + value + " " + rest + "\r\n" + kAfter);
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_EQ(std::string(params[4]), std::string(510 - 19, 'r'));
  EXPECT_EQ(tags(), "k\0"s + value + "\0"s);
  expect_after();
}

struct DroppedRow {
  const char *name;
  std::string line;  // without CR LF
};
void PrintTo(const DroppedRow &row, std::ostream *out) { *out << row.name; }

// The first row is "@k=" (3), 8188 bytes of value and the blank: 8192, one past the limit. The
// 60000 byte row goes far beyond it. For the rest of the line, 511 bytes and CR LF make 513, again
// one too many. The TAGMSG is well formed, but it is not handed to the caller either.
const DroppedRow kDroppedRows[] = {
    {"tag_section_of_8192_bytes", "@k=" + std::string(8192 - 4, 'v') + " :a!u@h PRIVMSG #c :lost"},
    {"tag_section_of_9000_bytes", "@k=" + std::string(9000 - 4, 'v') + " :a!u@h PRIVMSG #c :lost"},
    {"tag_section_of_60000_bytes", "@k=" + std::string(60000, 'v') + " :a!u@h PRIVMSG #c :lost"},
    {"rest_of_513_bytes", "@k=v :a!u@h PRIVMSG #c :" + std::string(511 - 19, 'r')},
    {"tags_without_command", "@k=v"},
    {"tags_and_blanks_only", "@k=v    "},
    {"tagmsg", "@+typing=active :a!u@h TAGMSG #c"},
};

// TaggedReading already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TaggedLineDropped : public TaggedReading, public ::testing::WithParamInterface<DroppedRow> {};

TEST_P(TaggedLineDropped, CostsThatLineOnlyWithTheBufferBounded) {
  session.deliver(GetParam().line + "\r\n" + kAfter);
  // The very next receive() has to give "after": the dropped line must show up neither as a
  // message nor as an error.
  expect_after();
  // 262144 bytes is 256 KiB, checked after the line has gone by, so that one long line cannot
  // leave a buffer that keeps its size.
  EXPECT_LE(session_irc().buf.capacity, 262144) << "the buffer kept the dropped line";
}

INSTANTIATE_TEST_SUITE_P(Lines, TaggedLineDropped, ::testing::ValuesIn(kDroppedRows), row_name<DroppedRow>);

TEST_F(TaggedReading, AnUntaggedLineKeepsThe512ByteLimitWithoutALineBreak) {
  // There is no line break and the test does not close the peer, so the -1 has to come from the
  // length alone. Without a tag section, an overlong line ends the reading instead of being
  // skipped.
  session.deliver(std::string(600, 'x'));
  EXPECT_EQ(receive(), -1);
}

TEST_F(TaggedReading, LinesInsideAReplayBatchAreMarkedUntilItEnds) {
  // Four cases in one delivery. "inner" names a parent that was never opened, so it counts as an
  // ordinary batch. "h" is the replay, and "n" is opened inside it, so its lines are marked too.
  // The last line names "h" after its end and must be treated as a line outside any batch.
  session.deliver("@batch=outer :srv BATCH +inner other\r\n"  // not opened yet: no replay
                  ":srv BATCH +h chathistory #c\r\n"
                  "@batch=h :srv BATCH +n other\r\n"
                  "@batch=h :a!u@h PRIVMSG #c :old\r\n"
                  "@batch=n :a!u@h PRIVMSG #c :nested\r\n"
                  "@batch=inner :a!u@h PRIVMSG #c :plain\r\n"
                  ":srv BATCH -h\r\n"
                  "@batch=h :a!u@h PRIVMSG #c :closed\r\n");
  for (const char *text : {"old", "nested"}) {
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_STREQ(params[4], text);
    EXPECT_EQ(session_irc().recv_replayed, 1) << text;
  }
  // "plain" waits for its batch "inner", which never ends: the closed link releases it.
  session.close_peer();
  // "closed" was sent after "plain" but is handed on first, because nothing holds it back. Neither
  // was replayed.
  for (const char *text : {"closed", "plain"}) {
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_STREQ(params[4], text);
    EXPECT_EQ(session_irc().recv_replayed, 0) << text;
  }
  // The held line comes out before the end of the link is reported, and only then does reading
  // give -1.
  EXPECT_EQ(receive(), -1);
}

TEST_F(TaggedReading, BatchesThatNeverEndStayBounded) {
  std::string bytes;
  // Opens b1 to b1000, each inside the one before and none ever closed; b0, the parent of the
  // first, does not exist. Each is itself a chathistory batch, so the line in b1000 must be marked
  // whether or not the outer ones are still remembered.
  for (int i = 0; i < 1000; ++i)
    bytes += "@batch=b" + std::to_string(i) + " :srv BATCH +b" + std::to_string(i + 1) + " chathistory\r\n";
  session.deliver(bytes + "@batch=b1000 :a!u@h PRIVMSG #c :deep\r\n" + kAfter);
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_EQ(session_irc().recv_replayed, 1);
  expect_after();
}

// --- Lines held until their batch ends ---------------------------------------------------------

// count lines of the batch reference, each from nick: "@batch=reference :nick!u@h <rest>".
std::string batched(const std::string &reference, int count, const std::string &nick, const std::string &rest) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "@batch=" + reference + " :" + nick + "!u@h " + rest + "\r\n";
  return lines;
}

// Gives each line its own nick, n0, n1 and so on, so that the order within the batch can be
// checked and not just the number of lines. split_nicks() builds the matching expectation.
std::string numbered_quits(const std::string &reference, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += "@batch=" + reference + " :n" + std::to_string(i) + "!u@h QUIT :a.example b.example\r\n";
  return lines;
}

// Builds an expected order: the given names, then count copies of one nick, then the closing
// names. Where "between" stands in it says whether the batch was held.
std::vector<std::string> nicks(std::vector<std::string> first, const std::string &nick, int count,
                               std::vector<std::string> last = {}) {
  first.insert(first.end(), static_cast<std::size_t>(count), nick);
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

std::vector<std::string> split_nicks(std::vector<std::string> first, int count) {
  for (int i = 0; i < count; ++i) first.push_back("n" + std::to_string(i));
  return first;
}

// Only b1 is opened without a batch tag, which makes it the outermost. With depth 3 the result
// opens b1, then b2 in b1, then b3 in b2.
std::string nested_opens(int depth) {
  std::string lines = ":srv BATCH +b1 other\r\n";
  for (int i = 1; i < depth; ++i)
    lines += "@batch=b" + std::to_string(i) + " :srv BATCH +b" + std::to_string(i + 1) + " other\r\n";
  return lines;
}

// Closes b<depth> down to b<outermost>.
std::string nested_closes(int depth, int outermost = 1) {
  std::string lines;
  for (int i = depth; i >= outermost; --i) lines += ":srv BATCH -b" + std::to_string(i) + "\r\n";
  return lines;
}

// Stands outside all batches and is sent after the batched lines. It overtakes them when they are
// held and follows them when they have been released.
const std::string kBetween = ":between!u@h PRIVMSG #c :outside any batch\r\n";
// Twelve bytes of command and 480 of text. With "@batch=b ", ":m!u@h " and CR LF a line is 510
// bytes, so 2200 of them are 1122000 bytes, past the 1048576 of a mebibyte, while their number
// stays well below 10000.
const std::string kLongText = "PRIVMSG #c :" + std::string(480, 'x');

struct HoldRow {
  const char *name;
  std::string bytes;           // what the server sends
  bool then_closes;            // and then it goes away
  std::vector<std::string> order;  // the nick of each message handed on, in order
  // Holds the type of the batch and its parameters, without the reference: "netsplit a.example
  // b.example".
  std::string last_batch;      // irc_t::recv_batch of the last batched message
};
void PrintTo(const HoldRow &row, std::ostream *out) { *out << row.name; }

// Held rows expect "between" first. The rows that reach a bound expect it after the batched lines
// although no end was sent before it: the 10001st line and the mebibyte let everything go, and
// "late" then passes too with its batch still open. In the 1000 deep row the outermost batch is
// forgotten, so nothing is held, yet the lines still carry the text of their own batch.
const HoldRow kHoldRows[] = {
    {"netsplit_of_37_waits_for_its_end",
     ":srv BATCH +s netsplit a.example b.example\r\n" + numbered_quits("s", 37) + kBetween + ":srv BATCH -s\r\n",
     false, split_nicks({"between"}, 37), "netsplit a.example b.example"},
    {"netjoin_waits_for_its_end",
     ":srv BATCH +j netjoin a.example b.example\r\n" + batched("j", 37, "back", "JOIN #c") + kBetween +
         ":srv BATCH -j\r\n",
     false, nicks({"between"}, "back", 37), "netjoin a.example b.example"},
    {"nested_ten_deep_waits_for_the_outermost",
     nested_opens(10) + batched("b10", 2, "deep", "PRIVMSG #c :in") + nested_closes(10, 2) + kBetween +
         ":srv BATCH -b1\r\n",
     false, nicks({"between"}, "deep", 2), "other"},
    {"nested_1000_deep_forgets_the_outermost_and_loses_nothing",
     nested_opens(1000) + batched("b1000", 2, "deep", "PRIVMSG #c :in") + kBetween + nested_closes(1000), false,
     nicks({}, "deep", 2, {"between"}), "other"},
    {"never_ending_batch_is_released_at_disconnect",
     ":srv BATCH +n other\r\n" + batched("n", 3, "held", "PRIVMSG #c :in") + kBetween, true,
     nicks({"between"}, "held", 3), "other"},
    {"10000_lines_are_held", ":srv BATCH +b other\r\n" + batched("b", 10000, "m", "PRIVMSG #c :in") + kBetween +
                                 ":srv BATCH -b\r\n",
     false, nicks({"between"}, "m", 10000), "other"},
    {"the_10001st_line_releases_them_and_passes",
     ":srv BATCH +b other\r\n" + batched("b", 10001, "m", "PRIVMSG #c :in") + kBetween + batched("b", 1, "late", "PRIVMSG #c :in"),
     false, nicks({}, "m", 10001, {"between", "late"}), "other"},
    {"a_mebibyte_releases_them",
     ":srv BATCH +b other\r\n" + batched("b", 2200, "m", kLongText) + kBetween, false,
     nicks({}, "m", 2200, {"between"}), "other"},
};

class BatchHold : public TaggedReading, public ::testing::WithParamInterface<HoldRow> {};

TEST_P(BatchHold, HandsTheLinesOnWhenTheBatchEndsOrTheBoundIsReached) {
  const HoldRow &row = GetParam();
  // The big rows are more than a socket may take at once, so the sending needs its own thread
  // while this one reads. It uses row and session by reference and must be joined before the test
  // returns.
  std::thread server([&] {
    session.deliver(row.bytes);
    if (row.then_closes) session.close_peer();
  });
  std::vector<std::string> order;
  std::string last_batch;
  // Stops at the expected number of messages, because where the peer stays open another receive()
  // would have nothing to return.
  while (order.size() < row.order.size()) {
    const int kind = receive();
    // Leaves the loop rather than the test: a fatal assertion here would skip the join, and
    // destroying a thread that is still joinable ends the whole program.
    if (kind < 0) break;
    order.emplace_back(params[0]);
    // A serial of 0 means the message was in no batch. The text is copied out for batched messages
    // only, so a later "between" does not overwrite it.
    if (session_irc().recv_batch_serial != 0) last_batch = session_irc().recv_batch;
    if (order.back() == "between") {
      EXPECT_EQ(session_irc().recv_batch_serial, 0u);
      EXPECT_STREQ(session_irc().recv_batch, "");
    }
  }
  // Only a closed peer allows one read more, which also shows that nothing beyond the expected
  // messages was held.
  if (row.then_closes) {
    EXPECT_EQ(receive(), -1);
  }
  server.join();
  EXPECT_EQ(order, row.order);
  EXPECT_EQ(last_batch, row.last_batch);
}

INSTANTIATE_TEST_SUITE_P(Batches, BatchHold, ::testing::ValuesIn(kHoldRows), row_name<HoldRow>);

// --- Capabilities while connected --------------------------------------------------------------

TEST_F(TaggedReading, CapNewIsRequestedOnceAckEnablesAndDelWithdraws) {
  session.deliver(":srv CAP bob NEW :server-time draft/example\r\n" + kAfter);
  // Reading "after" is what drives the engine past the CAP line, so the request has been made
  // before sent() looks for it.
  expect_after();
  // Of the two names offered only the one the engine handles is asked for. The capability is not
  // on yet; that takes the ACK.
  EXPECT_EQ(session.sent(), "CAP REQ :server-time\r\n");
  session.deliver(":srv CAP bob ACK :server-time\r\n" + kAfter);
  expect_after();
  EXPECT_EQ(irc_get_capabilities(&session.irc()), static_cast<uint32_t>(IRC_CAP_SERVER_TIME));
  session.deliver(":srv CAP bob DEL :server-time\r\n" + kAfter);
  expect_after();
  EXPECT_EQ(irc_get_capabilities(&session.irc()), 0u);
}

TEST_F(TaggedReading, AStormOfNewAndDelSendsOneRequestPerAnswer) {
  std::string storm;
  // Four thousand lines with no answer to the first request among them. As long as that one is
  // open, no further NEW may cause another, so the traffic sent does not grow with the storm.
  for (int i = 0; i < 2000; ++i) storm += ":srv CAP bob NEW :batch\r\n:srv CAP bob DEL :batch\r\n";
  session.deliver(storm + kAfter);
  expect_after();
  EXPECT_EQ(session.sent(), "CAP REQ :batch\r\n");
  // The NAK settles the open request, so the NEW behind it may ask again. sent() gives just what
  // was written since its last call, which makes this one request and not two.
  session.deliver(":srv CAP bob NAK :batch\r\n:srv CAP bob NEW :batch\r\n" + kAfter);
  expect_after();
  EXPECT_EQ(session.sent(), "CAP REQ :batch\r\n");
  EXPECT_EQ(irc_get_capabilities(&session.irc()), 0u);
}

// --- Negotiation at registration ---------------------------------------------------------------

struct NegotiationRow {
  const char *name;
  // Pairs of the beginning of a client line and the lines the server answers it with.
  Script script;
  std::vector<std::string> sent;  // after CAP LS 302, NICK and USER
  // The IRC_CAP_ bits that must be on at the end. They follow the server's ACK, not what was
  // offered or requested.
  uint32_t enabled;
};
void PrintTo(const NegotiationRow &row, std::ostream *out) { *out << row.name; }

std::vector<std::string> long_offer() {
  // Each line has the "*" that announces another, and no last line ever comes. Without a bound on
  // the list the client would wait for the rest for good.
  std::vector<std::string> lines(101, ":srv CAP * LS * :multi-prefix");
  return lines;
}

// The request has the engine's own order and not the order of the offer, so adding a capability
// changes the expected text in several rows. sasl and sts are offered in the first row but not
// requested. A list in several parts gives one request after its last line. CAP END is sent after
// a NAK and after an offer with nothing to ask for, but not when the server answers 421 or
// welcomes at once.
const NegotiationRow kNegotiations[] = {
    {"requests_what_it_handles_of_the_offer",
     {{"USER", {":srv CAP * LS :away-notify echo-message server-time multi-prefix batch message-tags cap-notify "
                "extended-join sasl=PLAIN sts=duration=60"}},
      {"CAP REQ", {":srv CAP bob ACK :multi-prefix server-time message-tags batch cap-notify echo-message "
                   "away-notify extended-join"}},
      {"CAP END", {":srv 001 bob :Welcome"}}},
     {"CAP REQ :multi-prefix server-time message-tags batch cap-notify echo-message away-notify extended-join",
      "CAP END"},
     IRC_CAP_MULTI_PREFIX | IRC_CAP_SERVER_TIME | IRC_CAP_MESSAGE_TAGS | IRC_CAP_BATCH | IRC_CAP_CAP_NOTIFY |
         IRC_CAP_ECHO_MESSAGE | IRC_CAP_AWAY_NOTIFY | IRC_CAP_EXTENDED_JOIN},
    {"reads_a_list_of_many_lines_whole",
     {{"USER", {":srv CAP * LS * :multi-prefix", ":srv CAP * LS * :chghost", ":srv CAP * LS :server-time"}},
      {"CAP REQ", {":srv CAP bob ACK :multi-prefix server-time chghost"}},
      {"CAP END", {":srv 001 bob :Welcome"}}},
     {"CAP REQ :multi-prefix server-time chghost", "CAP END"},
     IRC_CAP_MULTI_PREFIX | IRC_CAP_SERVER_TIME | IRC_CAP_CHGHOST},
    {"refused_request_leaves_them_off",
     {{"USER", {":srv CAP * LS :server-time batch"}},
      {"CAP REQ", {":srv CAP bob NAK :server-time batch"}},
      {"CAP END", {":srv 001 bob :Welcome"}}},
     {"CAP REQ :server-time batch", "CAP END"},
     0},
    {"nothing_handled_offered_asks_for_nothing",
     {{"USER", {":srv CAP * LS :draft/example vendor.example/unknown"}}, {"CAP END", {":srv 001 bob :Welcome"}}},
     {"CAP END"},
     0},
    {"server_without_cap_answers_421", {{"USER", {":srv 421 bob CAP :Unknown command", ":srv 001 bob :Welcome"}}}, {}, 0},
    {"server_welcomes_before_answering", {{"USER", {":srv 001 bob :Welcome"}}}, {}, 0},
    {"list_past_the_bound_ends_the_negotiation",
     {{"USER", long_offer()}, {"CAP END", {":srv 001 bob :Welcome"}}},
     {"CAP END"},
     0},
};

class Negotiation : public ::testing::TestWithParam<NegotiationRow> {
 protected:
  void TearDown() override {
    // Runs after a failed ASSERT as well. irc starts out zeroed, so a null delimiter means there
    // is no session to disconnect.
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }
  // Still alive during TearDown(), since members are destroyed later, so the disconnect has a
  // server at the other end.
  ScriptedServer server;
  irc_t irc{};
};

TEST_P(Negotiation, EndsInARegistrationWithWhatTheServerAcknowledged) {
  // The script has to be in place before irc_connect(), which goes through the whole exchange
  // before it returns.
  server.add_script(GetParam().script);
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "bobuser", "Bob Smith", "bob", "", "", 0), 0);
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  std::vector<std::string> expected = {"CAP LS 302", "NICK bob", "USER bobuser 8 * :Bob Smith"};
  expected.insert(expected.end(), GetParam().sent.begin(), GetParam().sent.end());
  EXPECT_EQ(server.texts(1), expected) << server.dump();
  EXPECT_EQ(irc_get_capabilities(&irc), GetParam().enabled);
  EXPECT_GT(irc.registered_at, 0);
}

INSTANTIATE_TEST_SUITE_P(Registration, Negotiation, ::testing::ValuesIn(kNegotiations), row_name<NegotiationRow>);

// --- Strict transport security -----------------------------------------------------------------

struct StsRow {
  const char *name;
  const char *value;
  bool readable;
  // Nullopt means the key was not given. For the duration this matters, as 0 is a value of its
  // own.
  std::optional<int> port;
  std::optional<int64_t> duration;
};
void PrintTo(const StsRow &row, std::ostream *out) { *out << row.name; }

// One bad part refuses everything: "port=6697,,duration=1" has a good port and a good duration and
// is still unreadable because of the empty key between them. Unknown keys do no harm. Of two ports
// the later counts, 7000 and not 1.
const StsRow kStsRows[] = {
    {"port_and_duration", "port=6697,duration=300", true, 6697, 300},
    {"unknown_keys_skipped", "preload,duration=0,x=y", true, std::nullopt, 0},
    {"last_of_a_key_counts", "port=1,port=7000", true, 7000, std::nullopt},
    {"port_out_of_range", "port=70000", false, std::nullopt, std::nullopt},
    {"port_zero", "port=0", false, std::nullopt, std::nullopt},
    {"port_not_a_number", "port=66a", false, std::nullopt, std::nullopt},
    {"negative_duration", "duration=-5", false, std::nullopt, std::nullopt},
    {"duration_without_value", "duration", false, std::nullopt, std::nullopt},
    {"duration_past_the_bound", "duration=99999999999", false, std::nullopt, std::nullopt},
    {"empty_key", "port=6697,,duration=1", false, std::nullopt, std::nullopt},
};

class StsValueReading : public ::testing::TestWithParam<StsRow> {};

TEST_P(StsValueReading, GivesPortAndDurationOrRefusesTheWholeValue) {
  const std::optional<irc::StsValue> value = irc::parse_sts_value(GetParam().value);
  ASSERT_EQ(value.has_value(), GetParam().readable);
  // A refused value has nothing further to compare, and reading through the empty optional below
  // would be undefined.
  if (!value) return;
  EXPECT_EQ(value->port, GetParam().port);
  EXPECT_EQ(value->duration, GetParam().duration);
}

INSTANTIATE_TEST_SUITE_P(Values, StsValueReading, ::testing::ValuesIn(kStsRows), row_name<StsRow>);

// The plain link goes no further than the offer: no request, no CAP END, no login.
TEST(StsOffer, EndsAPlainRegistrationAtOnceWithThePortToComeBackTo) {
  ScriptedServer server;
  // The answer to CAP END is there on purpose: a client that wrongly went on would be welcomed and
  // connect, and the next assertions would show it.
  server.add_script({{"USER", {":srv CAP * LS :server-time sts=port=6697,duration=300"}},
                     {"CAP END", {":srv 001 bob :Welcome"}}});
  irc_t irc{};
  ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "bobuser", "Bob Smith", "bob", "", "", 0), 0);
  ASSERT_NE(irc_connect(&irc), 0);
  irc_sts_t sts{};
  // The offer has to outlive the failed connect, because the port is all the caller has for its
  // next attempt. It is read before irc_destroy().
  irc_get_sts(&irc, &sts);
  EXPECT_EQ(sts.upgrade_port, 6697);
  EXPECT_EQ(sts.has_duration, 0) << "a duration on a plain link is no policy";
  EXPECT_TRUE(server.wait_for_close(1));
  // The list ends with USER, so neither a CAP REQ nor a CAP END went out before the link was
  // closed.
  EXPECT_EQ(server.texts(1), (std::vector<std::string>{"CAP LS 302", "NICK bob", "USER bobuser 8 * :Bob Smith"}));
  irc_destroy(&irc);
}

}  // namespace
}  // namespace tarnwick::test

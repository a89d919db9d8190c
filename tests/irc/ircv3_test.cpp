// IRCv3 on the engine's side: tags unpacked as the message-tags rules say, server-time stamps
// read, tagged lines over a real socket (long, malformed, past the limits: each loses at most
// itself), the capabilities negotiated at registration against a scripted server, and the CAP
// and BATCH lines the engine answers itself while connected.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "irc/irc.h"
#include "irc/tags.h"
#include "pair_session.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

using namespace std::string_literals;

template <typename Row>
std::string row_name(const ::testing::TestParamInfo<Row> &info) {
  return info.param.name;
}

// --- Tags and stamps, without sockets ---------------------------------------------------------

struct TagRow {
  const char *name;
  std::string section;  // between '@' and the blank
  std::string packed;   // key NUL value NUL ...
};
void PrintTo(const TagRow &row, std::ostream *out) { *out << row.name; }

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
  EXPECT_EQ(std::string(out, size), GetParam().packed);
}

INSTANTIATE_TEST_SUITE_P(Tags, TagUnpacking, ::testing::ValuesIn(kTagRows), row_name<TagRow>);

TEST(TagUnpacking, LeavesOutWhatDoesNotFitAndFindsTheLastOfAKey) {
  char out[12];
  const std::size_t size = irc::unpack_tags("a=1;long=123456789;b=2;a=3", out, sizeof out);
  const std::string packed(out, size);
  EXPECT_EQ(packed, "a\0001\0b\0002\0a\0003\0"s);
  EXPECT_EQ(irc::find_tag(packed, "a"), "3");
  EXPECT_EQ(irc::find_tag(packed, "long"), std::nullopt);
}

struct StampRow {
  const char *name;
  const char *text;
  std::optional<std::int64_t> milliseconds;
};
void PrintTo(const StampRow &row, std::ostream *out) { *out << row.name; }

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
  int receive() { return irc_recv_message(&session.irc(), params, &count); }
  std::string tags() const {
    return std::string(session_irc().recv_tags, static_cast<std::size_t>(session_irc().recv_tags_size));
  }
  const irc_t &session_irc() const { return const_cast<PairSession &>(session).irc(); }
  // The next message is the PRIVMSG "after": whatever came before it cost nothing else.
  void expect_after() {
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_STREQ(params[4], "after");
    EXPECT_EQ(session_irc().recv_tags_size, 0);
  }
  PairSession session;
  char *params[6] = {};
  int count = 0;
};

const std::string kAfter = ":a!u@h PRIVMSG #c :after\r\n";

TEST_F(TaggedReading, TheMessageAfterItsTagsIsHandledAndTheTagsKept) {
  session.deliver("@time=2026-01-01T12:00:00.000Z;msgid=abc :a!u@h PRIVMSG #c :hello\r\n" + kAfter);
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(params[0], "a");
  EXPECT_STREQ(params[4], "hello");
  EXPECT_EQ(tags(), "time\0002026-01-01T12:00:00.000Z\0msgid\0abc\0"s);
  expect_after();
}

TEST_F(TaggedReading, TagsOf8191BytesBeforeA512ByteRestAreTaken) {
  const std::string rest = ":a!u@h PRIVMSG #c :" + std::string(510 - 19, 'r');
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

const DroppedRow kDroppedRows[] = {
    {"tag_section_of_8192_bytes", "@k=" + std::string(8192 - 4, 'v') + " :a!u@h PRIVMSG #c :lost"},
    {"tag_section_of_9000_bytes", "@k=" + std::string(9000 - 4, 'v') + " :a!u@h PRIVMSG #c :lost"},
    {"tag_section_of_60000_bytes", "@k=" + std::string(60000, 'v') + " :a!u@h PRIVMSG #c :lost"},
    {"rest_of_513_bytes", "@k=v :a!u@h PRIVMSG #c :" + std::string(511 - 19, 'r')},
    {"tags_without_command", "@k=v"},
    {"tags_and_blanks_only", "@k=v    "},
    {"tagmsg", "@+typing=active :a!u@h TAGMSG #c"},
};

class TaggedLineDropped : public TaggedReading, public ::testing::WithParamInterface<DroppedRow> {};

TEST_P(TaggedLineDropped, CostsThatLineOnlyWithTheBufferBounded) {
  session.deliver(GetParam().line + "\r\n" + kAfter);
  expect_after();
  EXPECT_LE(session_irc().buf.capacity, 262144) << "the buffer kept the dropped line";
}

INSTANTIATE_TEST_SUITE_P(Lines, TaggedLineDropped, ::testing::ValuesIn(kDroppedRows), row_name<DroppedRow>);

TEST_F(TaggedReading, AnUntaggedLineKeepsThe512ByteLimitWithoutALineBreak) {
  session.deliver(std::string(600, 'x'));
  EXPECT_EQ(receive(), -1);
}

TEST_F(TaggedReading, LinesInsideAReplayBatchAreMarkedUntilItEnds) {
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
  for (const char *text : {"plain", "closed"}) {
    ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
    EXPECT_STREQ(params[4], text);
    EXPECT_EQ(session_irc().recv_replayed, 0) << text;
  }
}

TEST_F(TaggedReading, BatchesThatNeverEndStayBounded) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i)
    bytes += "@batch=b" + std::to_string(i) + " :srv BATCH +b" + std::to_string(i + 1) + " chathistory\r\n";
  session.deliver(bytes + "@batch=b1000 :a!u@h PRIVMSG #c :deep\r\n" + kAfter);
  ASSERT_EQ(receive(), IRC_RECV_PRIVMSG);
  EXPECT_EQ(session_irc().recv_replayed, 1);
  expect_after();
}

// --- Capabilities while connected --------------------------------------------------------------

TEST_F(TaggedReading, CapNewIsRequestedOnceAckEnablesAndDelWithdraws) {
  session.deliver(":srv CAP bob NEW :server-time draft/example\r\n" + kAfter);
  expect_after();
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
  for (int i = 0; i < 2000; ++i) storm += ":srv CAP bob NEW :batch\r\n:srv CAP bob DEL :batch\r\n";
  session.deliver(storm + kAfter);
  expect_after();
  EXPECT_EQ(session.sent(), "CAP REQ :batch\r\n");
  session.deliver(":srv CAP bob NAK :batch\r\n:srv CAP bob NEW :batch\r\n" + kAfter);
  expect_after();
  EXPECT_EQ(session.sent(), "CAP REQ :batch\r\n");
  EXPECT_EQ(irc_get_capabilities(&session.irc()), 0u);
}

// --- Negotiation at registration ---------------------------------------------------------------

struct NegotiationRow {
  const char *name;
  Script script;
  std::vector<std::string> sent;  // after CAP LS 302, NICK and USER
  uint32_t enabled;
};
void PrintTo(const NegotiationRow &row, std::ostream *out) { *out << row.name; }

std::vector<std::string> long_offer() {
  std::vector<std::string> lines(101, ":srv CAP * LS * :multi-prefix");
  return lines;
}

const NegotiationRow kNegotiations[] = {
    {"requests_what_it_handles_of_the_offer",
     {{"USER", {":srv CAP * LS :away-notify echo-message server-time multi-prefix batch message-tags cap-notify "
                "extended-join sasl=PLAIN sts=port=6697"}},
      {"CAP REQ", {":srv CAP bob ACK :multi-prefix server-time message-tags batch cap-notify away-notify "
                   "extended-join"}},
      {"CAP END", {":srv 001 bob :Welcome"}}},
     {"CAP REQ :multi-prefix server-time message-tags batch cap-notify away-notify extended-join", "CAP END"},
     IRC_CAP_MULTI_PREFIX | IRC_CAP_SERVER_TIME | IRC_CAP_MESSAGE_TAGS | IRC_CAP_BATCH | IRC_CAP_CAP_NOTIFY |
         IRC_CAP_AWAY_NOTIFY | IRC_CAP_EXTENDED_JOIN},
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
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }
  ScriptedServer server;
  irc_t irc{};
};

TEST_P(Negotiation, EndsInARegistrationWithWhatTheServerAcknowledged) {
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

}  // namespace
}  // namespace tarnwick::test

// Incoming lines through the pure classifier: kind, entries, and the naming rules learned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "irc/irc.h"
#include "irc/parse.h"

namespace tarnwick::test {
namespace {

using irc::classify_line;
using irc::kLinePing;
using irc::kLineSkipped;

// Feeds single lines without CR LF to classify_line and checks the kind returned, the entries left
// in the parameter array and what the line changed in the irc_t record. The kCases rows run on a
// fresh record each, while the ClassifierRecord fixture keeps one record over several lines, so
// that what one line teaches shows in the next. The last test plays generated lines and checks
// bounds instead of exact results. Entries point into the line passed in, so it must be a writable
// buffer that lives as long as they are used.
struct Case {
  // Becomes part of the GoogleTest name, so it must be unique in the table and hold only letters,
  // digits and '_'.
  const char *name;
  std::string line;
  // The expected return value: an IRC_RECV_ code, kLineSkipped for a line that is passed over, or
  // -1 for one that fails.
  int kind;
  // Compared only when the returned kind is IRC_RECV_PRIVMSG or higher, so rows that are skipped
  // or fail leave it empty.
  std::vector<std::string> entries;
};

// Named rows read better in failure output than a byte dump.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

// Entries start with the parts of the sender, then the parameters. A missing part is dropped, not
// left empty, so later entries move down: ":alice!a JOIN #chan" gives alice, a, #chan, with the
// channel at index 2 instead of 3. That is why an extended join without a host loses its account:
// alice, a, #chan, acc would have the same count as nick, user, host, channel. A kick with a full
// sender and a reason fills all six slots.
const Case kCases[] = {
    {"privmsg_from_user", ":alice!a@host PRIVMSG #chan :hello world", IRC_RECV_PRIVMSG,
     {"alice", "a", "host", "#chan", "hello world"}},
    {"privmsg_text_without_colon_is_one_word", ":alice!a@host PRIVMSG bob hi", IRC_RECV_PRIVMSG,
     {"alice", "a", "host", "bob", "hi"}},
    {"ctcp_action", ":alice!a@host PRIVMSG #chan :\1ACTION waves\1", IRC_RECV_CTCP,
     {"alice", "a", "host", "#chan", "ACTION waves"}},
    {"ctcp_without_closing_byte_keeps_last_character", ":alice!a@host PRIVMSG #chan :\1VERSION",
     IRC_RECV_CTCP, {"alice", "a", "host", "#chan", "VERSION"}},
    {"ctcp_of_byte_1_alone_is_empty", ":alice!a@host PRIVMSG #chan :\1", IRC_RECV_CTCP,
     {"alice", "a", "host", "#chan", ""}},
    {"notice_from_user", ":alice!a@host NOTICE bob :psst", IRC_RECV_NOTICE,
     {"alice", "a", "host", "bob", "psst"}},
    {"notice_from_server", ":irc.example NOTICE * :Looking up your hostname", IRC_RECV_NOTICE,
     {"irc.example", "*", "Looking up your hostname"}},
    {"nick", ":carol!c@h NICK :caroline", IRC_RECV_NICK, {"carol", "c", "h", "caroline"}},
    {"join", ":alice!a@host JOIN :#chan", IRC_RECV_JOIN, {"alice", "a", "host", "#chan"}},
    {"join_prefix_without_host", ":alice!a JOIN #chan", IRC_RECV_JOIN, {"alice", "a", "#chan"}},
    {"extended_join_with_account", ":alice!a@host JOIN #chan alice_acc :Alice A", IRC_RECV_JOIN,
     {"alice", "a", "host", "#chan", "alice_acc"}},
    {"extended_join_without_account", ":alice!a@host JOIN #chan * :Alice A", IRC_RECV_JOIN,
     {"alice", "a", "host", "#chan", "*"}},
    {"extended_join_prefix_without_host", ":alice!a JOIN #chan acc :Alice", IRC_RECV_JOIN,
     {"alice", "a", "#chan"}},
    {"command_matched_by_its_beginning", ":alice!a@host JOINS #chan", IRC_RECV_JOIN,
     {"alice", "a", "host", "#chan"}},
    {"part_without_reason", ":alice!a@host PART #chan", IRC_RECV_PART, {"alice", "a", "host", "#chan"}},
    {"part_with_reason", ":alice!a@host PART #chan :see you", IRC_RECV_PART,
     {"alice", "a", "host", "#chan", "see you"}},
    {"quit_without_reason", ":alice!a@host QUIT", IRC_RECV_QUIT, {"alice", "a", "host"}},
    {"quit_with_reason", ":alice!a@host QUIT :Client exited", IRC_RECV_QUIT,
     {"alice", "a", "host", "Client exited"}},
    {"kick_with_reason", ":op!o@h KICK #chan carol :behave", IRC_RECV_KICK,
     {"op", "o", "h", "#chan", "carol", "behave"}},
    {"kick_without_reason", ":op!o@h KICK #chan carol", IRC_RECV_KICK, {"op", "o", "h", "#chan", "carol"}},
    {"welcome", ":srv 001 bob :Welcome", IRC_RECV_WELCOME, {"srv", "bob", "Welcome"}},
    {"nick_in_use", ":srv 433 * bob :Nickname is already in use", IRC_RECV_NICK_IN_USE,
     {"srv", "*", "bob", "Nickname is already in use"}},
    {"names_keep_only_the_channel", ":srv 353 bob = #chan :@alice +bob carol", IRC_RECV_NAMES,
     {"srv", "#chan", "@alice +bob carol"}},
    {"names_without_channel_skipped", ":srv 353 bob =", kLineSkipped, {}},
    {"names_end_keeps_only_the_channel", ":srv 366 bob #chan :End of /NAMES list.", IRC_RECV_NAMES_END,
     {"srv", "#chan"}},
    {"names_end_without_channel_skipped", ":srv 366 bob", kLineSkipped, {}},
    {"pong_keeps_the_token", ":srv PONG srv :tok 1", IRC_RECV_PONG, {"srv", "tok 1"}},
    {"pong_token_without_colon", ":srv PONG srv tok", IRC_RECV_PONG, {"srv", "tok"}},
    {"topic_is", ":srv 332 bob #chan :the topic", IRC_RECV_TOPIC_IS, {"srv", "bob", "#chan", "the topic"}},
    {"topic", ":alice!a@host TOPIC #chan :new topic", IRC_RECV_TOPIC,
     {"alice", "a", "host", "#chan", "new topic"}},
    {"channel_mode_from_user", ":op!o@h MODE #chan +o alice", IRC_RECV_CHANNEL_MODE,
     {"op", "o", "h", "#chan", "+o", "alice"}},
    {"channel_mode_arguments_as_one_text", ":op!o@h MODE #chan +ov alice :bob", IRC_RECV_CHANNEL_MODE,
     {"op", "o", "h", "#chan", "+ov", "alice :bob"}},
    {"channel_mode_from_server_without_arguments", ":srv MODE #chan +nt", IRC_RECV_CHANNEL_MODE,
     {"srv", "#chan", "+nt"}},
    {"user_mode", ":bob MODE bob :+i", IRC_RECV_USER_MODE, {"bob", "bob", "+i"}},
    {"other_numeric_keeps_the_rest", ":server 372 bob :- hello", IRC_RECV_OTHER, {"server", "bob :- hello"}},
    {"other_rest_loses_one_leading_colon", ":server FOO :bar baz", IRC_RECV_OTHER, {"server", "bar baz"}},
    {"known_command_without_parameters_skipped", ":server PONG", kLineSkipped, {}},
    {"privmsg_without_parameters_skipped", ":alice!a@h PRIVMSG", kLineSkipped, {}},
    {"line_without_prefix_skipped", "ERROR :Closing link", kLineSkipped, {}},
    {"notice_auth_without_prefix_skipped", "NOTICE AUTH :hello", kLineSkipped, {}},
    {"prefix_alone_fails", ":server", -1, {}},
    {"at_without_bang_stays_in_prefix", ":a@b PRIVMSG #c :x", IRC_RECV_PRIVMSG, {"a@b", "#c", "x"}},
};

// Copies the texts out of the line. The count must be one that classify_line has set, since a
// negative one gives an invalid range.
std::vector<std::string> entries_of(char **params, int count) {
  return std::vector<std::string>(params, params + count);
}

class IncomingTest : public ::testing::TestWithParam<Case> {};

TEST_P(IncomingTest, KindAndEntries) {
  const Case &c = GetParam();
  // Not zeroed here, so the classifier relies on irc_init for the fields it reads.
  irc_t irc;
  ASSERT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "bob", "", "", 0), 0);
  // The row is const and the classifier takes a writable char pointer, so it works on a copy.
  std::string line = c.line;
  char *params[6] = {};
  // No valid count, so a classifier that returns a message without setting it cannot pass as one
  // with no entries.
  int count = -7;
  char *ping = nullptr;
  const int kind = classify_line(&irc, line.data(), params, &count, &ping);
  EXPECT_EQ(kind, c.kind);
  if (kind >= IRC_RECV_PRIVMSG) {
    EXPECT_EQ(entries_of(params, count), c.entries);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, IncomingTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Holds one record for a whole test, so calls to classify() build on each other and their order
// matters. The array and the count keep the result of the latest call.
class ClassifierRecord : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "bob", "", "", 0), 0); }
  // Moves the text into line_ so that the entries in params stay valid after the return, until the
  // next call replaces it. The PING parameter is dropped; the test that needs it calls
  // classify_line itself.
  int classify(std::string line) {
    line_ = std::move(line);
    char *ping = nullptr;
    return classify_line(&irc, line_.data(), params, &count, &ping);
  }
  irc_t irc;
  char *params[6] = {};
  int count = 0;
  std::string line_;
};

TEST_F(ClassifierRecord, IsupportLearnsNamingRulesAndIsNotReturned) {
  EXPECT_EQ(irc.casemapping, IRC_CASEMAPPING_RFC1459);
  EXPECT_EQ(classify(":srv 005 bob CHANTYPES=#& PREFIX=(qov)~@+ NICKLEN=30 CASEMAPPING=ascii :are supported"),
            kLineSkipped);
  EXPECT_STREQ(irc.chantypes, "#&");
  EXPECT_EQ(irc.casemapping, IRC_CASEMAPPING_ASCII);
  EXPECT_STREQ(irc.prefix_modes, "qov");
  EXPECT_STREQ(irc.prefix_symbols, "~@+");
  EXPECT_EQ(irc.nicklen, 30);
  // MAXNICKLEN writes the same field as NICKLEN, and the later value wins even when it is smaller:
  // 30 becomes 9.
  EXPECT_EQ(classify(":srv 005 bob CHANNELLEN=50 MAXNICKLEN=9 :are supported"), kLineSkipped);
  EXPECT_EQ(irc.channellen, 50);
  EXPECT_EQ(irc.nicklen, 9);
}

// MODES is how many modes with an argument one MODE line may carry; a value that is no positive
// number leaves the count as it was.
TEST_F(ClassifierRecord, IsupportModesCountsModesPerLine) {
  // The count irc_init sets before any 005 line arrives.
  EXPECT_EQ(irc.modes, 3);
  EXPECT_EQ(classify(":srv 005 bob MODES=6 :are supported"), kLineSkipped);
  EXPECT_EQ(irc.modes, 6);
  EXPECT_EQ(classify(":srv 005 bob MODES= :are supported"), kLineSkipped);
  EXPECT_EQ(classify(":srv 005 bob MODES=x :are supported"), kLineSkipped);
  EXPECT_EQ(irc.modes, 6);
}

TEST_F(ClassifierRecord, IsupportUnbalancedPrefixChangesNothing) {
  // Two mode letters against one symbol. Letters and symbols pair up by position, so taking this
  // value would leave 'v' without a symbol; the starting pair "ov" and "@+" stays instead.
  EXPECT_EQ(classify(":srv 005 bob PREFIX=(ov)@ :are supported"), kLineSkipped);
  EXPECT_STREQ(irc.prefix_modes, "ov");
  EXPECT_STREQ(irc.prefix_symbols, "@+");
  // A value without parentheses and an empty one are passed over in the same way.
  EXPECT_EQ(classify(":srv 005 bob PREFIX=qov~@+ PREFIX= :are supported"), kLineSkipped);
  EXPECT_STREQ(irc.prefix_modes, "ov");
}

TEST_F(ClassifierRecord, IsupportNumbersWithoutDigitsAreZeroAndHugeOnesCapped) {
  // Unlike MODES, a length without digits is stored as 0 instead of leaving the old value. The
  // fourteen nines do not fit in 32 bits and end at INT32_MAX, 2147483647.
  classify(":srv 005 bob CHANNELLEN=x NICKLEN=99999999999999 :ok");
  EXPECT_EQ(irc.channellen, 0);
  EXPECT_EQ(irc.nicklen, INT32_MAX);
}

TEST_F(ClassifierRecord, IsupportCasemappingNamesHowNicksFold) {
  EXPECT_EQ(irc.casemapping, IRC_CASEMAPPING_RFC1459);
  // The order matters because the record carries over from word to word. The unknown word comes
  // after rfc7613, so finding ASCII there proves that the fallback is written and not merely left
  // from before.
  const std::pair<const char *, int> cases[] = {
      {"ascii", IRC_CASEMAPPING_ASCII},
      {"strict-rfc1459", IRC_CASEMAPPING_STRICT_RFC1459},
      {"rfc1459", IRC_CASEMAPPING_RFC1459},
      {"rfc7613", IRC_CASEMAPPING_RFC7613},
      {"unknown-word", IRC_CASEMAPPING_ASCII},
  };
  for (const auto &[word, mapping] : cases) {
    classify(std::string(":srv 005 bob CASEMAPPING=") + word + " :are supported");
    EXPECT_EQ(irc.casemapping, mapping) << word;
  }
}

TEST_F(ClassifierRecord, ChannelModeFollowsLearnedChantypes) {
  // Before the 005 line '&' does not start a channel name, so the target counts as a user. The
  // same line changes its kind once CHANTYPES=#& is learned.
  EXPECT_EQ(classify(":op!o@h MODE &local +m"), IRC_RECV_USER_MODE);
  classify(":srv 005 bob CHANTYPES=#& :are supported");
  EXPECT_EQ(classify(":op!o@h MODE &local +m"), IRC_RECV_CHANNEL_MODE);
}

TEST_F(ClassifierRecord, NickChangeFollowsOnlyAnExactMatchOfTheOwnNick) {
  // Under the starting RFC 1459 mapping "Bob" and "bob" are the same nick, yet the record stays as
  // it was because the comparison is by exact bytes.
  classify(":Bob!b@h NICK :robert");
  EXPECT_STREQ(irc.nick, "bob");
  classify(":alice!a@h NICK :robert");
  EXPECT_STREQ(irc.nick, "bob");
  // The own nick change updates the record and is still returned, so the caller sees it as well.
  EXPECT_EQ(classify(":bob!b@h NICK :robert"), IRC_RECV_NICK);
  EXPECT_STREQ(irc.nick, "robert");
}

TEST_F(ClassifierRecord, PingHandsBackItsParameterWithOrWithoutAPrefix) {
  struct Form {
    const char *line;
    const char *parameter;  // null: none
  };
  // The parameter is the whole rest of the line, with its colon and inner spaces, so an answer can
  // repeat it unchanged: "tok en" stays one text. A PING without a parameter is still a kLinePing,
  // with a null pointer that a caller must check for.
  for (const Form &form : {Form{"PING :abc", ":abc"}, Form{":srv PING :abc", ":abc"},
                           Form{":irc.example   PING tok en", "tok en"}, Form{"PING", nullptr},
                           Form{":srv PING", nullptr}}) {
    SCOPED_TRACE(form.line);
    std::string line = form.line;
    // Set anew for each form, so a pointer from an earlier line cannot hide one that was not set.
    char *ping = nullptr;
    EXPECT_EQ(classify_line(&irc, line.data(), params, &count, &ping), kLinePing);
    if (form.parameter == nullptr)
      EXPECT_EQ(ping, nullptr);
    else
      EXPECT_STREQ(ping, form.parameter);
  }
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

// Arbitrary lines built from the characters the grammar cares about: whatever the classifier
// returns, it stays inside six entries that all point into the line.
TEST(IncomingArbitraryLines, EntriesStayInsideTheArrayAndTheLine) {
  const char alphabet[] = ": !@#&\1PRIVMSGJOINKICKMODE00135343=()~+x";
  // A fixed seed gives the same lines on each run, so a failing round can be repeated.
  unsigned seed = 12345;
  // A linear congruential step that relies on unsigned wrap-around. The comma expression returns
  // bits 16 to 30, a number from 0 to 32767, because the low bits of such a generator repeat after
  // short periods.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int round = 0; round < 20000; ++round) {
    // A new record each round, so naming rules learned from one line do not affect the next.
    irc_t irc;
    ASSERT_EQ(irc_init(&irc, "h", "6667", "", "u", "r", "bob", "", "", 0), 0);
    char line[512];
    const std::size_t length = next() % 80;
    // Even rounds start with ':' so that half of the lines have a prefix. The index stops at
    // sizeof alphabet - 1 to leave out the NUL that ends the literal.
    line[0] = round % 2 == 0 ? ':' : alphabet[next() % (sizeof alphabet - 1)];
    for (std::size_t i = 1; i < length; ++i) line[i] = alphabet[next() % (sizeof alphabet - 1)];
    // For length 0 the NUL replaces the first character written above, which gives an empty line.
    line[length == 0 ? 0 : length] = '\0';
    char canary = 0;
    char *params[7] = {};
    params[6] = &canary;  // one slot past the six the caller promises: must never be written
    int count = 0;
    char *ping = nullptr;
    const int kind = irc::classify_line(&irc, line, params, &count, &ping);
    // Checked before lines without entries are left, so it also covers those that are skipped or
    // fail.
    ASSERT_EQ(params[6], &canary);
    if (kind < IRC_RECV_PRIVMSG) continue;
    ASSERT_LE(count, 6);
    for (int i = 0; i < count; ++i) {
      ASSERT_GE(params[i], line);
      // The bound is inclusive because an empty last entry points at the terminating NUL, which is
      // at line + length.
      ASSERT_LE(params[i], line + std::max<std::size_t>(length, 1));
    }
    ASSERT_LT(std::strlen(irc.chantypes), sizeof irc.chantypes);
  }
}

}  // namespace
}  // namespace tarnwick::test

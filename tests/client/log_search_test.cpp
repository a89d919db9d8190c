// The search over a profile's logs, written for each test into a temporary folder as the log
// writer would write them: which lines a query finds and in what order, files edited by hand or
// cut short, hits handed out a page at a time, and the byte scan beside a plain one.
#include "client/log_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Owns a fresh folder for the length of one test and deletes it with its contents at the end. Pass
// it by reference: a copy would delete the same folder when it goes.
class LogFolder {
 public:
  LogFolder() {
    // mkdtemp overwrites the six X in place, so it needs a writable buffer and not a literal.
    std::string pattern = (fs::temp_directory_path() / "log-search-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~LogFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

  // Appends bytes to folder/month.log.
  void append(const std::string& folder, const std::string& month, const std::string& bytes) const {
    fs::create_directories(path_ / folder);
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a search opens it. Binary mode keeps line ends and zero bytes as given.
    std::ofstream(path_ / folder / (month + ".log"), std::ios::app | std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

// A line at day and minute of month (UTC+01:00).
std::string line_at(const std::string& month, int day, int minute, const std::string& nick, const std::string& text,
                    LogKind kind = LogKind::Message) {
  const auto ymd = std::chrono::year(std::stoi(month.substr(0, 4))) / std::stoi(month.substr(5, 2)) / day;
  // The stamp holds UTC, so the hour is taken off here and comes back through the offset: minute 0
  // of day 10 is 23:00 UTC on day 9 but is written as 00:00 on day 10.
  const LogStamp stamp{sys_days(ymd) + minutes(minute) - hours(1), hours(1)};
  std::string out;
  log_append_line(out, {stamp, kind, nick, text});
  return out;
}

std::vector<LogHit> all_hits(const fs::path& folder, const std::string& query) {
  LogSearch search(folder, log_query_parse(query));
  std::vector<LogHit> hits;
  // next() appends to hits and returns whether more may follow. The last hits arrive together with
  // false, so the body has nothing to do.
  while (search.next(hits, 1000)) {
  }
  return hits;
}

std::vector<std::string> texts_of(const std::vector<LogHit>& hits) {
  std::vector<std::string> texts;
  for (const LogHit& hit : hits) texts.push_back(hit.line.text);
  return texts;
}

// Two months of a channel, a private conversation and the status log, their times interleaved.
void write_conversations(const LogFolder& logs) {
  logs.append("#tarnwick", "2026-11", line_at("2026-11", 10, 0, "alice", "hello from november") +
                                          line_at("2026-11", 20, 0, "bob", "HELLO late november"));
  // The lines of a file stand in order of time. The join has hello as its nick and an empty text,
  // so a search for the word must pass over it while from:HELLO must find it.
  logs.append("#tarnwick", "2026-12", line_at("2026-12", 1, 0, "alice", "hello world") +
                                          line_at("2026-12", 3, 0, "Bob", "Hello again, World") +
                                          line_at("2026-12", 5, 0, "carol", "Grüße aus KÖLN") +
                                          line_at("2026-12", 6, 0, "carol", "path a\\b here") +
                                          line_at("2026-12", 7, 0, "hello", "", LogKind::Join) +
                                          line_at("2026-12", 8, 0, "dave", "bye hello", LogKind::Part));
  logs.append("alice", "2026-12", line_at("2026-12", 2, 0, "alice", "private hello") +
                                      line_at("2026-12", 4, 0, "alice", "köln is cold"));
  // Half an hour after Bob's line on the same day, so the right order needs the time and not just
  // the date.
  logs.append("status", "2026-12", line_at("2026-12", 3, 30, "-", "server says hello"));
  logs.append("#other", "2026-12", line_at("2026-12", 9, 0, "eve", "nothing to see"));
}

struct QueryCase {
  const char* name;
  const char* query;
  std::vector<std::string> texts;  // newest first
};

// The lists are compared whole, so order, missing lines and surplus lines all count. In
// after_excludes_the_day days 4 to 7 remain: the hits of day 3 and the one of day 8 fall on the
// excluded days, and the join of day 7 has hello only as its nick. A filter whose date does not
// parse turns into a plain word, which no line here contains.
const QueryCase kQueryCases[] = {
    {"word_newest_first_across_conversations_never_in_a_nick",
     "hello",
     {"bye hello", "server says hello", "Hello again, World", "private hello", "hello world",
      "HELLO late november", "hello from november"}},
    {"case_ignored_in_the_query", "HeLLo WORLD", {"Hello again, World", "hello world"}},
    {"every_word_must_match", "hello world again", {"Hello again, World"}},
    {"unicode_folding", "köln", {"Grüße aus KÖLN", "köln is cold"}},
    {"unicode_folding_of_the_query", "GRÜSSE", {}},  // simple folding: ß is not ss
    {"unicode_upper_query", "GRÜẞE", {"Grüße aus KÖLN"}},
    {"backslash_in_the_text", "a\\b", {"path a\\b here"}},
    {"from_nick_case_ignored", "from:BOB hello", {"Hello again, World", "HELLO late november"}},
    {"in_conversation_folded", "in:#TARNWICK world", {"Hello again, World", "hello world"}},
    {"in_private", "in:Alice", {"köln is cold", "private hello"}},
    {"in_status", "in:.status", {"server says hello"}},
    {"before_excludes_the_day", "hello before:2026-12-01", {"HELLO late november", "hello from november"}},
    {"after_excludes_the_day", "hello after:2026-12-03 before:2026-12-08", {}},
    {"after_and_before", "hello after:2026-12-02 before:2026-12-09",
     {"bye hello", "server says hello", "Hello again, World"}},
    {"a_bad_date_is_a_word", "before:2026-13", {}},
    {"filters_only", "from:eve", {"nothing to see"}},
    {"filters_only_a_join_ends_with_its_nick", "from:HELLO", {""}},
    {"absent_word", "zebra", {}},
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, FindsTheLinesNewestFirst) {
  LogFolder logs;
  write_conversations(logs);
  EXPECT_EQ(texts_of(all_hits(logs.path(), GetParam().query)), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(Queries, QueryTest, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogSearchTest, HitNamesItsConversationFileAndLine) {
  LogFolder logs;
  write_conversations(logs);
  const std::vector<LogHit> hits = all_hits(logs.path(), "server");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(log_conversation_of_folder(hits[0].folder), ".status");
  EXPECT_EQ(hits[0].line.nick, "-");
  std::ifstream file(log_hit_file(logs.path(), hits[0]), std::ios::binary);
  // The offset counts bytes from the start of the file to the start of the line, hence the binary
  // mode above. getline drops the newline, which the parser does not expect.
  file.seekg(static_cast<std::streamoff>(hits[0].offset));
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(log_parse_line(line), hits[0].line);
}

// The way back from folder to conversation. The plain word status means .status, while %73tatus is
// the nick of that name, and an escape cut short stays as it is.
TEST(LogSearchTest, FolderNamesDecoded) {
  EXPECT_EQ(log_conversation_of_folder("#..%2F..%2Fx"), "#../../x");
  EXPECT_EQ(log_conversation_of_folder("%73tatus"), "status");
  EXPECT_EQ(log_conversation_of_folder("status"), ".status");
  EXPECT_EQ(log_conversation_of_folder("50%2"), "50%2");
}

// Hand edits and a writer killed mid-line: every well-formed line around them is still found.
TEST(LogSearchTest, HostileLinesLoseNoNeighbour) {
  LogFolder logs;
  const std::string huge(1 << 20, 'x');
  std::string bytes = line_at("2026-12", 1, 0, "a", "needle one");
  // Contains the word but does not parse as a log line, so it must not become a hit.
  bytes += "garbage needle without a stamp\n";
  bytes += line_at("2026-12", 1, 1, "a", "needle \xff\xfe broken utf-8");
  bytes += line_at("2026-12", 1, 2, "a", huge + " needle at the end of a megabyte");
  bytes += "\n\n";
  bytes += line_at("2026-12", 1, 3, "a", "needle crlf");
  // Puts the CR in front of the final newline. The text expected below has no CR, so it is dropped
  // on reading.
  bytes.insert(bytes.size() - 1, "\r");
  bytes += line_at("2026-12", 1, 4, "a", "needle cut short");
  // Takes off the newline, so the last line ends with the file, as after a write that was broken
  // off.
  bytes.pop_back();
  logs.append("#c", "2026-12", bytes);
  // The length is given because the bytes start with a zero: 1 + 1 + 6 + 1 = 9. The file holds the
  // word but no well-formed line.
  logs.append("#d", "2026-12", std::string("\x00\x01needle\x00", 9));
  const std::vector<std::string> texts = texts_of(all_hits(logs.path(), "NEEDLE"));
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "needle cut short");
  EXPECT_EQ(texts[1], "needle crlf");
  EXPECT_EQ(texts[2], huge + " needle at the end of a megabyte");
  EXPECT_EQ(texts[3], "needle \xff\xfe broken utf-8");
  EXPECT_EQ(texts[4], "needle one");
}

// Lines across the boundaries of the blocks the files are read in, in pages of seven.
TEST(LogSearchTest, PagesHandOutEveryLineOnce) {
  LogFolder logs;
  constexpr int kLines = 40000;  // some 3 MiB: several blocks
  std::string bytes;
  // One line a minute, 1440 to a day: the last, 39999, falls on day 28 at minute 1119, so all fit
  // into December and stand in rising order.
  for (int i = 0; i < kLines; ++i)
    bytes += line_at("2026-12", 1 + i / 1440, i % 1440, "n", "line " + std::to_string(i) + std::string(30, '.'));
  logs.append("#big", "2026-12", bytes);
  logs.append("#big", "2026-11", line_at("2026-11", 1, 0, "n", "line older"));
  LogSearch search(logs.path(), log_query_parse("LINE"));
  std::vector<LogHit> hits;
  int pages = 0;
  while (search.next(hits, 7)) ++pages;
  ASSERT_EQ(hits.size(), static_cast<std::size_t>(kLines + 1));
  // Of 40001 hits, 5714 pages of seven make 39998. The remaining three come with the call that
  // returns false, which the loop does not count, and 40000 / 7 is 5714 as well.
  EXPECT_EQ(pages, kLines / 7);
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(hits[i].line.text, "line " + std::to_string(kLines - 1 - i) + std::string(30, '.'));
  EXPECT_EQ(hits.back().line.text, "line older");
  // A search that has reached its end stays there: a further call returns false and adds nothing.
  std::vector<LogHit> more;
  EXPECT_FALSE(search.next(more, 7));
  EXPECT_TRUE(more.empty());
}

// A screen reads a month per turn: fewer hits than asked for, and more to come.
TEST(LogSearchTest, MonthsAtATime) {
  LogFolder logs;
  write_conversations(logs);
  LogSearch search(logs.path(), log_query_parse("hello"));
  std::vector<LogHit> hits;
  // The third argument limits the months read in this call. December gives five hits over three
  // conversations, and true says that November is still to come.
  EXPECT_TRUE(search.next(hits, 100, 1));
  EXPECT_EQ(hits.size(), 5u);
  // Adds the two November hits to the same vector, seven in all, and reports the end.
  EXPECT_FALSE(search.next(hits, 100, 1));
  EXPECT_EQ(texts_of(hits).back(), "hello from november");
  EXPECT_EQ(hits.size(), 7u);
}

TEST(LogSearchTest, MissingFolderFindsNothing) {
  LogSearch search("/nonexistent/tarnwick-logs", log_query_parse("x"));
  std::vector<LogHit> hits;
  EXPECT_FALSE(search.next(hits, 10));
  EXPECT_TRUE(hits.empty());
}

TEST(LogQueryTest, TermsSplitIntoWordsAndFilters) {
  // Blanks and tabs separate the terms. A filter name without a value, "from:", and an unknown
  // one, "w:x", are kept as words in the order they were typed.
  const LogQuery query = log_query_parse("  from:bob in:#x hello\tbefore:2026-01-02 after:2025-12-31 from: w:x ");
  EXPECT_EQ(query.words, (std::vector<std::string>{"hello", "from:", "w:x"}));
  EXPECT_EQ(query.from, "bob");
  EXPECT_EQ(query.in, "#x");
  EXPECT_EQ(query.before, "2026-01-02");
  EXPECT_EQ(query.after, "2025-12-31");
  EXPECT_TRUE(log_query_is_empty(log_query_parse(" \t ")));
  EXPECT_FALSE(log_query_is_empty(log_query_parse("in:#x")));
}

// The vector scan against a byte-at-a-time one, over short texts of few letters so that partial
// matches, both cases and every position near a block's edges occur often.
TEST(LogFindTest, AgreesWithAPlainScan) {
  // A fixed seed gives the same rounds on each run, so a failure can be repeated.
  std::mt19937 random(29);
  const std::string alphabet = "aAbB\n-";
  for (int round = 0; round < 20000; ++round) {
    // Lengths from 0 to 79, so the empty text and texts shorter than the needle occur too.
    std::string hay(random() % 80, ' ');
    for (char& c : hay) c = alphabet[random() % alphabet.size()];
    std::string needle(1 + random() % 5, ' ');
    // The needle is in lower case only; just the text is folded during the scan.
    for (char& c : needle) c = "ab-"[random() % 3];
    const char* expected = nullptr;
    // Written as a sum because the sizes are unsigned: a text of 2 less a needle of 5 would wrap
    // to a huge number.
    for (std::size_t at = 0; at + needle.size() <= hay.size() && !expected; ++at) {
      bool same = true;
      // Setting bit 0x20 turns A, 0x41, into a, 0x61. It is done for A to Z alone, so the newline
      // and the dash are compared as they are.
      for (std::size_t i = 0; i < needle.size(); ++i) same &= (hay[at + i] | (hay[at + i] >= 'A' && hay[at + i] <= 'Z' ? 0x20 : 0)) == needle[i];
      if (same) expected = hay.data() + at;
    }
    // Compares the pointers and not the characters behind them, so the scan must return the
    // leftmost match, or null when there is none.
    ASSERT_EQ(log_find_folded(hay.data(), hay.data() + hay.size(), needle), expected) << hay << " / " << needle;
  }
}

}  // namespace

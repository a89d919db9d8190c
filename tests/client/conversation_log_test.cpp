// Conversation logs on disk: the writer's files and folders and its failures (an unwritable
// folder, a full disk, links planted for the logs folder), and the model's events through the
// subscriber into the lines a reader gets back.
#include "client/conversation_log.h"
#include "client/log_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "model_script.h"
#include "scratch_mount.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
// Serves as both the uid and the gid that `lchown` gives the link below, so that the link's owner
// differs from root, who runs that half of the test.
constexpr uid_t kNobody = 65534;

// A file that can't be opened reads as an empty string and not as an error; the polling loop below
// counts on this while the file doesn't exist yet.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `lstat` looks at the path itself, so a link shows its own mode and not its target's. A missing
// path gives 0, which fails the comparisons with 0700 and 0600.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// What the writer reported, in order.
struct Reports {
  std::mutex mutex;
  std::vector<std::string> seen;
  // The callback keeps a pointer to this object, so the object must outlive each writer it is
  // handed to. The lock lets a report arrive on another thread while the test reads.
  LogWriter::Report report() {
    return [this](const std::string& problem) {
      std::lock_guard lock(mutex);
      seen.push_back(problem);
    };
  }
  // Hands out a copy made under the lock, so a test can look through it while the writer is still
  // alive and may report again.
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

// Writers are locals of the test bodies, so they finish, and make their last reports, before
// `reports_` and the temporary folder are destroyed. The logs folder isn't made here: a test
// either prepares it or leaves that to the writer.
class LogWriterTest : public testing::Test {
 protected:
  fs::path logs() const { return root_.path() / "logs"; }
  TempFolder root_;
  Reports reports_;
};

TEST_F(LogWriterTest, WritesPrivateFilesInPrivateFoldersAndEverythingBeforeItEnds) {
  {
    LogWriter writer(logs().string(), "work", reports_.report());
    writer.append("#c/2027-01.log", "one\n");
    writer.append("status/2027-01.log", "s\n");
    writer.flush();
    writer.append("#c/2027-01.log", "two\n");
    // No flush: the destructor writes what is left.
  }
  EXPECT_EQ(read_file(logs() / "work/#c/2027-01.log"), "one\ntwo\n");
  EXPECT_EQ(read_file(logs() / "work/status/2027-01.log"), "s\n");
  for (const fs::path& folder : {logs(), logs() / "work", logs() / "work/#c"})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(mode_of(logs() / "work/#c/2027-01.log"), 0600u);
  EXPECT_TRUE(reports_.taken().empty());
}

TEST_F(LogWriterTest, WritesWithinThePeriodWithoutBeingAsked) {
  LogWriter writer(logs().string(), "work", reports_.report());
  writer.append("#c/2027-01.log", "soon\n");
  // Four periods leave room for a slow machine; the loop stops as soon as the file has text, so a
  // normal run doesn't wait that long.
  const auto deadline = std::chrono::steady_clock::now() + 4 * kLogWritePeriod;
  while (read_file(logs() / "work/#c/2027-01.log").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read_file(logs() / "work/#c/2027-01.log"), "soon\n");
}

TEST_F(LogWriterTest, UnwritableFolderIsReportedOnceAndLoggingResumesWhenItCanBeWritten) {
  fs::create_directories(logs() / "work");
  LogWriter writer(logs().string(), "work", reports_.report());
  {
    // The folder is to be unwritable only within this block; the append after it relies on being
    // able to write again.
    ReadOnlyFolder read_only(logs() / "work");
    if (!read_only.ready()) GTEST_SKIP() << read_only.why_not();
    writer.append("#c/2027-01.log", "lost\n");
    writer.flush();
    // A second failure of the same kind, which must not add a second report.
    writer.append("#c/2027-01.log", "lost too\n");
    writer.flush();
  }
  ASSERT_EQ(reports_.taken().size(), 1u);
  EXPECT_NE(reports_.taken()[0].find("work/#c"), std::string::npos) << reports_.taken()[0];
  writer.append("#c/2027-01.log", "kept\n");
  writer.flush();
  EXPECT_EQ(read_file(logs() / "work/#c/2027-01.log"), "kept\n");
  // The first entry is compared with itself, so what this pins down is that exactly one more
  // report came, once writing worked again, and what it holds.
  EXPECT_EQ(reports_.taken(), (std::vector<std::string>{reports_.taken()[0], ""}));
}

TEST_F(LogWriterTest, FullDiskIsReportedAndTheLinesAfterItReadBackWhole) {
  fs::create_directories(logs());
  // Declared before the writer and so destroyed after it, which lets the writer finish while the
  // disk is still there. The mode is set after mounting so that it applies to the folder the
  // writer will see.
  ScratchMount disk(logs(), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  ::chmod(logs().c_str(), 0700);
  LogWriter writer(logs().string(), "work", reports_.report());
  const std::string line = std::string(999, 'x') + "\n";
  // Each line is 1000 bytes, so 100 of them make 100,000, more than the 65,536 of the disk: the
  // bound is enough to fill it. Flushing every line brings the failure out before the next check
  // of the reports.
  for (int i = 0; i < 100 && reports_.taken().empty(); ++i) {
    writer.append("#c/2027-01.log", line);
    writer.flush();
  }
  ASSERT_EQ(reports_.taken().size(), 1u) << "the disk never filled";
  EXPECT_NE(reports_.taken()[0].find("No space left"), std::string::npos) << reports_.taken()[0];
  // Room again: the writer goes on, and a line a full disk cut short is ended first.
  std::ofstream(logs() / "work/#c/2027-01.log", std::ios::trunc) << "x";
  // The file now holds "x" without a line end, like a line cut short. The writer has to end it
  // first, giving "x\nafter\n"; `substr(1)` then drops the "x".
  writer.append("#c/2027-01.log", "after\n");
  writer.flush();
  EXPECT_EQ(read_file(logs() / "work/#c/2027-01.log").substr(1), "\nafter\n");
  EXPECT_EQ(reports_.taken().back(), "");
}

// The first half follows a link owned by the user running the test; the second changes nothing but
// the link's owner and expects a refusal.
TEST_F(LogWriterTest, LinkedLogsFolderIsTakenOnlyWhenTheUserMadeIt) {
  fs::create_directories(root_.path() / "elsewhere");
  ::chmod((root_.path() / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(root_.path() / "elsewhere", logs());
  {
    LogWriter writer(logs().string(), "work", reports_.report());
    writer.append("#c/2027-01.log", "mine\n");
  }
  EXPECT_EQ(read_file(root_.path() / "elsewhere/work/#c/2027-01.log"), "mine\n");
  EXPECT_TRUE(reports_.taken().empty());

  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  // Clears what the first half wrote, so that finding the folder afterwards can only mean the
  // second writer went through the link.
  fs::remove_all(root_.path() / "elsewhere/work");
  // `lchown` changes the link itself; `chown` would change the folder it points to and leave the
  // link with its old owner.
  ASSERT_EQ(::lchown(logs().c_str(), kNobody, kNobody), 0);
  {
    LogWriter writer(logs().string(), "work", reports_.report());
    writer.append("#c/2027-01.log", "planted\n");
  }
  EXPECT_FALSE(fs::exists(root_.path() / "elsewhere/work")) << "nothing written through the link";
  ASSERT_EQ(reports_.taken().size(), 1u);
  EXPECT_NE(reports_.taken()[0].find("another user"), std::string::npos) << reports_.taken()[0];
}

// Here the link belongs to the user running the test, which was enough for the logs folder above,
// yet below that folder it is refused all the same and reported once.
TEST_F(LogWriterTest, ConversationFolderReplacedByALinkIsNotFollowed) {
  fs::create_directories(logs() / "work");
  fs::create_directories(root_.path() / "target");
  fs::create_directory_symlink(root_.path() / "target", logs() / "work/#c");
  {
    LogWriter writer(logs().string(), "work", reports_.report());
    writer.append("#c/2027-01.log", "x\n");
  }
  EXPECT_TRUE(fs::is_empty(root_.path() / "target"));
  EXPECT_EQ(reports_.taken().size(), 1u);
}

TEST_F(LogWriterTest, TwoProfilesLogAtOnceWithoutMixingLines) {
  constexpr int kLines = 20000;
  auto flood = [&](const std::string& profile) {
    // Each thread has its own writer, but both share the logs folder, which neither finds in place
    // at the start. No flush is called: the destructor finishes the 20,000 lines before the thread
    // ends.
    LogWriter writer(logs().string(), profile, {});
    for (int i = 0; i < kLines; ++i) writer.append("#c/2027-01.log", profile + " " + std::to_string(i) + "\n");
  };
  std::thread a(flood, "a"), b(flood, "b");
  a.join();
  b.join();
  for (const char* profile : {"a", "b"}) {
    std::istringstream in(read_file(logs() / profile / "#c/2027-01.log"));
    int expected = 0;
    // Line n must read exactly "a n" or "b n", so a lost, repeated, swapped or mixed line stops
    // the test where it occurs. The count after the loop catches lines missing at the end.
    for (std::string line; std::getline(in, line); ++expected)
      ASSERT_EQ(line, std::string(profile) + " " + std::to_string(expected));
    EXPECT_EQ(expected, kLines) << profile;
  }
}

// The model fed as the receive side feeds it, with the log attached to a temporary folder.
class ConversationLogTest : public ModelScript {
 protected:
  void SetUp() override {
    ModelScript::SetUp();
    // Set for all tests of this fixture; one that wants logging off clears it in its own body,
    // when the log is already attached.
    client_state().settings.logging = 1;
    log_ = std::make_unique<ConversationLog>(session_model(), QString::fromStdString(root_.path().string() + "/"),
                                             u"work.ini");
  }
  void TearDown() override {
    // The log was built on the session model, so it goes before the base class takes its own state
    // down.
    log_.reset();
    ModelScript::TearDown();
  }
  // Every line of every file of the profile, parsed, with the file's path below the profile.
  std::vector<std::pair<std::string, LogLine>> logged() {
    // Lines may still be waiting in the writer, so they are pushed to disk before the files are
    // read.
    log_->flush();
    std::vector<std::pair<std::string, LogLine>> lines;
    const fs::path profile = root_.path() / "work";
    // Iterating over a folder that doesn't exist would throw; no folder simply means no lines.
    if (!fs::exists(profile)) return lines;
    // Files come in no specified order, though lines of one file keep theirs; a test that compares
    // several files has to sort by path.
    for (const auto& entry : fs::recursive_directory_iterator(profile)) {
      if (!entry.is_regular_file()) continue;
      std::istringstream in(read_file(entry.path()));
      for (std::string line; std::getline(in, line);) {
        const std::optional<LogLine> parsed = log_parse_line(line);
        EXPECT_TRUE(parsed.has_value()) << line;
        if (parsed) lines.emplace_back(fs::relative(entry.path(), profile).string(), *parsed);
      }
    }
    return lines;
  }
  TempFolder root_;
  std::unique_ptr<ConversationLog> log_;
};

std::string month_file() {
  const LogStamp now = log_stamp_of(std::chrono::system_clock::now(), false);
  return log_month_file(now.year(), now.month());
}

TEST_F(ConversationLogTest, EachLoggedKindBecomesOneLineInItsConversationsFile) {
  const auto before = std::chrono::system_clock::now();
  std::string controls;
  // Cycles through the codes 1 to 31: i = 0 gives 1, i = 30 gives 31, i = 31 gives 1 again. Line
  // feed and carriage return are among them, so the text survives as one line only if the log
  // escapes it. NUL is left out.
  for (int i = 0; i < 512; ++i) controls += static_cast<char>(1 + i % 31);
  // Joined as "#C" but addressed as "#c" from here on; both spellings must end up in the one
  // folder "#c".
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#C"});
  dispatch(IRC_RECV_PRIVMSG, {"bob", "b", "bh", "#c", "hi \\ there"});
  dispatch(IRC_RECV_CTCP, {"bob", "b", "bh", "#c", "ACTION waves"});
  dispatch(IRC_RECV_NOTICE, {"bob", "b", "bh", "#c", "note"});
  dispatch(IRC_RECV_PRIVMSG, {"bob", "b", "bh", "#c", controls});
  dispatch(IRC_RECV_TOPIC, {"bob", "b", "bh", "#c", "new topic"});
  dispatch(IRC_RECV_CHANNEL_MODE, {"bob", "b", "bh", "#c", "+o", "me"});
  dispatch(IRC_RECV_KICK, {"bob", "b", "bh", "#c", "carl", "out"});
  dispatch(IRC_RECV_PART, {"bob", "b", "bh", "#c", "later"});
  dispatch(IRC_RECV_OTHER, {"srv", "me :- motd"});
  dispatch(IRC_RECV_OTHER, {"srv", "x", "y", "me :End of MOTD"});
  dispatch(IRC_RECV_PRIVMSG, {"eve", "e", "eh", "me", "psst"});
  // A channel name that would climb out of the profile's folder if used as a path. Its slashes are
  // expected as "%2F", which leaves a single folder name.
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#../../x"});
  dispatch(IRC_RECV_JOIN, {"eve", "e", "eh", "#../../x"});
  // One event, two lines: eve shares the channel above and also has a private talk, so the change
  // is logged in both. The quit that follows is expected in the channel only.
  dispatch(IRC_RECV_NICK, {"eve", "e", "eh", "eva"});
  dispatch(IRC_RECV_QUIT, {"eva", "e", "eh", "bye"});
  // The user's own line is handed straight to the log and not dispatched as a received event; the
  // nick "me" is filled in by the log.
  log_->log_own(u"#c", LogKind::Message, u"my line");
  const std::string month = month_file();
  using K = LogKind;
  const std::vector<std::tuple<std::string, K, std::string, std::string>> expected = {
      {"#c", K::Join, "me", ""},
      {"#c", K::Message, "bob", "hi \\ there"},
      {"#c", K::Action, "bob", "waves"},
      {"#c", K::Notice, "bob", "note"},
      {"#c", K::Message, "bob", controls},
      {"#c", K::Topic, "bob", "new topic"},
      {"#c", K::Mode, "bob", "+o me"},
      {"#c", K::Kick, "bob", "carl out"},
      {"#c", K::Part, "bob", "later"},
      {"#c", K::Message, "me", "my line"},
      {"status", K::Notice, "-", "srv me :- motd"},
      {"status", K::Notice, "-", "srv x y me :End of MOTD"},
      {"eve", K::Message, "eve", "psst"},
      // The private talk follows the nick: its line goes to the new name's file.
      {"eva", K::Nick, "eve", "eva"},
      {"#..%2F..%2Fx", K::Join, "me", ""},
      {"#..%2F..%2Fx", K::Join, "eve", ""},
      {"#..%2F..%2Fx", K::Nick, "eve", "eva"},
      {"#..%2F..%2Fx", K::Quit, "eva", "bye"},
  };
  std::vector<std::pair<std::string, LogLine>> lines = logged();
  // Groups the lines by file, since the folder walk has no fixed order. The sort must be stable to
  // keep the order of events within a file; `expected` gets the same treatment below.
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::tuple<std::string, K, std::string, std::string>> got;
  for (const auto& [file, line] : lines) {
    // Stamps are compared at millisecond precision: with `before` at 12.3456 s, a line stamped
    // 12.345 is still in time, so the start is rounded down first.
    EXPECT_GE(line.stamp.time, std::chrono::floor<std::chrono::milliseconds>(before));
    EXPECT_LE(line.stamp.time, std::chrono::system_clock::now());
    EXPECT_EQ(file.substr(file.find('/') + 1), month);
    got.emplace_back(file.substr(0, file.find('/')), line.kind, line.nick, line.text);
  }
  auto sorted = expected;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  EXPECT_EQ(got, sorted);
  // Nothing was made outside the profile's folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()), 1);
}

TEST_F(ConversationLogTest, NothingIsLoggedWhileLoggingIsOff) {
  // Switched off after the log was attached, so the setting has to be obeyed when events arrive
  // and not just at the start.
  client_state().settings.logging = 0;
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  dispatch(IRC_RECV_PRIVMSG, {"bob", "b", "bh", "#c", "hi"});
  EXPECT_TRUE(logged().empty());
  EXPECT_FALSE(fs::exists(root_.path() / "work"));
}

TEST_F(ConversationLogTest, StampsAreInTheZoneOfTheProfilesStamps) {
  client_state().settings.local_stamps = 1;
  // Copied into a string, because the pointer from `getenv` may no longer be valid once `setenv`
  // changes the variable.
  const std::string tz = std::getenv("TZ") ? std::getenv("TZ") : "";
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  // Changed between two events of one log: the first line must keep its local offset and the
  // second must be in UTC.
  client_state().settings.local_stamps = 0;
  dispatch(IRC_RECV_PRIVMSG, {"bob", "b", "bh", "#c", "utc"});
  if (tz.empty()) ::unsetenv("TZ"); else ::setenv("TZ", tz.c_str(), 1);
  ::tzset();
  // Read after the old zone is back, so the offsets checked must come from the lines themselves
  // and not from the zone now in force.
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 2u);
  // India is 5 hours 30 minutes ahead of UTC, or 330 minutes; an offset cut to whole hours would
  // fail here.
  EXPECT_EQ(lines[0].second.stamp.offset, std::chrono::minutes(330));
  EXPECT_EQ(lines[1].second.stamp.offset, std::chrono::seconds(0));
}

}  // namespace

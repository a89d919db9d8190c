// The real program's console options, run without a display: --help, --version, a refused
// option, and --search over logs written into a portable copy's logs folder.
#include "program_runner.h"

#include "client/log_format.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>

// Checks what the program prints and returns for console options by running it as a child process
// and comparing its exit status and both output streams with a table of cases. Each case gets a
// fresh program folder filled with the same small set of logs, then the child is spawned with a
// filtered environment and its streams sent to files in that folder. Those files are read only
// after the child has been reaped, so the text compared is complete.
extern char** environ;

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// An exit_code of -1 means that no normal exit was seen: the spawn failed or a signal ended the
// child. No case expects -1, so both fail the test.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the folder's program to its end with no display at all: an option that opened a window
// would fail.
Outcome run_program(const ProgramFolder& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // rfind with position 0 tests for a prefix only, so "MY_DISPLAY=:0" would stay.
    // QT_QPA_PLATFORM goes as well, because an inherited "offscreen" would let a window open
    // without a display.
    if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
        text.rfind("WAYLAND_DISPLAY=", 0) != 0)
      env.push_back(text);
  }
  env.push_back("XDG_RUNTIME_DIR=" + folder.runtime().string());
  std::vector<std::string> argv_text = {folder.program().string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  // These vectors point into argv_text and env, so neither may grow or change from here until the
  // spawn. Both arrays must end in a null pointer.
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  // With files instead of pipes, the child cannot block on a full pipe while the loop below merely
  // polls.
  const fs::path out = folder.path() / "stdout", err = folder.path() / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) return outcome;
  // A program that opens a window instead of answering is ended, and fails the test.
  int status = 0;
  // waitpid returns 0 while the child runs. 399 sleeps of 25 ms give it about 10 seconds; the last
  // pass kills it and waits without WNOHANG, so no zombie is left and status is set.
  for (int i = 0; i < 400 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    if (i == 399) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    } else {
      ::usleep(25000);
    }
  }
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = file_text(out);
  outcome.err = file_text(err);
  return outcome;
}

std::string line_at(unsigned month, int day, int hour, LogKind kind, const std::string& nick, const std::string& text) {
  // The zero offset is what makes the expected lines end their stamps in "+00:00", whatever the
  // time zone of the machine.
  const LogStamp stamp{sys_days(std::chrono::year(2026) / month / day) + hours(hour), hours(0)};
  std::string out;
  log_append_line(out, {stamp, kind, nick, text});
  return out;
}

// The logs of profile "work" (and a little of "other") as the writer leaves them.
void write_logs(const ProgramFolder& folder) {
  const fs::path work = folder.path() / "logs" / "work";
  const auto append = [](const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::app | std::ios::binary) << bytes;
  };
  // Two pieces must never show up as hits: the line that is no log line although it contains
  // "hello", and the last one, cut off inside its stamp without a line feed.
  append(work / "#tarnwick" / "2026-12.log",
         line_at(12, 1, 10, LogKind::Message, "alice", "hello world") +
             line_at(12, 3, 10, LogKind::Action, "bob", "waves hello") +
             line_at(12, 5, 10, LogKind::Part, "bob", "hello and bye") + "not a line of the log hello\n" +
             line_at(12, 6, 10, LogKind::Message, "eve", "hello \x01\x1b[31m\xff") + "2026-12-07T10:0");
  // An older month in capitals: finding it takes a search across files that ignores case.
  append(work / "alice" / "2026-11.log", line_at(11, 30, 10, LogKind::Message, "alice", "older HELLO"));
  append(work / "status" / "2026-12.log", line_at(12, 4, 10, LogKind::Notice, "-", "hello from the server"));
  // This would be the newest hit, so a search that strayed into another profile would show it
  // first.
  append(folder.path() / "logs" / "other" / "#tarnwick" / "2026-12.log",
         line_at(12, 9, 10, LogKind::Message, "zed", "hello elsewhere"));
  folder.write("work.ini", "[server]\nhost=127.0.0.1\n");
}

// The name also becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the program folder's path
  int exit_code;
  std::string out;           // exactly, or "" for nothing
  const char* err_contains;  // or null for nothing on stderr
};

const std::string kUsageStart = "Usage: tarnwick [PROFILE.ini]\n";

// Exit codes: 0 for an answer, 1 for a search without hits, 2 for wrong usage. In the filter case,
// alice has lines on 30 November and 1 December; "after:2026-11-30" excludes the day it names, so
// only the December line remains.
const OptionCase kCases[] = {
    {"search_newest_first",
     {"--search", "work.ini", "hello"},
     0,
     // Controls as their marks; bytes that are not UTF-8 read as Windows-1252, as the console has them.
     "2026-12-06T10:00:00.000+00:00 #tarnwick <eve> hello \xe2\x90\x81\xe2\x90\x9b[31m\xc3\xbf\n"
     "2026-12-05T10:00:00.000+00:00 #tarnwick <bob> part hello and bye\n"
     "2026-12-04T10:00:00.000+00:00 .status --- hello from the server\n"
     "2026-12-03T10:00:00.000+00:00 #tarnwick * bob waves hello\n"
     "2026-12-01T10:00:00.000+00:00 #tarnwick <alice> hello world\n"
     "2026-11-30T10:00:00.000+00:00 alice <alice> older HELLO\n",
     nullptr},
    {"search_filters_and_a_path",
     {"--search", "@/work.ini", "HELLO", "from:Alice", "after:2026-11-30"},
     0,
     "2026-12-01T10:00:00.000+00:00 #tarnwick <alice> hello world\n",
     nullptr},
    {"search_nothing_found", {"--search", "work.ini", "zebra"}, 1, "", nullptr},
    {"search_profile_without_logs", {"--search", "none.ini", "hello"}, 1, "", nullptr},
    {"search_without_words", {"--search", "work.ini"}, 2, "", "Usage: tarnwick"},
    {"search_without_profile", {"--search"}, 2, "", "Usage: tarnwick"},
    {"help", {"--help"}, 0, "", nullptr},
    {"version", {"--version"}, 0, "Tarnwick 0.1\n", nullptr},
    {"unknown_option", {"--searhc", "work.ini", "x"}, 2, "", "unknown option --searhc"},
};

class OptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, AnswersOnTheConsole) {
  const OptionCase& c = GetParam();
  ProgramFolder folder;
  write_logs(folder);
  std::vector<std::string> arguments = c.arguments;
  // "@/work.ini" becomes the folder's path followed by "/work.ini". The folder exists only at run
  // time, so the table cannot hold the path itself.
  for (std::string& a : arguments)
    if (a.rfind('@', 0) == 0) a = folder.path().string() + a.substr(1);
  const Outcome outcome = run_program(folder, arguments);
  EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.err;
  // The help case leaves its out field empty, so only the start of the text and the mention of
  // --search are checked; the rest of the help can change freely.
  if (std::string(c.name) == "help") {
    EXPECT_EQ(outcome.out.rfind(kUsageStart, 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("--search PROFILE.ini WORDS"), std::string::npos);
  } else {
    EXPECT_EQ(outcome.out, c.out);
  }
  if (c.err_contains == nullptr) EXPECT_EQ(outcome.err, "");
  else EXPECT_NE(outcome.err.find(c.err_contains), std::string::npos) << outcome.err;
  // An option answers and leaves; it never takes a window's single-instance lock.
  EXPECT_TRUE(fs::is_empty(folder.runtime()));
}

INSTANTIATE_TEST_SUITE_P(Options, OptionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::test

// The real program started as a user starts it: titles, one window per title, termination
// signals.
#include "program_runner.h"
#include "scripted_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;

// The lock file that start-up takes for a title and user (spaces are encoded in its name).
fs::path lock_of(const ProgramFolder& folder, const std::string& title) {
  std::string encoded;
  for (char c : title) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
  return folder.runtime() / ("tarnwick-" + std::to_string(::geteuid()) + "-" + encoded + ".lock");
}

bool has_title(const WindowDump& dump, const std::string& title) {
  return dump.value("title") == title;
}

struct TitleCase {
  const char* description;
  std::vector<std::string> arguments;
  const char* profile_file;  // written into the program folder, or null
  const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.description; }

const TitleCase kTitleCases[] = {
    {"NoArgumentIsTheProfileManager", {}, nullptr, "Tarnwick Profile Manager"},
    {"ProfileFile", {"work.ini"}, "work.ini", "Tarnwick work"},
    {"FirstIniEndsTheName", {"work.ini.ini"}, "work.ini.ini", "Tarnwick work"},
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, WindowOpensWithTheTitle) {
  const TitleCase& c = GetParam();
  ProgramFolder folder;
  if (c.profile_file != nullptr) folder.write(c.profile_file, profile_text("1"));
  RunningProgram program(folder, c.arguments);
  const auto dump = program.wait_dump([&](const WindowDump& d) { return d.value("title").has_value(); });
  ASSERT_TRUE(dump.has_value()) << "no window appeared";
  EXPECT_EQ(dump->value("title"), c.title) << dump->text;
  EXPECT_TRUE(fs::exists(lock_of(folder, c.title)));
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return std::string(info.param.description); });

// A path names the profile by its last part; the window that follows is the client's business,
// the title is start-up's, and its lock shows it.
TEST(ProgramTest, PathEndingInAProfileIsTitledByTheProfile) {
  ProgramFolder folder;
  RunningProgram program(folder, {(folder.path() / "work.ini").string()});
  bool locked = false;
  for (int i = 0; i < 200 && !locked; ++i) {
    locked = fs::exists(lock_of(folder, "Tarnwick work"));
    if (!locked) std::this_thread::sleep_for(25ms);
  }
  EXPECT_TRUE(locked);
}

struct RefusedCase {
  const char* description;
  std::string argument;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.description; }

const RefusedCase kRefusedCases[] = {
    {"NotAProfile", "work.txt"},
    {"IniOnlyInAFolderName", "dir.ini/work"},
    {"IniInFolderBeforeTheProfile", "dir.ini/work.ini"},
};

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, ExitsAtOnceWithCodeZeroAndOpensNothing) {
  ProgramFolder folder;
  RunningProgram program(folder, {GetParam().argument});
  EXPECT_EQ(program.wait_exit(5s), 0);
  EXPECT_FALSE(program.dump().has_value()) << "a window was opened";
  EXPECT_TRUE(fs::is_empty(folder.runtime())) << "a lock was taken";
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST(ProgramTest, SecondCopyOfAProfileExitsWhileAnotherProfileRuns) {
  ProgramFolder folder;
  folder.write("work.ini", profile_text("1"));
  folder.write("home.ini", profile_text("1"));
  RunningProgram work(folder, {"work.ini"});
  ASSERT_TRUE(work.wait_dump([](const WindowDump& d) { return has_title(d, "Tarnwick work"); }));

  RunningProgram second(folder, {"work.ini"});
  EXPECT_EQ(second.wait_exit(5s), 0);
  EXPECT_FALSE(second.dump().has_value());

  RunningProgram home(folder, {"home.ini"});
  const auto dump = home.wait_dump([](const WindowDump& d) { return has_title(d, "Tarnwick home"); });
  ASSERT_TRUE(dump && has_title(*dump, "Tarnwick home"));
  EXPECT_TRUE(work.running());

  home.signal(SIGTERM);
  work.signal(SIGTERM);
  EXPECT_EQ(home.wait_exit(), 0);
  EXPECT_EQ(work.wait_exit(), 0);
}

// A lock that cannot be made is no reason to refuse: the program runs (and says so on stderr).
TEST(ProgramTest, RunsWhenItsLockFolderDoesNotExist) {
  ProgramFolder folder;
  fs::remove_all(folder.runtime());
  RunningProgram program(folder, {});
  const auto dump = program.wait_dump([](const WindowDump& d) { return d.value("title").has_value(); });
  ASSERT_TRUE(dump.has_value()) << "no window appeared";
  EXPECT_EQ(dump->value("title"), "Tarnwick Profile Manager");
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0);
}

TEST(ProgramTest, SecondProfileManagerExits) {
  ProgramFolder folder;
  RunningProgram first(folder, {});
  ASSERT_TRUE(first.wait_dump([](const WindowDump& d) { return d.value("title").has_value(); }));
  RunningProgram second(folder, {});
  EXPECT_EQ(second.wait_exit(5s), 0);
  first.signal(SIGINT);
  EXPECT_EQ(first.wait_exit(), 0);
}

// A profile saved with a UTF-8 byte order mark: its first section is the server it names (a
// later [server] stretch would never be read), so the client connects there with its password.
TEST(ProgramTest, ProfileWithAByteOrderMarkConnectsToItsOwnServer) {
  ScriptedServer server;
  server.add_script(welcome_script("me"));
  ProgramFolder folder;
  folder.write("work.ini", "\xEF\xBB\xBF[server]\nhost=127.0.0.1\nport=" + server.port_text() +
                               "\npass=secret\n" +
                               profile_text("1", {{"connection/connect_on_startup", "1"}}));
  RunningProgram program(folder, {"work.ini"});
  EXPECT_TRUE(server.wait_for_line("PASS secret")) << server.dump();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0);
}

// The first line of the process's memory maps that names a file containing text, or "".
std::string mapping_of(pid_t pid, const std::string& text) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(text) != std::string::npos) return line;
  return {};
}

// The program started with a profile that connects at once to a server that welcomes it.
struct ConnectingProgram {
  ConnectingProgram() {
    server.add_script(welcome_script("me"));
    folder.write("work.ini", profile_text(server.port_text(), {{"connection/connect_on_startup", "1"}}));
    program.emplace(folder, std::vector<std::string>{"work.ini"});
  }
  // Whether the window came to show the session as connected.
  bool connected() {
    const auto dump = program->wait_dump([](const WindowDump& d) { return d.value("connected") == "1"; });
    return dump && dump->value("connected") == "1";
  }
  ScriptedServer server;
  ProgramFolder folder;
  std::optional<RunningProgram> program;  // started once its profile is written
};

// What a session that speaks plain IRC and plays no sound never uses: each costs resident memory
// only by being mapped, so none may be loaded before it is needed.
TEST(ProgramTest, PlainSessionMapsNoLibraryItDoesNotUse) {
  ConnectingProgram session;
  ASSERT_TRUE(session.connected()) << session.server.dump();
  const pid_t pid = session.program->pid();
  ASSERT_NE(mapping_of(pid, "libQt6Widgets.so"), "");  // the maps can be read
  for (const char* unused : {"libssl.so", "libcrypto.so", "libcanberra.so", "libQt6Svg.so",
                             "/plugins/imageformats/", "/plugins/iconengines/"})
    EXPECT_EQ(mapping_of(pid, unused), "") << unused;
  session.program->signal(SIGTERM);
  EXPECT_EQ(session.program->wait_exit(), 0);
}

struct SignalCase {
  const char* description;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.description; }

const SignalCase kSignalCases[] = {{"Sigterm", SIGTERM}, {"Sigint", SIGINT}};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, WhileConnectedSaysGoodbyeAndExitsZero) {
  ConnectingProgram session;
  ASSERT_TRUE(session.connected()) << session.server.dump();

  session.program->signal(GetParam().signal);

  EXPECT_TRUE(session.server.wait_for_line("QUIT :gone fishing")) << session.server.dump();
  EXPECT_TRUE(session.server.wait_for_close(1));
  EXPECT_EQ(session.program->wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.description); });

class StartUpSignalTest : public SignalTest {};

// "Config file is invalid." holds the start-up until it is answered; a signal meanwhile ends the
// program as cleanly as at any other time, not by the signal's default action.
TEST_P(StartUpSignalTest, DuringTheStartUpMessageBoxExitsZero) {
  ProgramFolder folder;
  // No host: the profile cannot be used.
  folder.write("work.ini", profile_text("6667", {{"server/host", ""}}));
  RunningProgram program(folder, {"work.ini"});
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(program.running()) << "the box did not hold the start-up";
  program.signal(GetParam().signal);
  EXPECT_EQ(program.wait_exit(2s), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StartUpSignalTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.description); });

}  // namespace
}  // namespace tarnwick::test

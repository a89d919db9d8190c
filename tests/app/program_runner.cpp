/*
 * Starts the built program as a child process in a scratch folder and reads its window back from a
 * text dump, one row of tab-separated fields per line. The launch settings become an environment
 * block and an argument vector for posix_spawn, with the dump's path passed in
 * TARNWICK_WINDOW_DUMP. Waiting is done by polling: wait_dump rereads the file until a condition
 * holds, and wait_exit asks waitpid until the child has ended. The lookups on a dump work on its
 * rows alone, so a dump already taken does not change while the program runs on.
 */
#include "program_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace tarnwick::test {

namespace fs = std::filesystem;

namespace {

// Empty fields between separators are kept, but one after the last separator is not: "a\t\tb"
// gives three parts, "a\t" only one. An empty line gives an empty row, so lookups must check a
// row's size before its fields.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// The '=' stays in the name. For an entry without one, npos + 1 wraps to 0 and the name is empty.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

// The program's environment: ours, with the platform, the lock folder, the dump file and the
// launch's own entries set.
std::vector<std::string> program_environment(const ProgramLaunch& launch, const fs::path& dump,
                                             const std::string& platform) {
  std::vector<std::string> set = {"QT_QPA_PLATFORM=" + platform,
                                  "XDG_RUNTIME_DIR=" + (launch.work_folder / "run").string(),
                                  "TARNWICK_WINDOW_DUMP=" + dump.string()};
  set.insert(set.end(), launch.environment.begin(), launch.environment.end());
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // An inherited grab setting is dropped even when the launch sets none, so the tester's own
    // shell cannot change the run.
    bool replaced = text.rfind("TARNWICK_WINDOW_GRAB=", 0) == 0;
    // An inherited value left in would stand ahead of the new one, and getenv commonly returns the
    // first match.
    for (const std::string& own : set) replaced |= name_of(text) == name_of(own);
    if (!replaced) env.push_back(text);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

}  // namespace

ProgramFolder::ProgramFolder() {
  // Beside the built program, so that it can be hard-linked instead of copied.
  const fs::path built = TARNWICK_PROGRAM;
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and the string holds the
  // real folder name afterwards.
  std::string pattern = (built.parent_path() / "app-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::error_code error;
  // The error_code form keeps a refused link from throwing, so the copy gets its turn; if the copy
  // fails too, that does throw.
  fs::create_hard_link(built, program(), error);
  if (error) fs::copy_file(built, program());
  fs::create_directory(runtime());
  // create_directory leaves the mode to the umask; this sets exactly 0700, the mode the XDG
  // specification asks of a runtime directory.
  fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
}

// File system errors are swallowed, since an exception must not leave a destructor.
ProgramFolder::~ProgramFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ProgramFolder::write(const std::string& name, const std::string& text) const {
  std::ofstream(path_ / name, std::ios::binary) << text;
}

// The first row with the key wins. A line that ends right after its key has no second field and
// counts as absent.
std::optional<std::string> WindowDump::value(const std::string& key) const {
  for (const auto& row : rows)
    if (row.size() >= 2 && row[0] == key) return row[1];
  return std::nullopt;
}

std::vector<std::string> WindowDump::tab_names() const {
  std::vector<std::string> names;
  for (const auto& row : rows)
    if (row.size() >= 4 && row[0] == "tab") names.push_back(row[3]);
  return names;
}

namespace {

// Joins on the tab's index, compared as text: with tab index "2" for "#c", a row "line", "2",
// "hello" yields "hello". If two tabs share a name, the last one is used.
std::vector<std::string> rows_of_tab(const WindowDump& dump, const std::string& name,
                                     const std::string& key) {
  std::string index;
  for (const auto& row : dump.rows)
    if (row.size() >= 4 && row[0] == "tab" && row[3] == name) index = row[1];
  std::vector<std::string> found;
  // An unknown tab thus looks the same to the caller as a tab without such rows.
  if (index.empty()) return found;
  for (const auto& row : dump.rows)
    if (row.size() >= 3 && row[0] == key && row[1] == index) found.push_back(row[2]);
  return found;
}

}  // namespace

std::vector<std::string> WindowDump::lines_of(const std::string& name) const {
  return rows_of_tab(*this, name, "line");
}

std::vector<std::string> WindowDump::nicks_of(const std::string& name) const {
  return rows_of_tab(*this, name, "nick");
}

std::optional<std::array<int, 4>> WindowDump::rect(const std::string& key) const {
  for (const auto& row : rows) {
    // A "-" in place of the first number means there is no rectangle; stoi would throw on it.
    if (row.size() >= 5 && row[0] == key && row[1] != "-")
      return std::array<int, 4>{std::stoi(row[1]), std::stoi(row[2]), std::stoi(row[3]),
                                std::stoi(row[4])};
  }
  return std::nullopt;
}

// The area is relative to the window, so the window's origin is added. A window at 100,50 and an
// area 10,20 of size 200 by 30 give 100+10+100 = 210 and 50+20+15 = 85.
std::optional<std::array<int, 2>> WindowDump::centre_on_screen(const std::string& key) const {
  const auto window = rect("window");
  const auto area = rect(key);
  if (!window || !area) return std::nullopt;
  return std::array<int, 2>{(*window)[0] + (*area)[0] + (*area)[2] / 2,
                            (*window)[1] + (*area)[1] + (*area)[3] / 2};
}

// A "tabrect" row carries the tab index before its rectangle, which shifts the numbers to fields 2
// to 5, so rect() cannot read it.
std::optional<std::array<int, 2>> WindowDump::tab_centre_on_screen(const std::string& name) const {
  const auto window = rect("window");
  if (!window) return std::nullopt;
  std::string index;
  for (const auto& row : rows)
    if (row.size() >= 4 && row[0] == "tab" && row[3] == name) index = row[1];
  for (const auto& row : rows)
    if (!index.empty() && row.size() >= 6 && row[0] == "tabrect" && row[1] == index)
      return std::array<int, 2>{(*window)[0] + std::stoi(row[2]) + std::stoi(row[4]) / 2,
                                (*window)[1] + std::stoi(row[3]) + std::stoi(row[5]) / 2};
  return std::nullopt;
}

RunningProgram::RunningProgram(const ProgramFolder& folder, std::vector<std::string> arguments,
                               const std::string& platform)
    : RunningProgram(ProgramLaunch{folder.program(), std::move(arguments), {}, {}, folder.path()},
                     platform) {}

RunningProgram::RunningProgram(const ProgramLaunch& launch, const std::string& platform) {
  // Shared by all launches of the test process, so several programs in one folder each get their
  // own dump file.
  static int counter = 0;
  dump_path_ = launch.work_folder / ("dump-" + std::to_string(++counter) + ".txt");
  std::vector<std::string> env = program_environment(launch, dump_path_, platform);
  // With a wrapper, its first word is what gets started and the program becomes one of its
  // arguments. It must be a path, as posix_spawn does not search PATH.
  std::vector<std::string> command = launch.wrapper;
  command.push_back(launch.program.string());
  command.insert(command.end(), launch.arguments.begin(), launch.arguments.end());
  const std::string program = command.front();
  std::vector<char*> argv;
  // These pointers reach into the strings of command and env, so neither vector may change until
  // posix_spawn has returned.
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start " + program);
}

RunningProgram::~RunningProgram() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child so that no zombie is left behind.
    wait_exit(5s);
  }
}

// Gives the exit status, or the negated signal number for a killed child (SIGKILL gives -9), or
// nothing on timeout. The result is kept, because waitpid can reap a child only once. The child is
// asked before the clock, so a zero timeout still checks once.
std::optional<int> RunningProgram::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exit_code_) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(20ms);
  }
  return exit_code_;
}

// Also reaps a child that has ended, storing its exit code for a later wait_exit.
bool RunningProgram::running() {
  if (exit_code_) return false;
  return !wait_exit(0ms).has_value();
}

void RunningProgram::signal(int number) {
  // Once a child is reaped its number may go to another process, so a signal is sent only while
  // the child is still unreaped.
  if (running()) ::kill(pid_, number);
}

// No file yet gives nothing; an empty file gives a dump without rows.
std::optional<WindowDump> RunningProgram::dump() const {
  std::ifstream in(dump_path_, std::ios::binary);
  if (!in) return std::nullopt;
  WindowDump dump;
  dump.text.assign(std::istreambuf_iterator<char>(in), {});
  for (const std::string& line : split(dump.text, '\n')) dump.rows.push_back(split(line, '\t'));
  return dump;
}

::testing::AssertionResult dump_shows(RunningProgram& program, std::optional<WindowDump>& last,
                                      const std::function<bool(const WindowDump&)>& condition,
                                      const std::string& what) {
  last = program.wait_dump(condition, std::chrono::seconds(10));
  // wait_dump also returns a dump when time runs out, so the condition is tested again to tell the
  // two cases apart.
  if (last && condition(*last)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window never showed " << what << ":\n"
                                       << (last ? last->text : std::string("(no dump)"));
}

// On timeout the latest dump comes back although it fails the condition, so that the caller can
// print it. Nothing comes back only if no dump could be read.
std::optional<WindowDump> RunningProgram::wait_dump(
    const std::function<bool(const WindowDump&)>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<WindowDump> last;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto now = dump()) {
      last = now;
      if (condition(*now)) return last;
    }
    std::this_thread::sleep_for(50ms);
  }
  return last;
}

std::string profile_text(const std::string& port, const std::map<std::string, std::string>& values) {
  // section -> key -> value, in the order the sections are written.
  std::map<std::string, std::map<std::string, std::string>> sections = {
      {"server", {{"host", "127.0.0.1"}, {"port", port}}},
      {"client", {{"user", "tester"}, {"name", "Test User"}, {"nick", "me"}}},
      {"autojoin", {{"channels", ""}, {"delay", "0"}}},
      {"connection", {{"connect_on_startup", "0"}, {"reconnect_retries", "0"}}},
      {"messages", {{"quit", "gone fishing"}}},
      {"miscellaneous", {{"encoding", "1"}}},
  };
  for (const auto& [path, value] : values) {
    // Splits at the first slash: "autojoin/channels" sets channels in [autojoin], replacing the
    // default or adding a new key or section.
    const std::size_t slash = path.find('/');
    sections[path.substr(0, slash)][path.substr(slash + 1)] = value;
  }
  std::string text;
  // Maps iterate in name order, so of the defaults [autojoin] is written first and [server] last.
  for (const auto& [section, keys] : sections) {
    text += "[" + section + "]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  }
  return text;
}

}  // namespace tarnwick::test

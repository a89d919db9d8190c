// Running the real tarnwick program in a test: a program folder of its own (the binary beside the
// profiles it serves), and a started process whose window can be looked at through the dump file
// the program writes when TARNWICK_WINDOW_DUMP names one.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

using namespace std::chrono_literals;

// A temporary folder holding a copy (or hard link) of the program, removed with the object.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path program() const { return path_ / "tarnwick"; }
  // Where the programs of this folder keep their single-instance locks ($XDG_RUNTIME_DIR).
  std::filesystem::path runtime() const { return path_ / "run"; }
  // Writes a file into the folder (a profile, usually).
  void write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// The window as the dump shows it: every line split at tabs.
struct WindowDump {
  std::vector<std::vector<std::string>> rows;
  // The first field after the key of the first row with that key ("title" -> the title).
  std::optional<std::string> value(const std::string& key) const;
  std::vector<std::string> tab_names() const;
  // The lines of the tab named name (without their time stamps' brackets removed).
  std::vector<std::string> lines_of(const std::string& name) const;
  std::vector<std::string> nicks_of(const std::string& name) const;
  // The rectangle (x, y, w, h) of the row with key ("input", "send"), when shown.
  std::optional<std::array<int, 4>> rect(const std::string& key) const;
  // The centre of that rectangle on the screen (the window's place added), when shown.
  std::optional<std::array<int, 2>> centre_on_screen(const std::string& key) const;
  // The centre on the screen of the tab named name in the tab bar, when shown.
  std::optional<std::array<int, 2>> tab_centre_on_screen(const std::string& name) const;
  std::string text;  // the dump as written, for failure messages
};

// A start of some other copy of the program (an installed one, say), possibly through a wrapper
// command that runs it as another user.
struct ProgramLaunch {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::vector<std::string> wrapper;      // the command line that runs the program, or empty
  std::vector<std::string> environment;  // NAME=VALUE entries added to (or replacing) ours
  std::filesystem::path work_folder;     // holds the dump file; $XDG_RUNTIME_DIR is its "run"
};

class RunningProgram {
 public:
  RunningProgram(const ProgramLaunch& launch, const std::string& platform = "offscreen");
  // Starts folder's program with the arguments. platform is the Qt platform ("offscreen", or
  // "vnc:size=360x700:port=N" for tests that type).
  RunningProgram(const ProgramFolder& folder, std::vector<std::string> arguments,
                 const std::string& platform = "offscreen");
  ~RunningProgram();  // kills the program if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the process to end; its exit code, or nothing when it did not end in time (or
  // was killed by a signal: then -signal).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s);
  bool running();
  void signal(int number);
  // The latest dump, if the program wrote one.
  std::optional<WindowDump> dump() const;
  // Waits until a dump satisfies condition; the last dump seen (possibly not satisfying).
  std::optional<WindowDump> wait_dump(const std::function<bool(const WindowDump&)>& condition,
                                      std::chrono::milliseconds timeout = 10s);

 private:
  std::filesystem::path dump_path_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Waits up to 10 s until program's dump satisfies condition, keeping the last dump seen in last;
// a failure names what was awaited and shows that dump.
::testing::AssertionResult dump_shows(RunningProgram& program, std::optional<WindowDump>& last,
                                      const std::function<bool(const WindowDump&)>& condition,
                                      const std::string& what);

// A profile file's text for a server on 127.0.0.1:port: nick "me", no channels, no auto-join
// delay, no connect on start-up, quit message "gone fishing"; values replaces or adds keys, each
// named "section/key" ("connection/connect_on_startup").
std::string profile_text(const std::string& port, const std::map<std::string, std::string>& values = {});

}  // namespace tarnwick::test

/*
 * Runs the launcher as a child process with a changed copy of our environment, and takes it down
 * again with its temporary folder. A failed step does not throw: launcher_ stays at -1, which
 * started() reports, and the destructor undoes only what was set up.
 */
#include "accessibility_bus.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace {

// Ours, with the session bus and the runtime folder replaced.
std::vector<std::string> launcher_environment(const std::string& session_bus,
                                              const std::string& runtime) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The lengths include the equals sign, so a variable whose name merely begins the same is
    // kept. The old entries are dropped because a duplicate would leave open which one counts.
    if (std::strncmp(*entry, "DBUS_SESSION_BUS_ADDRESS=", 25) == 0 ||
        std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) == 0)
      continue;
    env.emplace_back(*entry);
  }
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_bus);
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  return env;
}

}  // namespace

AccessibilityBus::AccessibilityBus(const std::string& session_bus) {
  char pattern[] = "/tmp/tarnwick-a11y-XXXXXX";
  if (session_bus.empty() || mkdtemp(pattern) == nullptr) return;
  runtime_ = pattern;
  std::vector<std::string> env = launcher_environment(session_bus, runtime_);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must stay unchanged until posix_spawn
  // returns.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which lets the destructor signal it
  // as -launcher_.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(kLauncher), nullptr};
  if (posix_spawn(&launcher_, kLauncher, &actions, &attributes, argv, envp.data()) != 0)
    launcher_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

AccessibilityBus::~AccessibilityBus() {
  // The group holds the launcher, the bus daemon and the registry it started.
  if (launcher_ > 0) {
    kill(-launcher_, SIGTERM);
    // Only the launcher is our child, so only it can be reaped here.
    waitpid(launcher_, nullptr, 0);
  }
  std::error_code ignored;
  if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
}

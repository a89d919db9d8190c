// The accessibility bus of a desktop session, for tests that meet the program as a screen reader
// does: at-spi-bus-launcher on a given session bus, which owns org.a11y.Bus there and starts the
// accessibility bus and its registry on demand. It gets a runtime folder of its own and runs in
// a process group of its own, which is ended with the object.
#pragma once

#include <string>
#include <sys/types.h>

class AccessibilityBus {
public:
  static constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

  explicit AccessibilityBus(const std::string& session_bus);
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // False when the launcher (Debian package at-spi2-core) could not be started.
  bool started() const { return launcher_ > 0; }

private:
  std::string runtime_;
  pid_t launcher_ = -1;
};

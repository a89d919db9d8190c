// A private X display for the tests that type into the real program: Xvfb on a display number it
// picks itself, reachable only through its local socket (no TCP) and only by clients holding its
// random cookie, stopped with the object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tarnwick::test {

class XvfbDisplay {
 public:
  // Starts Xvfb with a 1024x768 screen. Throws std::runtime_error when Xvfb is not installed or
  // does not come up.
  XvfbDisplay();
  ~XvfbDisplay();  // stops the server, even when the test failed
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // The display name (":N") for DISPLAY.
  const std::string& name() const { return name_; }
  // The authority file holding the cookie, for XAUTHORITY.
  std::filesystem::path authority() const { return folder_ / "authority"; }

  // Points the programs this process starts at the display (DISPLAY, XAUTHORITY) and adds the
  // sanitizer's suppressions file for the X libraries' known false alarms to ASAN_OPTIONS.
  void export_to_programs(const std::string& asan_suppressions) const;

 private:
  void start();
  std::filesystem::path folder_;  // private (0700), removed with the object
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace tarnwick::test

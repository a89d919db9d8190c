// The user's pen and keyboard on a private X display, from outside the program: xdotool (Debian's
// xdotool) moves the pointer, taps and types as a person at the screen would.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::test {

class XdotoolKeyboard {
 public:
  // Works on display (":N") with the cookie in authority. Throws std::runtime_error when xdotool
  // is not installed.
  XdotoolKeyboard(std::string display, std::filesystem::path authority);

  // A pen tap at (x, y) of the screen.
  void tap(int x, int y) const;
  // Two taps in quick succession at (x, y): a double click.
  void double_tap(int x, int y) const;
  // The pen pressed at (x, y) of the screen, held still for held, then lifted.
  void hold(int x, int y, std::chrono::milliseconds held) const;
  // A right-click at (x, y) of the screen.
  void right_click(int x, int y) const;
  // Types each character of text into the window that has the focus.
  void type(const std::string& text) const;
  void press_return() const;
  // Presses a key combination by xdotool's names ("ctrl+Next", "alt+1", "Escape").
  void press(const std::string& keys) const;
  // The names (as the desktop shows them: _NET_WM_NAME) of the X windows whose name matches the
  // regular expression pattern (xdotool search --name, which also looks at WM_NAME); with
  // visible_only, of the mapped ones alone (a closed dialog's window may outlive its closing).
  std::vector<std::string> window_names(const std::string& pattern, bool visible_only = false) const;

 private:
  // Runs xdotool with the arguments; throws std::runtime_error when it fails or hangs. Its
  // standard output goes to *output when given. A search that finds nothing fails (exit 1);
  // allow_failure makes that an answer instead.
  void run(std::vector<std::string> arguments, std::string* output = nullptr,
           bool allow_failure = false) const;
  std::string display_;
  std::filesystem::path authority_;
};

}  // namespace tarnwick::test

// The user's pen and keyboard on a private X display, from outside the program: xdotool (Debian's
// xdotool) moves the pointer, taps and types as a person at the screen would.
#pragma once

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
  // Types each character of text into the window that has the focus.
  void type(const std::string& text) const;
  void press_return() const;

 private:
  // Runs xdotool with the arguments; throws std::runtime_error when it fails or hangs.
  void run(std::vector<std::string> arguments) const;
  std::string display_;
  std::filesystem::path authority_;
};

}  // namespace tarnwick::test

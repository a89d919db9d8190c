// A minimal VNC (RFB 3.3) client that taps and types into a program run on Qt's "vnc" platform:
// the user's own pen and keyboard, from outside the program.
#pragma once

#include <string>

namespace tarnwick::test {

class RfbKeyboard {
 public:
  // Connects to 127.0.0.1:port (retrying for a few seconds while the server comes up) and
  // completes the handshake without authentication. Throws std::runtime_error on failure.
  explicit RfbKeyboard(int port);
  ~RfbKeyboard();
  RfbKeyboard(const RfbKeyboard&) = delete;
  RfbKeyboard& operator=(const RfbKeyboard&) = delete;

  // A pen tap at (x, y) of the screen.
  void tap(int x, int y);
  // Presses and releases the key of each character (printable ASCII).
  void type(const std::string& text);
  void press_return();

 private:
  void key(unsigned keysym);
  void send(const void* bytes, std::size_t size);
  void receive(void* bytes, std::size_t size);
  int fd_ = -1;
};

// A TCP port on the loopback that was free a moment ago.
int free_loopback_port();

}  // namespace tarnwick::test

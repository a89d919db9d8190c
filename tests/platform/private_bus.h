// A D-Bus session bus of the test's own: a dbus-daemon on a socket in a fresh temporary folder,
// with no service activation, so that only what the test registers is there.
#pragma once

#include <string>
#include <sys/types.h>

class PrivateBus {
public:
  // Starts the daemon and waits for its address. address() is empty when it could not start.
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

private:
  std::string folder_;
  std::string address_;
  pid_t daemon_ = -1;
};

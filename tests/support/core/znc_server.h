// A real ZNC bouncer on a free loopback port in front of an IRC server: one user with one network
// that joins one channel and keeps its buffer, started in the foreground with a generated
// configuration in a temporary folder and stopped (SIGTERM) with the object.
#ifndef TARNWICK_TESTS_SUPPORT_ZNC_SERVER_H
#define TARNWICK_TESTS_SUPPORT_ZNC_SERVER_H

#include <string>

#include "server_process.h"

namespace tarnwick::test {

class ZncServer {
 public:
  static constexpr const char *kUser = "tester";
  static constexpr const char *kNetwork = "net";
  static constexpr const char *kPassword = "secret";

  // Bounces for nick, who joins channel on the server at 127.0.0.1:upstream_port. Throws
  // std::runtime_error when znc is missing or does not start accepting within 10 s.
  ZncServer(int upstream_port, const std::string &nick, const std::string &channel);
  ~ZncServer() = default;
  ZncServer(const ZncServer &) = delete;
  ZncServer &operator=(const ZncServer &) = delete;

  int port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }
  // What a client sends as PASS to reach the network: "user/network:password".
  static std::string client_password();
  std::string log() const;

 private:
  bool start_on(int port, int upstream_port, const std::string &nick, const std::string &channel);

  ServerFolder folder_;  // before process_, so the bouncer has stopped when its folder goes
  int port_ = 0;
  ServerProcess process_;
};

}  // namespace tarnwick::test

#endif

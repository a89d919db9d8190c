// A real ngircd on a free loopback port, started in the foreground with a generated
// configuration in a temporary folder and stopped (SIGTERM) with the object.
#ifndef TARNWICK_TESTS_SUPPORT_NGIRCD_SERVER_H
#define TARNWICK_TESTS_SUPPORT_NGIRCD_SERVER_H

#include <string>

#include "server_process.h"

namespace tarnwick::test {

struct NgircdOptions {
  // Seconds of silence before the server PINGs a client; ngircd accepts no less than a few.
  int ping_timeout = 120;
  int pong_timeout = 20;
  // When both are set the server also listens for TLS on tls_port() with this certificate.
  std::string tls_certificate;
  std::string tls_key;
};

class NgircdServer {
 public:
  static constexpr const char *kServerName = "irc.tarnwick.test";

  // Throws std::runtime_error when ngircd is missing or does not start accepting within 10 s.
  explicit NgircdServer(NgircdOptions options = {});
  ~NgircdServer();
  NgircdServer(const NgircdServer &) = delete;
  NgircdServer &operator=(const NgircdServer &) = delete;

  int port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }
  int tls_port() const { return tls_port_; }
  std::string tls_port_text() const { return std::to_string(tls_port_); }
  // Stops (SIGSTOP) and continues (SIGCONT) the server process: a stopped server takes no byte.
  void freeze();
  void thaw();
  // What ngircd printed so far: for failure messages.
  std::string log() const;

 private:
  bool start_on(int port, int tls_port, const NgircdOptions &options);
  void stop();

  ServerFolder folder_;  // before process_, so the server has stopped when its folder goes
  int port_ = 0;
  int tls_port_ = 0;
  ServerProcess process_;
};

}  // namespace tarnwick::test

#endif

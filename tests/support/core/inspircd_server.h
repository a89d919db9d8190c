// A real InspIRCd 3 on a free loopback port, started in the foreground with a generated
// configuration in a temporary folder and stopped (SIGTERM) with the object. Beside the core's
// op and voice it gives four more member ranks, so that PREFIX has six:
//   Y ! (chief, above founder)  q ~ (founder)  a & (admin)  o @  h % (halfop)  v +
// It offers the caps multi-prefix and userhost-in-names (also as PROTOCTL NAMESX and UHNAMES),
// the IRCv3 ones of its modules (server-time, message-tags with msgid, batch, cap-notify,
// echo-message, away-notify, account-notify, extended-join, chghost, invite-notify,
// labeled-response),
// and an operator account whose holder may set any member rank with SAMODE and change a user's
// host with CHGHOST (which the users that share a channel without chghost see as a quit and a
// join, as hostcycle shows them):
//   OPER tester tarnwick
//   SAMODE #c +Yqaohv nick1 nick2 nick3 nick4 nick5 nick6
//   CHGHOST nick new.host
// With TLS it also listens for TLS on tls_port() with the certificate given, and may offer
// strict transport security (ircv3_sts): "sts=port=TLS port" on the plain port and
// "sts=duration=..." on the TLS one, the latter only to a client whose SNI names sts_host.
// Registration takes about a second: InspIRCd welcomes new clients on its one-second tick.
#ifndef TARNWICK_TESTS_SUPPORT_INSPIRCD_SERVER_H
#define TARNWICK_TESTS_SUPPORT_INSPIRCD_SERVER_H

#include <string>

#include "server_process.h"

namespace tarnwick::test {

struct InspircdTls {
  std::string certificate;  // PEM files
  std::string key;
  std::string sts_host;      // empty: no sts policy
  int sts_duration = 300;    // seconds
};

class InspircdServer {
 public:
  static constexpr const char *kServerName = "irc.tarnwick.test";
  // What the server advertises in its 005 lines, highest rank first.
  static constexpr const char *kPrefix = "(Yqaohv)!~&@%+";
  static constexpr const char *kOperName = "tester";
  static constexpr const char *kOperPassword = "tarnwick";

  // Throws std::runtime_error when InspIRCd is missing or does not start accepting within 10 s.
  InspircdServer();
  explicit InspircdServer(const InspircdTls &tls);
  ~InspircdServer();
  InspircdServer(const InspircdServer &) = delete;
  InspircdServer &operator=(const InspircdServer &) = delete;

  std::string host() const { return "127.0.0.1"; }
  int port() const { return port_; }
  std::string port_text() const { return std::to_string(port_); }
  int tls_port() const { return tls_port_; }
  // What InspIRCd printed and logged so far (connections, opers, SAMODEs): for failure messages.
  std::string log() const;
  // Ends the server now; every client sees its connection close. The destructor calls it too.
  void stop();

 private:
  bool start_on(int port, int tls_port);

  ServerFolder folder_;  // before process_, so the server has stopped when its folder goes
  InspircdTls tls_;
  int port_ = 0;
  int tls_port_ = 0;
  ServerProcess process_;
};

}  // namespace tarnwick::test

#endif

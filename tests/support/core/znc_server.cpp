/*
 * Generates a ZNC configuration, runs the bouncer on it as a child process and waits until that
 * child listens. The constructor tries up to five ports through start_on(), which rewrites the
 * configuration each time, and throws with the collected log if none works.
 */
#include "znc_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tarnwick::test {

namespace {

using namespace std::chrono_literals;

constexpr const char *kZnc = "/usr/bin/znc";
constexpr const char *kSetpriv = "/usr/bin/setpriv";
// ZNC keeps sha256(password + salt).
constexpr const char *kSalt = "tarnwick";
// Nothing computes this at run time, so changing kPassword or kSalt requires a new hash here.
constexpr const char *kPasswordHash = "8fe2844f247d272156507ef8c63b1b860525de34b3b8c6bdbe6f294e6641b392";

std::string configuration(int port, int upstream_port, const std::string &nick, const std::string &channel) {
  std::ostringstream text;
  text << "Version = 1.8.2\n"
       << "<Listener listener>\n  Port = " << port << "\n  Host = 127.0.0.1\n"
       << "  IPv4 = true\n  IPv6 = false\n  SSL = false\n</Listener>\n"
       << "<User " << ZncServer::kUser << ">\n"
       << "  <Pass password>\n    Method = sha256\n    Hash = " << kPasswordHash << "\n    Salt = " << kSalt
       << "\n  </Pass>\n"
       << "  Admin = true\n  Nick = " << nick << "\n  AltNick = " << nick << "_\n"
       << "  Ident = " << ZncServer::kUser << "\n  RealName = Bounced\n"
       // The buffer is what a client that comes back is played.
       << "  AutoClearChanBuffer = false\n  ChanBufferSize = 500\n"
       << "  <Network " << ZncServer::kNetwork << ">\n    Server = 127.0.0.1 " << upstream_port << "\n"
       << "    <Chan " << channel << ">\n    </Chan>\n  </Network>\n"
       << "</User>\n";
  return text.str();
}

}  // namespace

ZncServer::ZncServer(int upstream_port, const std::string &nick, const std::string &channel)
    : folder_("tarnwick-znc") {
  if (::access(kZnc, X_OK) != 0) throw std::runtime_error("znc fixture: /usr/bin/znc missing");
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start_on(free_loopback_port(), upstream_port, nick, channel)) return;
  // The log is appended to across attempts, so the message carries the output of each one that
  // ran.
  throw std::runtime_error("znc fixture: znc did not start:\n" + log());
}

std::string ZncServer::client_password() {
  return std::string(kUser) + "/" + kNetwork + ":" + kPassword;
}

bool ZncServer::start_on(int port, int upstream_port, const std::string &nick, const std::string &channel) {
  if (port == 0) return false;
  const std::string configs = folder_.file("configs");
  std::filesystem::create_directories(configs);
  ::chmod(configs.c_str(), 0777);
  const std::string config = configs + "/znc.conf";
  {
    // A retry reuses the folder; truncating replaces the failed attempt's port with the new one.
    std::ofstream file(config, std::ios::trunc);
    file << configuration(port, upstream_port, nick, channel);
  }
  ::chmod(config.c_str(), 0666);
  // -f keeps ZNC in the foreground, so the child's pid remains the one that wait_listening()
  // checks and stop() signals.
  std::vector<std::string> arguments{"-f", "-d", folder_.path()};
  std::string program = kZnc;
  // As root ZNC waits half a minute before it starts; as nobody it starts at once.
  if (::geteuid() == 0) {
    // setpriv becomes the program and znc its first plain argument, giving "setpriv --reuid=65534
    // ... /usr/bin/znc -f -d folder". It replaces itself with znc, so the pid stays the same.
    arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", kZnc});
    program = kSetpriv;
  }
  if (!process_.start(program, arguments, folder_.file("znc.log"))) return false;
  if (!process_.wait_listening({port}, 10s)) return false;
  // Set only after the child listens, so port() never names a port from a failed attempt.
  port_ = port;
  return true;
}

std::string ZncServer::log() const { return read_text_file(folder_.file("znc.log")); }

}  // namespace tarnwick::test

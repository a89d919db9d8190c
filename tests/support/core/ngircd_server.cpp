/*
 * Writes a configuration for ngircd, runs the daemon on it and waits until its ports accept
 * connections. The constructor retries start_on(), which keeps a fixed order: reject unusable
 * ports, write the file, start the process, wait for the listeners, record the ports. The daemon's
 * output goes to a file in the same folder, which log() reads back for the error text.
 */
#include "ngircd_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server_process.h"

namespace tarnwick::test {

namespace {

using namespace std::chrono_literals;

constexpr const char *kNgircd = "/usr/sbin/ngircd";

// A certificate without a key, or a key alone, gives a plain server and no error.
bool wants_tls(const NgircdOptions &options) {
  return !options.tls_certificate.empty() && !options.tls_key.empty();
}

std::string configuration(const std::string &folder, int port, int tls_port, const NgircdOptions &options) {
  std::ostringstream text;
  text << "[Global]\n"
       << "  Name = " << NgircdServer::kServerName << "\n"
       << "  Info = Tarnwick test server\n"
       << "  Listen = 127.0.0.1\n"
       << "  Ports = " << port << "\n"
       << "  MotdPhrase = \"Tarnwick test server\"\n"
       << "  PidFile = " << folder << "/ngircd.pid\n"
       << "[Limits]\n"
       << "  MaxConnectionsIP = 0\n"
       << "  MaxJoins = 0\n"
       << "  MaxNickLength = 30\n"
       // Penalties would throttle a client to a few commands per second.
       << "  MaxPenaltyTime = 0\n"
       << "  PingTimeout = " << options.ping_timeout << "\n"
       << "  PongTimeout = " << options.pong_timeout << "\n"
       << "[Options]\n"
       << "  PAM = no\n"
       << "  Ident = no\n"
       << "  DNS = no\n";
  if (wants_tls(options))
    text << "[SSL]\n"
         << "  CertFile = " << options.tls_certificate << "\n"
         << "  KeyFile = " << options.tls_key << "\n"
         << "  Ports = " << tls_port << "\n";
  return text.str();
}

}  // namespace

// Run as root, ngircd drops to the user nobody, who must still read the configuration and write
// the pid file: the folder lets every user write.
NgircdServer::NgircdServer(NgircdOptions options) : folder_("tarnwick-ngircd") {
  if (::access(kNgircd, X_OK) != 0) throw std::runtime_error("ngircd fixture: /usr/sbin/ngircd missing");
  // A port found free can be taken by another process before ngircd binds it, so each attempt asks
  // for new ones.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start_on(free_loopback_port(), wants_tls(options) ? free_loopback_port() : 0, options)) return;
  throw std::runtime_error("ngircd fixture: ngircd did not start:\n" + log());
}

NgircdServer::~NgircdServer() { stop(); }

bool NgircdServer::start_on(int port, int tls_port, const NgircdOptions &options) {
  if (port == 0 || (wants_tls(options) && (tls_port == 0 || tls_port == port))) return false;
  const std::string config = folder_.file("ngircd.conf");
  {
    // The inner block closes the stream, so the whole text is written out before ngircd reads it.
    std::ofstream file(config, std::ios::trunc);
    file << configuration(folder_.path(), port, tls_port, options);
  }
  ::chmod(config.c_str(), 0644);
  // -n keeps ngircd in the foreground, so the process started here is the server that freeze() and
  // thaw() signal.
  if (!process_.start(kNgircd, {"-n", "-f", config}, folder_.file("ngircd.log"))) return false;
  std::vector<int> ports{port};
  if (tls_port != 0) ports.push_back(tls_port);
  if (!process_.wait_listening(ports, 10s)) return false;
  port_ = port;
  tls_port_ = tls_port;
  return true;
}

// The kernel still completes handshakes and buffers bytes for a stopped process, so clients see
// silence and not a closed link.
void NgircdServer::freeze() { process_.signal(SIGSTOP); }

void NgircdServer::thaw() { process_.signal(SIGCONT); }

void NgircdServer::stop() { process_.stop(); }

std::string NgircdServer::log() const { return read_text_file(folder_.file("ngircd.log")); }

}  // namespace tarnwick::test

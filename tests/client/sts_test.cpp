// A server's secure-connection policy (IRCv3 sts) in the connection flows: a plain link offered
// one comes back at once with TLS, a verified TLS link's policy is kept beside the profile and
// turns the next start's connect into a TLS one, a duration of 0 withdraws it, and a link whose
// certificate was refused or not checked keeps nothing.
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_servers.h"
#include "inspircd_server.h"
#include "qt_test_support.h"
#include "session_fixture.h"
#include "test_certificates.h"

using tarnwick::test::CertificateFiles;
using tarnwick::test::Signer;
using tarnwick::test::TestCertificates;
using namespace std::chrono_literals;

namespace {

// A TLS IRC server of the test's own on a free loopback port, one client at a time: it offers
// "sts" with the value set (a duration), welcomes the client and records the lines of each
// connection.
class StsTlsServer {
 public:
  StsTlsServer(const CertificateFiles& files, std::string offer) : files_(files), offer_(std::move(offer)) {
    listen_fd_ = tarnwick::test::listen_loopback(4, port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~StsTlsServer() {
    stopping_ = true;
    thread_.join();
    ::close(listen_fd_);
  }
  StsTlsServer(const StsTlsServer&) = delete;
  StsTlsServer& operator=(const StsTlsServer&) = delete;

  int port() const { return port_; }
  void set_offer(const std::string& offer) {
    std::lock_guard guard(mutex_);
    offer_ = offer;
  }
  // Connections that finished the handshake and got as far as USER.
  int registrations() const {
    std::lock_guard guard(mutex_);
    return registrations_;
  }

 private:
  void serve() {
    while (!stopping_) {
      pollfd ready{listen_fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) != 1) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      talk(fd);
      ::close(fd);
    }
  }

  void talk(int fd) {
    timeval limit{0, 100000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx, files_.certificate.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, files_.key.c_str(), SSL_FILETYPE_PEM);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (accept_within(ssl, 5s)) answer_lines(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }

  bool accept_within(SSL* ssl, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
      const int result = SSL_accept(ssl);
      if (result == 1) return true;
      if (result == 0 || SSL_get_error(ssl, result) != SSL_ERROR_WANT_READ) return false;
    }
    return false;
  }

  void answer_lines(SSL* ssl) {
    std::string pending;
    char chunk[1024];
    while (!stopping_) {
      const int got = SSL_read(ssl, chunk, sizeof chunk);
      if (got <= 0) {
        if (SSL_get_error(ssl, got) == SSL_ERROR_WANT_READ) continue;
        return;
      }
      pending.append(chunk, static_cast<std::size_t>(got));
      for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2))
        if (!answer(ssl, pending.substr(0, end))) return;
    }
  }

  bool answer(SSL* ssl, const std::string& line) {
    std::string reply;
    if (line.starts_with("CAP LS")) {
      std::lock_guard guard(mutex_);
      reply = ":tls.test CAP * LS :" + offer_ + "\r\n";
    } else if (line.starts_with("USER")) {
      std::lock_guard guard(mutex_);
      ++registrations_;
      reply = ":tls.test 001 me :Welcome\r\n";
    } else if (line.starts_with("PING")) {
      reply = ":tls.test PONG tls.test :" + line.substr(line.find(' ') + 1) + "\r\n";
    } else if (line.starts_with("QUIT")) {
      return false;
    }
    return reply.empty() || SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) > 0;
  }

  CertificateFiles files_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::string offer_;
  int registrations_ = 0;
  std::thread thread_;
};

int64_t now_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

class StsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ::setenv("SSL_CERT_FILE", certificates_.authority().c_str(), 1);
  }
  // The plain server offers sts pointing at port, and would welcome the client otherwise.
  void offer_upgrade_to(int port) {
    plain_.add_script({{"CAP LS", {":plain.test CAP * LS :multi-prefix sts=port=" + std::to_string(port) + ",duration=9999"}},
                        {"CAP END", {":plain.test 001 me :Welcome"}}});
  }
  void write_plain_profile(const std::string& server_keys = "") {
    TestProfile profile;
    profile.port = plain_.port_text();
    profile.reconnect_retries = 0;
    profile.server_keys = server_keys;
    write_profile(profile);
  }
  std::filesystem::path policies() const { return folder_ / "program" / "test.sts"; }
  std::string policies_text() const {
    std::ifstream file(policies());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The file holds exactly one line: host, port and an expiry about duration seconds from now.
  void expect_one_policy(const std::string& host, int port, int64_t duration) const {
    std::istringstream kept(policies_text());
    std::string kept_host, rest;
    int kept_port = 0;
    int64_t expires = 0;
    ASSERT_TRUE(kept >> kept_host >> kept_port >> expires) << policies_text();
    EXPECT_FALSE(kept >> rest) << policies_text();
    EXPECT_EQ(kept_host, host);
    EXPECT_EQ(kept_port, port);
    EXPECT_NEAR(static_cast<double>(expires), static_cast<double>(now_seconds() + duration), 30.0);
  }
  QString status() const { return lines_of(QStringLiteral(".status")).join(u'\n'); }
  QString upgrade_line(int port) const {
    return QStringLiteral("The server asks for a secure connection: reconnecting with TLS to port %1").arg(port);
  }

  TestCertificates certificates_;
  // The fixture's own server welcomes at once; this one offers the policy first.
  tarnwick::test::ScriptedServer plain_;
};

TEST_F(StsTest, PlainOfferReconnectsWithTlsAndTheKeptPolicyHoldsAfterARestart) {
  StsTlsServer tls(certificates_.make("sts", "IP:127.0.0.1", Signer::authority), "sts=duration=300");
  offer_upgrade_to(tls.port());
  write_plain_profile();
  open_window();
  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << status().toStdString();
  EXPECT_TRUE(status().contains(upgrade_line(tls.port()))) << status().toStdString();
  EXPECT_EQ(tls.registrations(), 1);
  // Dropped right after the offer: nothing registered in the clear.
  ASSERT_TRUE(plain_.wait_for_close(1)) << plain_.dump();
  for (const std::string& line : plain_.texts(1)) {
    EXPECT_FALSE(line.starts_with("CAP REQ")) << line;
    EXPECT_FALSE(line.starts_with("CAP END")) << line;
  }
  expect_one_policy("127.0.0.1", tls.port(), 300);
  struct stat file {};
  ASSERT_EQ(::stat(policies().c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  // A new start of the same plain profile goes to the policy's TLS port without asking.
  close_window();
  open_window();
  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << status().toStdString();
  EXPECT_EQ(tls.registrations(), 2);
  EXPECT_EQ(plain_.connections(), 1) << plain_.dump();
  EXPECT_TRUE(status().contains(QStringLiteral(
      "The server asked for secure connections only: connecting with TLS to port %1").arg(tls.port())))
      << status().toStdString();

  // The policy withdrawn over TLS: the plain port is used again.
  tls.set_offer("sts=duration=0");
  client_send_message(UM_RECONNECT);
  ASSERT_TRUE(connected());
  EXPECT_EQ(tls.registrations(), 3);
  EXPECT_EQ(policies_text(), "");
  close_window();
  plain_.add_script(tarnwick::test::welcome_script("me"));
  open_window();
  client_send_message(UM_CONNECT);
  EXPECT_TRUE(connected());
  EXPECT_EQ(plain_.connections(), 2) << plain_.dump();
  EXPECT_EQ(tls.registrations(), 3);
}

struct UnverifiedCase {
  const char* name;
  const char* server_keys;
  bool connects;
};

void PrintTo(const UnverifiedCase& c, std::ostream* out) { *out << c.name; }

class StsUnverified : public StsTest, public ::testing::WithParamInterface<UnverifiedCase> {};

// A policy is only as good as the certificate of the link that gave it.
TEST_P(StsUnverified, KeepsNoPolicy) {
  StsTlsServer tls(certificates_.make("self", "IP:127.0.0.1", Signer::itself), "sts=duration=300");
  offer_upgrade_to(tls.port());
  write_plain_profile(GetParam().server_keys);
  open_window();
  answer_next_modal(QStringLiteral("&No"));
  client_send_message(UM_CONNECT);
  EXPECT_EQ(connected(), GetParam().connects) << status().toStdString();
  EXPECT_TRUE(status().contains(upgrade_line(tls.port()))) << status().toStdString();
  EXPECT_FALSE(std::filesystem::exists(policies())) << policies_text();
}

INSTANTIATE_TEST_SUITE_P(Links, StsUnverified,
                         ::testing::Values(UnverifiedCase{"Refused", "", false},
                                           UnverifiedCase{"Unchecked", "tls_verify=0\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// InspIRCd offers its policy on the plain port and, to a client that names the host in its SNI,
// the duration on the TLS port.
TEST_F(StsTest, InspircdPolicyIsFollowedAndKept) {
  const CertificateFiles files = certificates_.make("inspircd", "DNS:localhost,IP:127.0.0.1", Signer::authority);
  tarnwick::test::InspircdServer inspircd(tarnwick::test::InspircdTls{files.certificate, files.key, "localhost", 600});
  TestProfile profile;
  profile.host = "localhost";
  profile.port = inspircd.port_text();
  profile.reconnect_retries = 0;
  write_profile(profile);
  open_window();
  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << status().toStdString() << inspircd.log();
  EXPECT_TRUE(status().contains(upgrade_line(inspircd.tls_port()))) << status().toStdString();
  expect_one_policy("localhost", inspircd.tls_port(), 600);
}

// A value the client cannot read is no policy: the plain registration goes on.
TEST_F(StsTest, MalformedOfferIsIgnored) {
  plain_.add_script({{"CAP LS", {":plain.test CAP * LS :sts=port=70000,duration=9"}},
                      {"CAP END", {":plain.test 001 me :Welcome"}}});
  write_plain_profile();
  open_window();
  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << plain_.dump();
  EXPECT_EQ(plain_.connections(), 1);
  EXPECT_FALSE(std::filesystem::exists(policies()));
}

}  // namespace

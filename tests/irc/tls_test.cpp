// The engine over TLS against a real ngircd with certificates made for the test: a trusted
// certificate connects and carries the session; every kind of untrusted certificate ends the
// attempt before registration, with the reason and the certificate's fingerprint; a pinned
// fingerprint is required; verification off takes any certificate and says so.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "irc/irc.h"
#include "irc/secure.h"
#include "irc/session_side.h"
#include "ngircd_server.h"
#include "ngircd_session.h"
#include "test_certificates.h"

namespace tarnwick::test {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One certificate folder for the whole run: the client trusts its authority only.
TestCertificates &certificates() {
  // The lambda runs once, on the first call, and sets the two variables through which OpenSSL
  // finds its authorities. A test has to call certificates() before it connects for the authority
  // to be trusted; making the server's certificate does that.
  static TestCertificates *folder = [] {
    auto *made = new TestCertificates;
    ::setenv("SSL_CERT_FILE", made->authority().c_str(), 1);
    ::setenv("SSL_CERT_DIR", made->folder().c_str(), 1);
    return made;
  }();
  return *folder;
}

std::unique_ptr<NgircdServer> tls_server(const CertificateFiles &files) {
  NgircdOptions options;
  options.tls_certificate = files.certificate;
  options.tls_key = files.key;
  return std::make_unique<NgircdServer>(options);
}

// tls starts zeroed, so no client certificate is set unless a test fills in client_cert. An empty
// fingerprint means no pin, and the certificate is then judged by the authorities.
irc_tls_t tls_settings(bool verify, const std::string &fingerprint = "") {
  irc_tls_t tls{};
  tls.enabled = 1;
  tls.verify = verify ? 1 : 0;
  std::snprintf(tls.fingerprint, sizeof tls.fingerprint, "%s", fingerprint.c_str());
  return tls;
}

// A session on 127.0.0.1 that asks for tls.
bool init_tls_session(irc_t *irc, const std::string &port, const char *nick, const char *channels,
                      const irc_tls_t &tls) {
  return irc_init(irc, "127.0.0.1", port.c_str(), "", "tester", "Tester", nick, "", channels, 0) == 0 &&
         irc_set_tls(irc, &tls) == 0;
}

struct Outcome {
  // Stays -1 when the set-up fails before irc_connect, so that looks like a failed attempt; the
  // report, still empty then, tells them apart.
  int result = -1;
  std::string nick;
  irc_tls_report_t report{};
};

// One irc_connect over TLS to host on the server's TLS port, disconnected again afterwards.
Outcome connect_once(const NgircdServer &server, const irc_tls_t &tls, const char *host = "127.0.0.1") {
  irc_t irc{};
  Outcome outcome;
  if (irc_init(&irc, host, server.tls_port_text().c_str(), "", "tester", "Tester", "tlsuser", "", "", 0) != 0 ||
      irc_set_tls(&irc, &tls) != 0)
    return outcome;
  outcome.result = irc_connect(&irc);
  // Both the report and the nick are copied out before the session is released; the report is
  // wanted above all when the connect failed.
  irc_get_tls_report(&irc, &outcome.report);
  if (outcome.result == 0) {
    outcome.nick = irc.nick;
    irc_disconnect(&irc, nullptr);
  }
  irc_destroy(&irc);
  return outcome;
}

struct RefusedCase {
  const char *name;
  // A plain function pointer, filled by lambdas without captures: the certificate is made when the
  // test runs, not while the table is initialised.
  CertificateFiles (*make)(const TestCertificates &);
  const char *host;
  const char *reason;
};

const RefusedCase kRefused[] = {
    {"UnknownAuthority",
     [](const TestCertificates &c) { return c.make_by_stranger("stranger", "IP:127.0.0.1,DNS:localhost"); },
     "127.0.0.1", "unable to get local issuer certificate"},
    {"SelfSigned",
     [](const TestCertificates &c) { return c.make("selfsigned", "IP:127.0.0.1,DNS:localhost", Signer::itself); },
     "127.0.0.1", "self-signed certificate"},
    {"WrongHostName",
     [](const TestCertificates &c) { return c.make("wrongname", "DNS:other.example", Signer::authority); },
     "localhost", "hostname mismatch"},
    {"WrongAddress",
     [](const TestCertificates &c) { return c.make("wrongaddress", "IP:127.0.0.2", Signer::authority); },
     "127.0.0.1", "IP address mismatch"},
    {"Expired",
     [](const TestCertificates &c) {
       return c.make("expired", "IP:127.0.0.1,DNS:localhost", Signer::authority, true);
     },
     "127.0.0.1", "certificate has expired"},
};

void PrintTo(const RefusedCase &refused, std::ostream *out) { *out << refused.name; }

class RefusedCertificate : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCertificate, EndsTheAttemptWithTheReasonAndTheFingerprint) {
  const CertificateFiles files = GetParam().make(certificates());
  const auto server = tls_server(files);
  const Outcome outcome = connect_once(*server, tls_settings(true), GetParam().host);
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.report.untrusted, 1);
  EXPECT_STREQ(outcome.report.reason, GetParam().reason);
  // The fingerprint is reported for a refused certificate too, since it is what a later pin would
  // hold.
  EXPECT_EQ(std::string(outcome.report.fingerprint), TestCertificates::fingerprint(files.certificate));
  // Refused before a line was sent: the server never saw a registration.
  EXPECT_EQ(server->log().find("tlsuser"), std::string::npos) << server->log();
}

INSTANTIATE_TEST_SUITE_P(Tls, RefusedCertificate, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Tls, TrustedCertificateConnectsByNameAndByAddress) {
  // One certificate carries both the name and the address, so the same server serves both rounds
  // of the loop. An empty reason marks full trust; with verification off the reason is filled in
  // even on success.
  const auto server = tls_server(certificates().make("trusted", "IP:127.0.0.1,DNS:localhost", Signer::authority));
  for (const char *host : {"localhost", "127.0.0.1"}) {
    const Outcome outcome = connect_once(*server, tls_settings(true), host);
    EXPECT_EQ(outcome.result, 0) << host << ": " << outcome.report.reason << "\n" << server->log();
    EXPECT_EQ(outcome.nick, "tlsuser");
    EXPECT_EQ(outcome.report.untrusted, 0);
    EXPECT_EQ(outcome.report.unchecked, 0);
    EXPECT_STREQ(outcome.report.reason, "");
  }
}

TEST(Tls, PinnedFingerprintIsTakenAndThenRequired) {
  const CertificateFiles self = certificates().make("pinned", "IP:127.0.0.1", Signer::itself);
  const std::string pin = TestCertificates::fingerprint(self.certificate);
  {
    const auto server = tls_server(self);
    // Refused without a pin first, so that the success on the next line can come from nothing but
    // the pin.
    ASSERT_EQ(connect_once(*server, tls_settings(true)).result, -1);
    const Outcome outcome = connect_once(*server, tls_settings(true, pin));
    EXPECT_EQ(outcome.result, 0) << outcome.report.reason;
    EXPECT_EQ(outcome.nick, "tlsuser");
    // As a user may type it: lower case, without the colons.
    std::string typed;
    for (const char c : pin)
      if (c != ':') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(connect_once(*server, tls_settings(true, typed)).result, 0);
  }
  // The server now shows another certificate, one that even chains to the trusted authority.
  const auto changed = tls_server(certificates().make("changed", "IP:127.0.0.1", Signer::authority));
  // The new certificate passes the ordinary check, so the refusal below is the pin's doing. A pin
  // decides alone: it lets in a certificate that check refuses and keeps out one that it accepts.
  ASSERT_EQ(connect_once(*changed, tls_settings(true)).result, 0) << "the new certificate is trusted as such";
  const Outcome outcome = connect_once(*changed, tls_settings(true, pin));
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.report.untrusted, 1);
  EXPECT_STREQ(outcome.report.reason, "certificate does not match the trusted fingerprint");
}

TEST(Tls, VerificationOffTakesAnyCertificateAndSaysSo) {
  // Both the signer and the name are wrong, so a success means neither was enforced; unchecked and
  // the reason record that although the connect succeeds.
  const CertificateFiles self = certificates().make("unverified", "DNS:other.example", Signer::itself);
  const auto server = tls_server(self);
  const Outcome outcome = connect_once(*server, tls_settings(false));
  EXPECT_EQ(outcome.result, 0) << outcome.report.reason;
  EXPECT_EQ(outcome.report.unchecked, 1);
  EXPECT_NE(std::string(outcome.report.reason).find("not verified"), std::string::npos);
  EXPECT_EQ(std::string(outcome.report.fingerprint), TestCertificates::fingerprint(self.certificate));
}

TEST(Tls, PlainPortIsNotTakenForTls) {
  const auto server = tls_server(certificates().make("plainport", "IP:127.0.0.1", Signer::authority));
  irc_t irc{};
  ASSERT_TRUE(init_tls_session(&irc, server->port_text(), "plainer", "", tls_settings(true)));
  // The short limit bounds the wait in case the server leaves the handshake unanswered; the 5 s
  // below leave room over its 2 s.
  set_session_limits(irc, irc::SessionLimits{std::chrono::milliseconds(2000)});
  const auto start = Clock::now();
  EXPECT_EQ(irc_connect(&irc), -1);
  EXPECT_LT(seconds_since(start), 5.0);
  irc_tls_report_t report{};
  irc_get_tls_report(&irc, &report);
  // No certificate was judged, so the failure must not be reported as one of trust.
  EXPECT_EQ(report.untrusted, 0);
  EXPECT_STRNE(report.reason, "");
  irc_destroy(&irc);
}

TEST(Tls, SessionTalksToAPlainSessionThroughTheServer) {
  const auto server = tls_server(certificates().make("talk", "IP:127.0.0.1", Signer::authority));
  irc_t secure{};
  ASSERT_TRUE(init_tls_session(&secure, server->tls_port_text(), "secure", "#both", tls_settings(true)));
  ASSERT_EQ(irc_connect(&secure), 0) << server->log();
  Session plain(*server, "plain", "#both");
  ASSERT_TRUE(plain.connected);
  // The names list shows that the plain session is in the channel; a message sent earlier could
  // pass it by.
  ASSERT_EQ(plain.await(IRC_RECV_NAMES).kind, IRC_RECV_NAMES);

  const std::string long_text(400, 'x');
  // The send functions take char **, hence the casts; irc_send_message leaves its arguments
  // unchanged, which the outgoing command tests check.
  char *args[] = {const_cast<char *>("#both"), const_cast<char *>(long_text.c_str())};
  ASSERT_EQ(irc_send_message(&secure, IRC_SEND_PRIVMSG, args, 2), 0);
  const Message got = plain.await(IRC_RECV_PRIVMSG);
  ASSERT_EQ(got.entries.size(), 5u);
  EXPECT_EQ(got.entries[0], "secure");
  EXPECT_EQ(got.entries[4], long_text);

  ASSERT_EQ(plain.send(IRC_SEND_PRIVMSG, {"#both", "over plain"}), 0);
  char *params[6];
  int count = 0;
  int kind = -1;
  // Other messages, such as joins and names, may come first and are skipped; -1 ends the loop if
  // the link is lost.
  while ((kind = irc_recv_message(&secure, params, &count)) != -1 && kind != IRC_RECV_PRIVMSG) {
  }
  ASSERT_EQ(kind, IRC_RECV_PRIVMSG);
  EXPECT_STREQ(params[count - 1], "over plain");
  irc_disconnect(&secure, "bye");
}

// The client certificate of a profile is shown in the handshake: the server names its
// fingerprint (in lower case, without colons) in the WHOIS of the session.
TEST(Tls, ClientCertificateIsShownToTheServer) {
  const auto server = tls_server(certificates().make("servercert", "IP:127.0.0.1", Signer::authority));
  const CertificateFiles client = certificates().make("client", "DNS:client.example", Signer::itself);
  irc_tls_t tls = tls_settings(true);
  std::snprintf(tls.client_cert, sizeof tls.client_cert, "%s", client.combined.c_str());
  irc_t irc{};
  ASSERT_TRUE(init_tls_session(&irc, server->tls_port_text(), "certuser", "", tls));
  ASSERT_EQ(irc_connect(&irc), 0) << server->log();
  char *whois[] = {const_cast<char *>("WHOIS certuser")};
  ASSERT_EQ(irc_send_message(&irc, IRC_SEND_RAW, whois, 1), 0);
  std::string expected;
  for (const char c : TestCertificates::fingerprint(client.certificate))
    if (c != ':') expected += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool named = false;
  char *params[6];
  int count = 0;
  // Stops at the fingerprint, at the end of the link or at End of WHOIS. Without the last of these
  // a server that does not name the fingerprint would leave the test waiting for a line that does
  // not come.
  for (int kind; !named && (kind = irc_recv_message(&irc, params, &count)) != -1;) {
    // An empty parameter list has no last entry, so count is checked before params[count - 1] is
    // read.
    if (kind != IRC_RECV_OTHER || count == 0) continue;
    const std::string text = params[count - 1];
    named = text.find(expected) != std::string::npos;
    if (text.find("End of WHOIS") != std::string::npos) break;
  }
  EXPECT_TRUE(named) << "no WHOIS line names " << expected;
  irc_disconnect(&irc, nullptr);
}

TEST(Tls, UnusableClientCertificateEndsTheAttempt) {
  const auto server = tls_server(certificates().make("nocert", "IP:127.0.0.1", Signer::authority));
  irc_tls_t tls = tls_settings(true);
  std::snprintf(tls.client_cert, sizeof tls.client_cert, "%s", "/nonexistent/client.pem");
  irc_t irc{};
  ASSERT_TRUE(init_tls_session(&irc, server->tls_port_text(), "nocert", "", tls));
  EXPECT_EQ(irc_connect(&irc), -1);
  irc_tls_report_t report{};
  irc_get_tls_report(&irc, &report);
  EXPECT_TRUE(std::string(report.reason).starts_with("client certificate unusable")) << report.reason;
  irc_destroy(&irc);
}

// The authorities' environment of one test, the run's own put back at the end.
class AuthorityEnvironment {
 public:
  // Both variables must be set already, because a std::string cannot be made from the null that
  // getenv returns otherwise; certificates() has set them by then. They are kept as copies, since
  // setenv may invalidate what getenv returned.
  AuthorityEnvironment(const std::string &file, const std::string &directory)
      : file_(std::getenv("SSL_CERT_FILE")), directory_(std::getenv("SSL_CERT_DIR")) {
    ::setenv("SSL_CERT_FILE", file.c_str(), 1);
    ::setenv("SSL_CERT_DIR", directory.c_str(), 1);
  }
  // Putting them back in the destructor covers a test that an ASSERT leaves early.
  ~AuthorityEnvironment() {
    ::setenv("SSL_CERT_FILE", file_.c_str(), 1);
    ::setenv("SSL_CERT_DIR", directory_.c_str(), 1);
  }

 private:
  std::string file_;
  std::string directory_;
};

// Whether a file is opened while the watch lasts.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string &path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
  }
  ~OpenWatch() { ::close(fd_); }
  bool valid() const { return fd_ >= 0; }
  // One queued IN_OPEN event is enough for true. Reading takes events out of the queue, so a
  // second call would report just what is left or has happened since.
  bool opened() const {
    alignas(inotify_event) char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

struct AuthorityPlace {
  const char *name;
  bool in_directory;  // the authority under its hash name in SSL_CERT_DIR
  bool file_opened;   // whether the file SSL_CERT_FILE names is read during the connect
};

// The bundle file holds the authority in both rows; the rows differ in whether the directory holds
// it too. With it there, the connect must succeed without opening the file.
const AuthorityPlace kPlaces[] = {
    {"DirectoryAloneTheFileUnread", true, false},
    {"FileWhenTheDirectoryLacksIt", false, true},
};

void PrintTo(const AuthorityPlace &place, std::ostream *out) { *out << place.name; }

class TrustedAuthority : public ::testing::TestWithParam<AuthorityPlace> {};

TEST_P(TrustedAuthority, IsFoundWhereverItIsAndTheFileReadOnlyWhenNeeded) {
  const auto server = tls_server(certificates().make("placed", "IP:127.0.0.1", Signer::authority));
  const std::string folder = certificates().folder() + "/" + GetParam().name;
  std::filesystem::create_directory(folder);
  const std::string file = folder + "/bundle.pem";
  std::filesystem::copy_file(certificates().authority(), file);
  const std::string directory = folder + "/hashed";
  std::filesystem::create_directory(directory);
  if (GetParam().in_directory) {
    // OpenSSL looks for an authority in a directory by a file name derived from a hash of its
    // subject, so a copy under another name would not be found.
    const std::string name = TestCertificates::hashed_name(certificates().authority());
    ASSERT_FALSE(name.empty());
    std::filesystem::copy_file(certificates().authority(), directory + "/" + name);
  }
  const AuthorityEnvironment environment(file, directory);
  // The watch starts after the copy has been written, so that the copying itself is not counted as
  // an opening.
  const OpenWatch watch(file);
  ASSERT_TRUE(watch.valid());

  const Outcome outcome = connect_once(*server, tls_settings(true));
  EXPECT_EQ(outcome.result, 0) << outcome.report.reason;
  EXPECT_EQ(outcome.report.untrusted, 0);
  EXPECT_STREQ(outcome.report.reason, "");
  EXPECT_EQ(watch.opened(), GetParam().file_opened);
}

INSTANTIATE_TEST_SUITE_P(Tls, TrustedAuthority, ::testing::ValuesIn(kPlaces),
                         [](const auto &info) { return std::string(info.param.name); });

// A session registered over TLS on a server with a certificate its authority signed.
class TlsLink : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = tls_server(certificates().make("link", "IP:127.0.0.1", Signer::authority));
    ASSERT_TRUE(init_tls_session(&irc_, server_->tls_port_text(), "linker", "", tls_settings(true)));
    irc::SessionLimits limits;
    limits.send = std::chrono::milliseconds(500);
    set_session_limits(irc_, limits);
    ASSERT_EQ(irc_connect(&irc_), 0) << server_->log();
  }
  void TearDown() override {
    // Thawed before the disconnect, so that a server frozen by the test can take part in the
    // shutdown again. The pointer is null when the test has destroyed the server itself.
    if (server_ != nullptr) server_->thaw();
    if (irc_.buf.delimiter != nullptr) irc_disconnect(&irc_, nullptr);
  }

  std::unique_ptr<NgircdServer> server_;
  irc_t irc_{};
};

TEST_F(TlsLink, SendToAServerThatTakesNothingFailsWithinTheLimit) {
  server_->freeze();
  const std::string text(400, 'y');
  char *args[] = {const_cast<char *>("linker"), const_cast<char *>(text.c_str())};
  Clock::time_point last_start = Clock::now();
  int result = 0;
  // Sends go on succeeding while the socket buffers take the data. 200000 messages of 400 letters
  // are 80 MB, more than the buffers are expected to hold, so the bound just keeps the loop
  // finite.
  for (int sent = 0; sent < 200000 && result == 0; ++sent) {
    // Taken anew before each send, so that stalled covers just the call that failed: about the 500
    // ms limit, not the time spent filling the buffers.
    last_start = Clock::now();
    result = irc_send_message(&irc_, IRC_SEND_PRIVMSG, args, 2);
  }
  ASSERT_EQ(result, -1) << "the link never filled up";
  const double stalled = seconds_since(last_start);
  EXPECT_GT(stalled, 0.4);
  EXPECT_LT(stalled, 2.0);
}

// OpenSSL writes to the socket itself, without MSG_NOSIGNAL: a send to a server that has gone
// must fail as on a plain link, not raise SIGPIPE, whose default ends the program.
TEST_F(TlsLink, SendToAServerThatHasGoneFailsAndTheProgramGoesOn) {
  server_.reset();
  char *args[] = {const_cast<char *>("linker"), const_cast<char *>("anyone there?")};
  int result = 0;
  // The first sends may still succeed, as the kernel takes data until it learns that the peer is
  // gone; up to 100 tries with 10 ms between them give it about a second.
  for (int sent = 0; sent < 100 && result == 0; ++sent) {
    result = irc_send_message(&irc_, IRC_SEND_PRIVMSG, args, 2);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(result, -1);
}

TEST_F(TlsLink, DisconnectWakesAReaderBlockedInARead) {
  auto reader = std::async(std::launch::async, [this] {
    char *params[6];
    int count = 0;
    int kind = 0;
    while ((kind = irc_recv_message(&irc_, params, &count)) != -1) {
    }
    return kind;
  });
  std::this_thread::sleep_for(300ms);
  // The 300 ms let the reader use up the lines that follow the welcome; if it has not returned by
  // then, it is blocked inside a receive, which is the state the disconnect has to end.
  ASSERT_EQ(reader.wait_for(0s), std::future_status::timeout) << "the reader is waiting for a line";
  const auto start = Clock::now();
  irc_disconnect(&irc_, "bye");
  ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_EQ(reader.get(), -1);
}

// A listening socket on a free loopback port.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the kernel choose a free one; getsockname then writes the
    // chosen port back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener &) = delete;
  Listener &operator=(const Listener &) = delete;
  std::string port_text() const { return std::to_string(port_); }
  // The next connection, or -1 when none came within limit.
  int accept_one(std::chrono::milliseconds limit) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A server that accepts the TCP connect and never answers the TLS handshake.
class SilentTlsPeer {
 public:
  std::string port_text() const { return listener_.port_text(); }

 private:
  // Nothing calls accept_one() on it: the kernel completes the TCP connect for a listening socket
  // by itself, and the client's handshake bytes stay unread.
  Listener listener_;
};

// A TLS server of one protocol version on a free loopback port: it asks its one client for a
// certificate, records whether one arrived, and closes once the handshake has ended either way.
class CertificateAskingPeer {
 public:
  CertificateAskingPeer(const CertificateFiles &files, int version) : listener_(), files_(files), version_(version) {
    thread_ = std::thread([this] { serve(); });
  }
  // The join does not wait without end: serve() gives a client 10 s to connect, and a read in the
  // handshake gives up after 5 s of silence.
  ~CertificateAskingPeer() { thread_.join(); }
  std::string port_text() const { return listener_.port_text(); }
  // Whether the client showed a certificate; waits for the handshake to end.
  bool client_certificate_seen() {
    // The mutex guards ended_ and seen_, which the server thread writes. If the handshake has not
    // ended after 10 s, the answer is what has been seen so far.
    std::unique_lock guard(mutex_);
    ended_changed_.wait_for(guard, 10s, [this] { return ended_; });
    return seen_;
  }

 private:
  // OpenSSL calls this in place of its own chain check when the client has sent a certificate, so
  // being called at all is the evidence. Returning 1 accepts it, self-signed or not, and the
  // handshake goes on.
  static int take_any(X509_STORE_CTX *, void *argument) {
    auto *peer = static_cast<CertificateAskingPeer *>(argument);
    std::lock_guard guard(peer->mutex_);
    peer->seen_ = true;
    return 1;
  }

  void serve() {
    const int fd = listener_.accept_one(10s);
    if (fd >= 0) handshake(fd);
    // The lock is taken after the handshake has returned: take_any() locks the same mutex on this
    // thread, and holding it here earlier would deadlock. ended_ is set even when no client came,
    // so the waiter is released.
    std::lock_guard guard(mutex_);
    ended_ = true;
    ended_changed_.notify_all();
  }

  void handshake(int fd) {
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(ctx, version_);
    SSL_CTX_set_max_proto_version(ctx, version_);
    SSL_CTX_use_certificate_chain_file(ctx, files_.certificate.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, files_.key.c_str(), SSL_FILETYPE_PEM);
    // SSL_VERIFY_PEER makes the server ask for a certificate. Without the flag that requires one,
    // a client that shows none can still finish the handshake, so seen_ and not the outcome of
    // SSL_accept answers the question.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, take_any, this);
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // Either way the client's certificate, if it sends one, comes before its Finished, which
    // ends the server's side of the handshake (in TLS 1.3 too).
    SSL_accept(ssl);
    // SSL_set_fd leaves the descriptor with the caller, so it is closed separately after SSL_free.
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
  }

  Listener listener_;
  CertificateFiles files_;
  int version_;
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ = false;
  bool seen_ = false;
  std::thread thread_;
};

struct ShownCertificateCase {
  const char *name;
  int version;
  Signer server_signer;
  bool pin_another;  // the profile pins a fingerprint the server's certificate does not have
  bool refused;
};

void PrintTo(const ShownCertificateCase &c, std::ostream *out) { *out << c.name; }

// Both versions are run because they place the client's certificate differently: in TLS 1.2 the
// client sends it before the server's Finished, in 1.3 after it. The pin mismatch rows use a
// certificate from the trusted authority, so the pin alone is what refuses it.
const ShownCertificateCase kShownCertificateCases[] = {
    {"Tls12Refused", TLS1_2_VERSION, Signer::itself, false, true},
    {"Tls13Refused", TLS1_3_VERSION, Signer::itself, false, true},
    {"Tls12PinMismatch", TLS1_2_VERSION, Signer::authority, true, true},
    {"Tls13PinMismatch", TLS1_3_VERSION, Signer::authority, true, true},
    {"Tls12Trusted", TLS1_2_VERSION, Signer::authority, false, false},
    {"Tls13Trusted", TLS1_3_VERSION, Signer::authority, false, false},
};

class ClientCertificate : public ::testing::TestWithParam<ShownCertificateCase> {};

// The client certificate names the user: a server whose certificate is refused, which may be
// anyone standing in for the real one, never sees it. A trusted one does, so the peer can tell.
TEST_P(ClientCertificate, IsShownOnlyToATrustedServer) {
  const ShownCertificateCase &c = GetParam();
  const CertificateFiles server_files = certificates().make(c.name, "IP:127.0.0.1", c.server_signer);
  const CertificateFiles client = certificates().make(std::string(c.name) + "client", "DNS:client.example", Signer::itself);
  CertificateAskingPeer peer(server_files, c.version);
  // The client certificate's own fingerprint serves as a pin that is well formed but does not
  // belong to the server.
  const std::string other_pin = TestCertificates::fingerprint(client.certificate);
  irc_tls_t tls = tls_settings(true, c.pin_another ? other_pin : "");
  std::snprintf(tls.client_cert, sizeof tls.client_cert, "%s", client.combined.c_str());
  irc_t irc{};
  ASSERT_TRUE(init_tls_session(&irc, peer.port_text(), "shown", "", tls));
  // Fails for the trusted rows too, because the peer closes after the handshake and never speaks
  // IRC; what sets the rows apart is checked below.
  EXPECT_EQ(irc_connect(&irc), -1);
  irc_tls_report_t report{};
  irc_get_tls_report(&irc, &report);
  EXPECT_EQ(peer.client_certificate_seen(), !c.refused);
  EXPECT_EQ(report.untrusted, c.refused ? 1 : 0) << report.reason;
  // Still named, for the offer to trust it.
  EXPECT_EQ(std::string(report.fingerprint), TestCertificates::fingerprint(server_files.certificate));
  if (c.refused) {
    EXPECT_STREQ(report.reason, c.pin_another ? "certificate does not match the trusted fingerprint"
                                              : "self-signed certificate");
  }
  irc_destroy(&irc);
}

INSTANTIATE_TEST_SUITE_P(Tls, ClientCertificate, ::testing::ValuesIn(kShownCertificateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Tls, AbortEndsAHandshakeThatIsNeverAnswered) {
  SilentTlsPeer peer;
  irc_t irc{};
  ASSERT_TRUE(init_tls_session(&irc, peer.port_text(), "stuck", "", tls_settings(true)));
  auto attempt = std::async(std::launch::async, [&irc] { return irc_connect(&irc); });
  // Gives the other thread time to get through the TCP connect and into the handshake, where the
  // abort has to reach it.
  std::this_thread::sleep_for(300ms);
  const auto start = Clock::now();
  irc_abort(&irc);
  ASSERT_EQ(attempt.wait_for(10s), std::future_status::ready);
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_EQ(attempt.get(), -1);
  irc_tls_report_t report{};
  irc_get_tls_report(&irc, &report);
  EXPECT_STREQ(report.reason, "the attempt was ended during the handshake");
  irc_destroy(&irc);
}

TEST(Tls, HandshakeSharesTheConnectLimit) {
  SilentTlsPeer peer;
  irc_t irc{};
  ASSERT_TRUE(init_tls_session(&irc, peer.port_text(), "stuck", "", tls_settings(true)));
  set_session_limits(irc, irc::SessionLimits{std::chrono::milliseconds(800)});
  const auto start = Clock::now();
  EXPECT_EQ(irc_connect(&irc), -1);
  // Nearly the whole 800 ms go to the handshake, as the TCP connect on loopback is done at once;
  // ending near that value shows that one limit covers both.
  const double took = seconds_since(start);
  EXPECT_GT(took, 0.7);
  EXPECT_LT(took, 2.0);
  irc_tls_report_t report{};
  irc_get_tls_report(&irc, &report);
  EXPECT_STREQ(report.reason, "handshake did not complete in time");
  irc_destroy(&irc);
}

}  // namespace
}  // namespace tarnwick::test

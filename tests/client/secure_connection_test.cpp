// The connection flow of a secure profile: a refused certificate ends the attempt with its
// reason and fingerprint in ".status", the question that follows trusts it for the profile and
// the next connect takes it; verification off says so at the connect; a refused login says why
// and sends none of the perform commands.
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/connection.h"
#include "ngircd_server.h"
#include "qt_test_support.h"
#include "scripted_server.h"
#include "session_fixture.h"
#include "test_certificates.h"

using tarnwick::test::CertificateFiles;
using tarnwick::test::NgircdOptions;
using tarnwick::test::NgircdServer;
using tarnwick::test::Signer;
using tarnwick::test::TestCertificates;

namespace {

class SecureConnectionTest : public SessionTest {
 protected:
  std::unique_ptr<NgircdServer> tls_server(const CertificateFiles& files) {
    NgircdOptions options;
    options.tls_certificate = files.certificate;
    options.tls_key = files.key;
    return std::make_unique<NgircdServer>(options);
  }
  std::string profile_text() const {
    std::ifstream file(folder_ / "program" / "test.ini");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  QStringList status_without_stamps() const {
    QStringList lines;
    for (const QString& line : lines_of(QStringLiteral(".status"))) lines << without_stamp(line);
    return lines;
  }

  TestCertificates certificates_;
};

TEST_F(SecureConnectionTest, RefusedCertificateIsTrustedOnRequestAndThenTaken) {
  ::setenv("SSL_CERT_FILE", certificates_.authority().c_str(), 1);
  const CertificateFiles self = certificates_.make("selfsigned", "IP:127.0.0.1", Signer::itself);
  const std::string fingerprint = TestCertificates::fingerprint(self.certificate);
  const auto server = tls_server(self);
  TestProfile profile;
  profile.port = server->tls_port_text();
  profile.server_keys = "tls=1\n";
  write_profile(profile);
  open_window();

  QString asked;
  answer_next_modal(QStringLiteral("&Yes"), &asked);
  client_send_message(UM_CONNECT);
  EXPECT_FALSE(connected());
  EXPECT_EQ(status_without_stamps(),
            (QStringList{QStringLiteral("TLS: certificate refused: self-signed certificate; SHA-256 fingerprint ") +
                             QString::fromStdString(fingerprint),
                         QStringLiteral("FAILED TO CONNECT")}));
  ASSERT_TRUE(spin_until([&] { return !asked.isEmpty(); }));
  EXPECT_TRUE(asked.contains(QString::fromStdString(fingerprint))) << asked.toStdString();
  ASSERT_TRUE(spin_until([&] { return profile_text().find("tls_fingerprint=" + fingerprint) != std::string::npos; }))
      << profile_text();
  EXPECT_NE(profile_text().find("nick=me"), std::string::npos) << "the rest of the profile is kept";

  client_send_message(UM_CONNECT);
  EXPECT_TRUE(connected()) << server->log();
}

TEST_F(SecureConnectionTest, UncheckedCertificateIsNamedAtTheConnect) {
  const CertificateFiles self = certificates_.make("unchecked", "DNS:other.example", Signer::itself);
  const auto server = tls_server(self);
  TestProfile profile;
  profile.port = server->tls_port_text();
  profile.server_keys = "tls=1\ntls_verify=0\n";
  write_profile(profile);
  open_window();
  client_send_message(UM_CONNECT);
  ASSERT_TRUE(connected()) << server->log();
  const QStringList status = status_without_stamps();
  ASSERT_FALSE(status.isEmpty());
  EXPECT_EQ(status.front(), QStringLiteral("TLS: certificate not verified (verification is off); SHA-256 fingerprint ") +
                                QString::fromStdString(TestCertificates::fingerprint(self.certificate)));
}

TEST_F(SecureConnectionTest, RefusedLoginSaysWhyAndSendsNoPerformCommand) {
  // A server of its own: the fixture's already welcomes its first connection.
  tarnwick::test::ScriptedServer login_server;
  login_server.add_script({{"USER", {":srv CAP * LS :sasl"}},
                      {"CAP REQ", {":srv CAP * ACK :sasl"}},
                      {"AUTHENTICATE PLAIN", {"AUTHENTICATE +"}},
                      {"AUTHENTICATE ", {":srv 904 me :SASL authentication failed"}}});
  TestProfile profile;
  profile.port = login_server.port_text();
  profile.reconnect_retries = 0;
  profile.perform = "PRIVMSG NickServ :identify other-secret";
  profile.server_keys = "sasl=plain\nsasl_user=me\nsasl_pass=wrong\n";
  write_profile(profile);
  open_window();
  client_send_message(UM_CONNECT);
  EXPECT_FALSE(connected());
  EXPECT_EQ(status_without_stamps(),
            (QStringList{QStringLiteral("Login failed: the server refused the login (904: SASL authentication failed)"),
                         QStringLiteral("FAILED TO CONNECT")}));
  ASSERT_TRUE(login_server.wait_for_close(1));
  for (const std::string& line : login_server.texts(1)) EXPECT_EQ(line.find("NickServ"), std::string::npos) << line;
}

// A hand-edited profile that would send its SASL password over plain TCP to another machine:
// 0.0.0.0 is no loopback address, yet Linux takes a connect to it to this machine, so a client
// that went ahead would reach the scripted server and nothing would leave the machine.
TEST_F(SecureConnectionTest, PlainLoginWithoutTlsElsewhereIsNotAttempted) {
  tarnwick::test::ScriptedServer login_server;
  login_server.add_script({{"USER", {":srv CAP * LS :sasl"}}, {"CAP REQ", {":srv CAP * ACK :sasl"}}});
  TestProfile profile;
  profile.host = "0.0.0.0";
  profile.port = login_server.port_text();
  profile.reconnect_retries = 0;
  profile.server_keys = "tls=0\nsasl=plain\nsasl_user=me\nsasl_pass=s3cret\n";
  write_profile(profile);
  open_window();
  client_send_message(UM_CONNECT);
  EXPECT_FALSE(connected());
  EXPECT_EQ(status_without_stamps(),
            (QStringList{QStringLiteral("Login failed: SASL PLAIN sends the password in the clear: turn TLS on"),
                         QStringLiteral("FAILED TO CONNECT")}));
  EXPECT_FALSE(login_server.wait_for_connections(1, std::chrono::milliseconds(300))) << login_server.dump();
}

}  // namespace

// The connection flow of a secure profile: a refused certificate ends the attempt with its
// reason and fingerprint in ".status", and the question that follows trusts it for the profile
// and connects with it; verification off says so at the connect; a refused login says why
// and sends none of the perform commands.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "client/connection.h"
#include "platform/soft_key_bar.h"
#include "resources/resource_ids.h"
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

// Adds a TLS server, the profile as it stands on disk and the stamp-free ".status" lines to the
// session fixture. GoogleTest builds a new fixture for each test, so certificates_ is not shared
// between tests.
class SecureConnectionTest : public SessionTest {
 protected:
  std::unique_ptr<NgircdServer> tls_server(const CertificateFiles& files) {
    NgircdOptions options;
    options.tls_certificate = files.certificate;
    options.tls_key = files.key;
    return std::make_unique<NgircdServer>(options);
  }
  // Opens the file afresh on each call, so polling sees what has been written since. A file that
  // cannot be opened gives an empty string.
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
  // Yes was the word to go ahead: the connect is made again at once, taking the certificate.
  EXPECT_TRUE(spin_until([&] { return connected(); })) << server->log();
  EXPECT_TRUE(status_without_stamps().contains(QStringLiteral("CONNECTED")));
}

TEST_F(SecureConnectionTest, UncheckedCertificateIsNamedAtTheConnect) {
  // This certificate signs itself and names other.example, yet with tls_verify=0 the connect must
  // succeed and only report the fingerprint.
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
  // Only the first line is compared, because the server's own lines may follow it.
  EXPECT_EQ(status.front(), QStringLiteral("TLS: certificate not verified (verification is off); SHA-256 fingerprint ") +
                                QString::fromStdString(TestCertificates::fingerprint(self.certificate)));
}

TEST_F(SecureConnectionTest, RefusedLoginSaysWhyAndSendsNoPerformCommand) {
  // A server of its own: the fixture's already welcomes its first connection.
  tarnwick::test::ScriptedServer login_server;
  // The script goes through the capability list, the request, the mechanism and the credentials,
  // and refuses only at the last step. The 904 and its text must then turn up in the status line.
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
  // The close comes first, because a search for a missing line proves something only once no more
  // lines can arrive.
  ASSERT_TRUE(login_server.wait_for_close(1));
  for (const std::string& line : login_server.texts(1)) EXPECT_EQ(line.find("NickServ"), std::string::npos) << line;
}

// The pinned certificate and another one the server shows instead, both for 127.0.0.1.
class ChangedCertificateTest : public SecureConnectionTest {
 protected:
  void SetUp() override {
    SecureConnectionTest::SetUp();
    pinned_ = TestCertificates::fingerprint(certificates_.make("pinned", "IP:127.0.0.1", Signer::itself).certificate);
    const CertificateFiles shown = certificates_.make("shown", "IP:127.0.0.1", Signer::itself);
    shown_ = TestCertificates::fingerprint(shown.certificate);
    tls_server_ = tls_server(shown);
  }
  void write_pinned_profile(const std::string& more_keys = "") {
    TestProfile profile;
    profile.port = tls_server_->tls_port_text();
    profile.server_keys = "tls=1\ntls_fingerprint=" + pinned_ + "\n" + more_keys;
    write_profile(profile);
  }
  QString changed_line() const {
    return QStringLiteral("TLS: the server's certificate has CHANGED: it is not the one trusted for this profile "
                          "(trusted %1, shown now %2). Nothing was sent. The Certificate key below shows the "
                          "warning and lets you decide.")
        .arg(QString::fromStdString(pinned_), QString::fromStdString(shown_));
  }
  bool pin_is(const std::string& fingerprint) const {
    return profile_text().find("tls_fingerprint=" + fingerprint + "\n") != std::string::npos;
  }
  // Fails the test when any box comes up within the next watch_ms.
  void expect_no_box_within(int watch_ms) {
    QString shown;
    when_modal_shows(
        [&shown](QWidget* modal) {
          shown = modal->windowTitle();
          modal->close();
        },
        watch_ms);
    spin_for(watch_ms + 100);
    EXPECT_TRUE(shown.isEmpty()) << "a box came up by itself: " << shown.toStdString();
  }

  std::string pinned_;
  std::string shown_;
  std::unique_ptr<NgircdServer> tls_server_;
};

struct DecisionCase {
  const char* name;
  const char* button;
  bool trusted;
};

void PrintTo(const DecisionCase& decision, std::ostream* out) { *out << decision.name; }

class ChangedCertificateDecision : public ChangedCertificateTest,
                                   public ::testing::WithParamInterface<DecisionCase> {};

// The same question as for a new server used to come up at once, Yes on Enter: one Return
// replaced the pin, and the login went to whoever now answered.
TEST_P(ChangedCertificateDecision, WaitsInStatusUntilTheUserOpensTheWarning) {
  write_pinned_profile("sasl=plain\nsasl_user=me\nsasl_pass=secret\n");
  open_window();
  client_send_message(UM_CONNECT);
  EXPECT_FALSE(connected());
  EXPECT_EQ(status_without_stamps(), (QStringList{changed_line(), QStringLiteral("FAILED TO CONNECT")}))
      << "no login was tried";
  expect_no_box_within(700);
  EXPECT_TRUE(pin_is(pinned_)) << profile_text();
  EXPECT_EQ(menu_bar_id(), kChangedCertificateMenuBar);
  EXPECT_EQ(tls_server_->log().find("User \"me!"), std::string::npos) << "registered: " << tls_server_->log();

  // Yes would connect, and the server offers no SASL: this answer's connect goes without.
  write_pinned_profile();
  QString caption, text, enter;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  when_modal_shows([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    if (QPushButton* button = box->defaultButton()) enter = button->text();
    icon = box->icon();
    find_button(box, QString::fromUtf8(GetParam().button))->click();
  });
  client_widgets().menu_bar->key(0)->click();
  EXPECT_EQ(caption, QStringLiteral("Certificate CHANGED"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(enter, QStringLiteral("&No"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("WARNING: the server's certificate has CHANGED."))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(pinned_))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(shown_))) << text.toStdString();

  EXPECT_EQ(connected(), GetParam().trusted) << tls_server_->log();
  EXPECT_TRUE(pin_is(GetParam().trusted ? shown_ : pinned_)) << profile_text();
  EXPECT_NE(profile_text().find("nick=me"), std::string::npos) << "the rest of the profile is kept";
  EXPECT_EQ(menu_bar_id(), GetParam().trusted ? kOnlineMenuBar : kOfflineMenuBar);
  if (!GetParam().trusted) {
    EXPECT_EQ(status_without_stamps().back(), QStringLiteral("TLS: the trusted certificate was kept; not connected."));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangedCertificateDecision,
                         ::testing::Values(DecisionCase{"Yes", "Yes", true}, DecisionCase{"No", "No", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each attempt of the run met the change again, 7.5 s apart, before the question came.
TEST_F(ChangedCertificateTest, EndsAReconnectRunAtItsFirstAttempt) {
  TestProfile plain;
  write_profile(plain);
  open_window();
  connect_client();
  write_pinned_profile();
  const auto start = std::chrono::steady_clock::now();
  client_send_message(UM_RECONNECT);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(connected());
  EXPECT_LT(took, kReconnectPause) << "a pause followed the failed attempt";
  EXPECT_EQ(status_without_stamps().count(changed_line()), 1) << status_without_stamps().join(u'\n').toStdString();
  EXPECT_EQ(status_without_stamps().back(), QStringLiteral("FAILED TO RECONNECT"));
  EXPECT_EQ(menu_bar_id(), kChangedCertificateMenuBar);
  expect_no_box_within(700);
  EXPECT_TRUE(pin_is(pinned_)) << profile_text();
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

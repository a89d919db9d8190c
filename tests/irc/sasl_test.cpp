// Capability negotiation and the SASL login during registration, against a scripted server that
// plays the CAP and AUTHENTICATE exchange line by line: the lines the client sends, in order, and
// a failed login that ends the attempt with its reason and nothing more sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "irc/irc.h"
#include "irc/sasl.h"
#include "irc/secure.h"
#include "scripted_server.h"

namespace tarnwick::test {
namespace {

// The lines a session from init() opens with, in this order, whether or not the profile asks for
// SASL; registration_then() puts them in front of what a test expects. USER is the last of them,
// so most scripts hang the server's capability list on it.
const std::vector<std::string> kRegistration = {"CAP LS 302", "NICK bob", "USER bobuser 8 * :Bob Smith"};
// base64 of "bob\0bob\0s3cret pass", worked out apart from the client's encoder.
constexpr const char *kPlainPayload = "AUTHENTICATE Ym9iAGJvYgBzM2NyZXQgcGFzcw==";

class Sasl : public ::testing::Test {
 protected:
  // The default user and password are the ones kPlainPayload encodes, so a test that passes others
  // cannot compare with that constant.
  void init(int mechanism, const char *perform = "", const std::string &user = "bob",
            const std::string &password = "s3cret pass") {
    ASSERT_EQ(irc_init(&irc, "127.0.0.1", server.port_text().c_str(), "", "bobuser", "Bob Smith", "bob", perform,
                       "", 0),
              0);
    irc_sasl_t sasl{};
    sasl.mechanism = mechanism;
    std::snprintf(sasl.user, sizeof sasl.user, "%s", user.c_str());
    std::snprintf(sasl.password, sizeof sasl.password, "%s", password.c_str());
    ASSERT_EQ(irc_set_sasl(&irc, &sasl), 0);
  }
  void TearDown() override {
    if (irc.buf.delimiter != nullptr) irc_disconnect(&irc, nullptr);
  }
  // Tests call this once something proves that the last expected line has arrived: a
  // wait_for_line, a wait_for_close, or a welcome that the script gives in answer to that line.
  std::vector<std::string> sent() { return server.texts(1); }
  std::string failure() {
    char text[256];
    irc_get_login_failure(&irc, text, sizeof text);
    return text;
  }
  static std::vector<std::string> registration_then(std::vector<std::string> more) {
    std::vector<std::string> lines = kRegistration;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  }

  ScriptedServer server;
  irc_t irc{};
};

TEST_F(Sasl, PlainLogsInBeforeTheWelcomeAndThenPerforms) {
  server.add_script({{"USER", {":srv CAP * LS :draft/example multi-prefix sasl=PLAIN,EXTERNAL"}},
                     {"CAP REQ", {":srv CAP * ACK :sasl multi-prefix"}},
                     {"AUTHENTICATE PLAIN", {"AUTHENTICATE +"}},
                     {"AUTHENTICATE ",
                      {":srv 900 bob bob!bobuser@h bob :You are now logged in as bob",
                       ":srv 903 bob :SASL authentication successful"}},
                     {"CAP END", {":srv 001 bob :Welcome bob"}}});
  init(IRC_SASL_PLAIN, "PRIVMSG NickServ :hello");
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  EXPECT_EQ(failure(), "");
  // The perform line gets no reply that irc_connect could have waited for, so the test waits until
  // the server has it before comparing the whole list.
  ASSERT_TRUE(server.wait_for_line("PRIVMSG NickServ"));
  // The request names capabilities bare: sasl=PLAIN,EXTERNAL becomes sasl, multi-prefix is taken
  // too, and draft/example is left out. sasl comes first although the server listed it last.
  EXPECT_EQ(sent(), registration_then({"CAP REQ :sasl multi-prefix", "AUTHENTICATE PLAIN", kPlainPayload, "CAP END",
                                       "PRIVMSG NickServ :hello"}))
      << server.dump();
}

TEST_F(Sasl, CapabilitiesOverSeveralLinesAndANickInUseAndAPingOnTheWay) {
  // The * before the colon marks a list that goes on, so the request must wait for the second
  // line: multi-prefix comes from the first, sasl from the last. The 433 and the PING arrive
  // before the list ends and have to be answered without upsetting it. The ACK names sasl alone,
  // which is enough to start the login.
  server.add_script({{"USER",
                      {":srv 433 * bob :Nickname is already in use", ":srv PING :on-the-way",
                       ":srv CAP * LS * :multi-prefix", ":srv CAP * LS :sasl"}},
                     {"CAP REQ", {":srv CAP * ACK :sasl"}},
                     {"AUTHENTICATE EXTERNAL", {"AUTHENTICATE +"}},
                     {"AUTHENTICATE +", {":srv 903 bob :SASL authentication successful"}},
                     {"CAP END", {":srv 001 tarnwick5 :Welcome"}}});
  init(IRC_SASL_EXTERNAL);
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  EXPECT_STREQ(irc.nick, "tarnwick5");
  const std::vector<std::string> lines = sent();
  // Three registration lines, the NICK that answers the 433, then the five compared below. The new
  // nick ends in a random number, so just its start is checked. EXTERNAL sends + as an empty
  // payload: the user and password set by init() do not appear.
  ASSERT_EQ(lines.size(), 9u) << server.dump();
  EXPECT_TRUE(lines[3].starts_with("NICK tarnwick")) << lines[3];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
            (std::vector<std::string>{"PONG :on-the-way", "CAP REQ :sasl multi-prefix", "AUTHENTICATE EXTERNAL",
                                      "AUTHENTICATE +", "CAP END"}));
}

struct FailedLogin {
  const char *name;
  Script script;
  const char *reason;                 // the start of the reason kept for the client
  std::vector<std::string> sent_after;  // what the client sent after its registration lines
  std::chrono::milliseconds waited{0};  // the least time the attempt waits before it ends
};

void PrintTo(const FailedLogin &login, std::ostream *out) { *out << login.name; }

// Runs the login up to the payload and then answers it with the numeric: 904 and "No way" give
// ":srv 904 bob :No way". The client therefore fails after sending everything in kWholeLogin.
Script refused_with_text(const std::string &numeric, const std::string &text) {
  return {{"USER", {":srv CAP * LS :sasl"}},
          {"CAP REQ", {":srv CAP * ACK :sasl"}},
          {"AUTHENTICATE PLAIN", {"AUTHENTICATE +"}},
          {"AUTHENTICATE ", {":srv " + numeric + " bob :" + text}}};
}

Script refused_with(const std::string &numeric) { return refused_with_text(numeric, "No way"); }

// What goes out when a PLAIN login gets as far as the payload. It holds no CAP END, so a client
// that went on to register after a failure would not match. It has to be defined above
// kFailedLogins, whose rows copy it while the globals are initialised in order.
const std::vector<std::string> kWholeLogin = {"CAP REQ :sasl", "AUTHENTICATE PLAIN", kPlainPayload};

// A PLAIN login whose payload the server answers with replies.
Script asked_after_payload(std::vector<std::string> replies) {
  return {{"USER", {":srv CAP * LS :sasl"}},
          {"CAP REQ", {":srv CAP * ACK :sasl"}},
          {"AUTHENTICATE PLAIN", {"AUTHENTICATE +"}},
          {"AUTHENTICATE ", std::move(replies)}};
}

// An empty sent_after means the client gave up before CAP REQ. With a SASL profile a welcome
// without a finished login is a failure too, whether the server rejected CAP with 421 or ignored
// it. A 900 alone does not count as logged in: silence after it runs out the 5 s wait, for which
// 4900 ms leaves a little room. CAP DEL must be noticed before and after the ACK, also with sasl
// second in its list.
const FailedLogin kFailedLogins[] = {
    {"Locked", refused_with("902"), "the account is locked or unavailable (902: No way)", kWholeLogin},
    {"WrongPassword", refused_with("904"), "the server refused the login (904: No way)", kWholeLogin},
    {"TooLong", refused_with("905"), "the login was too long for the server (905", kWholeLogin},
    {"Aborted", refused_with("906"), "the login was aborted (906", kWholeLogin},
    {"MechanismUnknown", refused_with("908"), "the server does not offer this mechanism (908", kWholeLogin},
    {"SaslNotOffered", {{"USER", {":srv CAP * LS :multi-prefix away-notify"}}}, "the server does not offer SASL", {}},
    {"PlainNotOffered", {{"USER", {":srv CAP * LS :sasl=EXTERNAL"}}}, "the server does not offer SASL PLAIN", {}},
    {"CapabilityRefused",
     {{"USER", {":srv CAP * LS :sasl"}}, {"CAP REQ", {":srv CAP * NAK :sasl"}}},
     "the server refused the sasl capability",
     {"CAP REQ :sasl"}},
    {"ServerWithoutCap",
     {{"CAP LS", {":srv 421 * CAP :Unknown command"}}, {"USER", {":srv 001 bob :Welcome"}}},
     "the server does not support capability negotiation",
     {}},
    {"ServerThatIgnoresCap", {{"USER", {":srv 001 bob :Welcome"}}}, "the server does not support capability negotiation",
     {}},
    {"PayloadAskedForAgain", asked_after_payload({"AUTHENTICATE +"}), "the server asked for the login a second time",
     kWholeLogin},
    {"SaslWithdrawnBeforeTheAck",
     {{"USER", {":srv CAP * LS :sasl"}}, {"CAP REQ", {":srv CAP bob DEL :sasl"}}},
     "the server withdrew SASL during the login",
     {"CAP REQ :sasl"}},
    {"SaslWithdrawnDuringTheLogin",
     {{"USER", {":srv CAP * LS :sasl"}},
      {"CAP REQ", {":srv CAP * ACK :sasl"}},
      {"AUTHENTICATE PLAIN", {":srv CAP bob DEL :away-notify sasl"}}},
     "the server withdrew SASL during the login",
     {"CAP REQ :sasl", "AUTHENTICATE PLAIN"}},
    {"LoggedInThenSilent", asked_after_payload({":srv 900 bob bob!u@h bob :You are now logged in as bob"}),
     "the server did not confirm the login (no 903)", kWholeLogin, std::chrono::milliseconds(4900)},
    {"LoggedInThenWelcomed",
     asked_after_payload({":srv 900 bob bob!u@h bob :You are now logged in as bob", ":srv 001 bob :Welcome"}),
     "the server did not confirm the login (no 903)", kWholeLogin},
};

class SaslFailure : public Sasl, public ::testing::WithParamInterface<FailedLogin> {};

// No failure waits for the registration's 30 s: a 900 waits 5 s for its 903, the rest end at once.
TEST_P(SaslFailure, EndsTheAttemptWithTheReasonAndSendsNothingMore) {
  server.add_script(GetParam().script);
  // The perform line holds a password of its own; were it sent after a failed login, it would show
  // up in sent() below.
  init(IRC_SASL_PLAIN, "PRIVMSG NickServ :identify other-secret");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(irc_connect(&irc), -1) << server.dump();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(7));
  EXPECT_GE(took, GetParam().waited);
  EXPECT_TRUE(failure().starts_with(GetParam().reason)) << failure();
  // Once the connection is closed the list of received lines can no longer grow, so the comparison
  // also proves that nothing came later.
  ASSERT_TRUE(server.wait_for_close(1)) << server.dump();
  EXPECT_EQ(sent(), registration_then(GetParam().sent_after)) << server.dump();
}

INSTANTIATE_TEST_SUITE_P(Sasl, SaslFailure, ::testing::ValuesIn(kFailedLogins),
                         [](const auto &info) { return std::string(info.param.name); });

struct OfferLength {
  const char *name;
  int lines;  // CAP LS lines, all but the last marked as continued
  bool taken;
};

void PrintTo(const OfferLength &offer, std::ostream *out) { *out << offer.name; }

const OfferLength kOfferLengths[] = {
    {"HundredLinesAreTaken", 100, true},
    {"OneMoreEndsTheAttempt", 101, false},
    {"ListWithoutEnd", 5000, false},
};

class SaslOffer : public Sasl, public ::testing::WithParamInterface<OfferLength> {};

// A server that keeps continuing its capability list would have it grow without bound.
TEST_P(SaslOffer, IsReadUpToAHundredLines) {
  std::vector<std::string> offer;
  // Makes lines - 1 continued lines, so 100 gives 99 of them plus the closing one. The numbers
  // keep the names distinct, and 400 letters of padding bring a line to about 420 bytes, within
  // the 512 of an IRC line, so 5000 of them come to some 2 MB.
  for (int i = 1; i < GetParam().lines; ++i)
    offer.push_back(":srv CAP * LS * :x" + std::to_string(i) + " " + std::string(400, 'y') + std::to_string(i));
  offer.push_back(":srv CAP * LS :sasl");
  server.add_script({{"USER", offer},
                     {"CAP REQ", {":srv CAP * ACK :sasl"}},
                     {"AUTHENTICATE PLAIN", {"AUTHENTICATE +"}},
                     {"AUTHENTICATE ", {":srv 903 bob :SASL authentication successful"}},
                     {"CAP END", {":srv 001 bob :Welcome"}}});
  init(IRC_SASL_PLAIN);
  if (GetParam().taken) {
    EXPECT_EQ(irc_connect(&irc), 0) << failure();
    return;
  }
  EXPECT_EQ(irc_connect(&irc), -1);
  EXPECT_EQ(failure(), "the server's capability list is too long");
  ASSERT_TRUE(server.wait_for_close(1)) << server.dump();
  EXPECT_EQ(sent(), kRegistration);
}

INSTANTIATE_TEST_SUITE_P(Sasl, SaslOffer, ::testing::ValuesIn(kOfferLengths),
                         [](const auto &info) { return std::string(info.param.name); });

// Server text quoted in the console line cannot drive the terminal; the reason the client keeps
// for the screen is the server's own (the screen marks controls as it draws them).
TEST_F(Sasl, RefusalTextReachesTheConsoleWithItsControlsMarked) {
  // The literal is split before 31m because a hex escape takes in every hex digit that follows it,
  // and \x9b31 would not be one byte. The two bytes before the split are U+009B, a control that
  // terminals may read like ESC [.
  server.add_script(refused_with_text("904", "\x1b[2J\x1b]0;owned\x07 wrong \xc2\x9b" "31m"));
  init(IRC_SASL_PLAIN);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(irc_connect(&irc), -1);
  const std::string console = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("login failed: the server refused the login (904: \u241b[2J\u241b]0;owned\u2407 wrong "
                         "\ufffd31m)\n"),
            std::string::npos)
      << console;
  // This loop catches the control bytes below 0x20. U+009B is made of two higher bytes and would
  // pass it; the comparison above covers that one by expecting U+FFFD in its place.
  for (const char c : console) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << console;
  EXPECT_EQ(failure(), "the server refused the login (904: \x1b[2J\x1b]0;owned\x07 wrong \xc2\x9b" "31m)");
}

// 100 + 1 + 100 + 1 + 98 bytes make exactly 400 in base64: one full line, then "+" to end it.
TEST_F(Sasl, PayloadOfAFullLineIsEndedWithAnEmptyOne) {
  // The 903 is tied to the closing AUTHENTICATE +, not to the payload, so the login cannot succeed
  // unless the client sends that empty line.
  server.add_script({{"USER", {":srv CAP * LS :sasl"}},
                     {"CAP REQ", {":srv CAP * ACK :sasl"}},
                     {"AUTHENTICATE PLAIN", {"AUTHENTICATE +"}},
                     {"AUTHENTICATE +", {":srv 903 bob :SASL authentication successful"}},
                     {"CAP END", {":srv 001 bob :Welcome"}}});
  // The payload holds the user twice, hence two runs of 100 letters, and its 300 bytes turn into
  // 400 base64 characters.
  init(IRC_SASL_PLAIN, "", std::string(100, 'u'), std::string(98, 'p'));
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  const std::vector<std::string> lines = sent();
  ASSERT_EQ(lines.size(), 8u) << server.dump();
  EXPECT_EQ(lines[5].size(), std::string("AUTHENTICATE ").size() + 400);
  EXPECT_EQ(lines[6], "AUTHENTICATE +");
  EXPECT_EQ(lines[7], "CAP END");
}

TEST_F(Sasl, ProfileWithoutSaslRegistersWithAServerThatIgnoresCapabilities) {
  // The same server makes a SASL profile fail in the ServerThatIgnoresCap row; without SASL the
  // welcome simply ends the negotiation, and no CAP END is sent.
  server.add_script({{"USER", {":srv 001 bob :Welcome"}}});
  init(IRC_SASL_NONE);
  ASSERT_EQ(irc_connect(&irc), 0) << server.dump();
  EXPECT_EQ(sent(), kRegistration);
}

TEST(SaslPayload, Base64AndLineSplitting) {
  // The length is given because the text starts with a NUL. Four bytes leave one over and get two
  // padding signs, two bytes get one, three need none.
  EXPECT_EQ(irc::base64(std::string("\0a\0b", 4)), "AGEAYg==");
  EXPECT_EQ(irc::base64("ab"), "YWI=");
  EXPECT_EQ(irc::base64("abc"), "YWJj");
  const irc::ServerLine line = irc::split_server_line(":srv CAP * LS * :sasl=PLAIN multi-prefix");
  EXPECT_EQ(line.command, "CAP");
  EXPECT_EQ(line.params, (std::vector<std::string>{"*", "LS", "*", "sasl=PLAIN multi-prefix"}));
  EXPECT_EQ(irc::split_server_line("AUTHENTICATE +").params, std::vector<std::string>{"+"});
}

struct ClearLogin {
  const char *host;
  int tls;
  int mechanism;
  bool refused;
};

// Only a password that would cross a network in the clear is refused: this machine's own
// addresses and names are not a network.
TEST(SaslPayload, PlainLoginWithoutTlsIsRefusedUnlessTheServerIsThisMachine) {
  for (const ClearLogin &login : {
           ClearLogin{"irc.example", 0, IRC_SASL_PLAIN, true},
           ClearLogin{"10.0.0.1", 0, IRC_SASL_PLAIN, true},
           ClearLogin{"0.0.0.0", 0, IRC_SASL_PLAIN, true},
           ClearLogin{"2001:db8::1", 0, IRC_SASL_PLAIN, true},
           ClearLogin{"::ffff:10.0.0.1", 0, IRC_SASL_PLAIN, true},
           ClearLogin{"localhost.example", 0, IRC_SASL_PLAIN, true},
           ClearLogin{"irc.example", 1, IRC_SASL_PLAIN, false},
           ClearLogin{"irc.example", 0, IRC_SASL_EXTERNAL, false},
           ClearLogin{"irc.example", 0, IRC_SASL_NONE, false},
           ClearLogin{"127.0.0.1", 0, IRC_SASL_PLAIN, false},
           ClearLogin{"127.200.3.4", 0, IRC_SASL_PLAIN, false},
           ClearLogin{"::1", 0, IRC_SASL_PLAIN, false},
           ClearLogin{"::ffff:127.0.0.1", 0, IRC_SASL_PLAIN, false},
           ClearLogin{"localhost", 0, IRC_SASL_PLAIN, false},
           ClearLogin{"LocalHost.", 0, IRC_SASL_PLAIN, false},
       }) {
    SCOPED_TRACE(login.host);
    const char *refusal = irc_clear_login_refusal(login.host, login.tls, login.mechanism);
    if (login.refused)
      EXPECT_STREQ(refusal, "SASL PLAIN sends the password in the clear: turn TLS on");
    else
      EXPECT_EQ(refusal, nullptr);
  }
}

// Refused before connecting: nothing reaches the server, not even the TCP connect (0.0.0.0 would
// reach this machine's scripted server, as Linux takes it).
TEST_F(Sasl, PlainLoginWithoutTlsToAnotherMachineIsNotConnected) {
  server.add_script({{"USER", {":srv CAP * LS :sasl"}}, {"CAP REQ", {":srv CAP * ACK :sasl"}}});
  ASSERT_EQ(irc_init(&irc, "0.0.0.0", server.port_text().c_str(), "", "bobuser", "Bob Smith", "bob", "", "", 0), 0);
  irc_sasl_t sasl{IRC_SASL_PLAIN, "bob", "s3cret pass"};
  ASSERT_EQ(irc_set_sasl(&irc, &sasl), 0);
  EXPECT_EQ(irc_connect(&irc), -1);
  EXPECT_EQ(failure(), "SASL PLAIN sends the password in the clear: turn TLS on");
  EXPECT_FALSE(server.wait_for_connections(1, std::chrono::milliseconds(300))) << server.dump();
}

TEST(SaslPayload, UnknownMechanismIsRefused) {
  irc_t irc{};
  irc_sasl_t sasl{};
  sasl.mechanism = 7;
  EXPECT_EQ(irc_set_sasl(&irc, &sasl), -1);
  EXPECT_EQ(irc_set_sasl(&irc, nullptr), -1);
}

}  // namespace
}  // namespace tarnwick::test

#include "irc/sasl.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/control_marks.h"
#include "irc/answers.h"
#include "irc/capabilities.h"
#include "irc/link_timer.h"
#include "irc/secure.h"
#include "irc/session_side.h"

namespace tarnwick::irc {

namespace {

// The protocol's longest AUTHENTICATE payload per line; a payload of exactly this many bytes is
// followed by an empty "+" line.
constexpr std::size_t kPayloadChunk = 400;
// A server sends 903 right behind its 900: the login is not confirmed when it takes longer.
constexpr std::chrono::milliseconds kConfirmLimit{5000};

constexpr char kUnconfirmed[] = "the server did not confirm the login (no 903)";
constexpr char kInTheClear[] = "SASL PLAIN sends the password in the clear: turn TLS on";

const char *mechanism_name(int32_t mechanism) { return mechanism == IRC_SASL_EXTERNAL ? "EXTERNAL" : "PLAIN"; }

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t end = text.find(' ');
    words.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return words;
}

bool lists_word(std::string_view text, std::string_view wanted) {
  for (const std::string &word : words_of(text))
    if (word == wanted) return true;
  return false;
}

// The message is identity, NUL, account, NUL, password, and the account name fills both of the
// first two places. Full fields give 255 + 1 + 255 + 1 + 255 = 767 bytes, or 1024 in base64, which
// send_payload splits into 400, 400 and 224.
std::string plain_payload(const irc_sasl_t &sasl) {
  std::string message;
  message.append(sasl.user).push_back('\0');
  message.append(sasl.user).push_back('\0');
  message.append(sasl.password);
  return base64(message);
}

// A chunk below 400 bytes marks the end, so a payload of exactly 400 takes two passes: the first
// sends it all, the second gets an empty substr at the string's end and sends "+". An empty
// payload, as for EXTERNAL, sends that "+" alone.
int send_payload(irc_t *irc, const std::string &encoded) {
  std::size_t at = 0;
  do {
    const std::string chunk = encoded.substr(at, kPayloadChunk);
    at += chunk.size();
    if (send_raw(irc, "AUTHENTICATE " + (chunk.empty() ? std::string("+") : chunk)) != 0) return -1;
    if (chunk.size() < kPayloadChunk) return 0;
  } while (true);
}

// The failure numerics of a login, with the words a user can act on.
const char *login_refusal(const std::string &numeric) {
  if (numeric == "902") return "the account is locked or unavailable";
  if (numeric == "904") return "the server refused the login";
  if (numeric == "905") return "the login was too long for the server";
  if (numeric == "906") return "the login was aborted";
  if (numeric == "908") return "the server does not offer this mechanism";
  return nullptr;
}

std::string refusal_reason(const ServerLine &line, const char *refusal) {
  const std::string said = line.params.empty() ? std::string() : line.params.back();
  return std::string(refusal) + " (" + line.command + (said.empty() ? "" : ": " + said) + ")";
}

// The login's lines, from the mechanism to 903. The payload goes once: a server that asks for it
// again has not taken it, and answering every "+" would hand it the password without end.
class Login {
 public:
  Login(irc_t *irc, const irc_sasl_t &sasl) : irc_(irc), sasl_(sasl) {}

  std::string run() {
    if (send_raw(irc_, std::string("AUTHENTICATE ") + mechanism_name(sasl_.mechanism)) != 0) return kLoginEnded;
    for (ServerLine line; next_registration_line(irc_, &line);)
      if (const std::optional<std::string> outcome = step(line)) return *outcome;
    return confirmation_overdue() ? kUnconfirmed : kLoginEnded;
  }

 private:
  // How the line ends the login: "" logged in, else the reason; nothing while it goes on.
  std::optional<std::string> step(const ServerLine &line) {
    if (line.command == "ERROR") return kLoginClosed;
    if (withdraws_sasl(line)) return kLoginWithdrawn;
    if (line.command == "AUTHENTICATE" && !line.params.empty() && line.params[0] == "+") return answer();
    if (line.command == "900") return logged_in();
    if (line.command == "903") return std::string();
    // A welcome before 903: the server went on without finishing the login.
    if (line.command == "001") return kUnconfirmed;
    if (const char *refusal = login_refusal(line.command)) return refusal_reason(line, refusal);
    return std::nullopt;
  }

  std::optional<std::string> answer() {
    if (payload_sent_) return "the server asked for the login a second time";
    payload_sent_ = true;
    const std::string payload = sasl_.mechanism == IRC_SASL_EXTERNAL ? std::string() : plain_payload(sasl_);
    if (send_payload(irc_, payload) != 0) return kLoginEnded;
    return std::nullopt;
  }

  bool confirmation_overdue() {
    if (confirm_ == nullptr) return false;
    confirm_->cancel();  // a routine still running has shut the link already
    return confirm_->fired();
  }

  std::optional<std::string> logged_in() {
    if (confirm_ == nullptr) confirm_ = std::make_unique<LinkTimer>(irc_, kConfirmLimit);
    return std::nullopt;
  }

  irc_t *irc_;
  const irc_sasl_t &sasl_;
  bool payload_sent_ = false;
  std::unique_ptr<LinkTimer> confirm_;  // from the 900 on
};

// Whether host names this machine, so that nothing sent to it crosses a network: a loopback
// address or the name every resolver keeps for one.
bool is_loopback_host(const char *host) {
  if (strcasecmp(host, "localhost") == 0 || strcasecmp(host, "localhost.") == 0) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host, &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

}  // namespace

ServerLine split_server_line(std::string_view line) {
  ServerLine split;
  if (line.starts_with(':')) {
    const std::size_t blank = line.find(' ');
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank);
  }
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    // A colon opens the trailing parameter only once the command is known; it then takes the rest
    // of the line, blanks included. ":srv 433 * joe :Nick in use" gives the command "433" and the
    // parameters "*", "joe" and "Nick in use".
    if (line.starts_with(':') && !split.command.empty()) {
      split.params.emplace_back(line.substr(1));
      break;
    }
    const std::size_t end = line.find(' ');
    const std::string word(line.substr(0, end));
    if (split.command.empty())
      split.command = word;
    else
      split.params.push_back(word);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return split;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes form 24 bits, read as four 6-bit indexes; missing bytes count as zero and their
  // places become "=". For "A" (0x41) value is 0x410000, the first two indexes are both 16, and
  // the result is "QQ==".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(value >> 18) & 63];
    out += kAlphabet[(value >> 12) & 63];
    out += left > 1 ? kAlphabet[(value >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[value & 63] : '=';
  }
  return out;
}

// The rules of irc_send_message hold here too: a line with CR or LF inside, or longer than 510
// bytes, is refused with -1. The const_cast only fits the parameter type; the text is not written
// to.
int send_raw(irc_t *irc, const std::string &line) {
  char *args[] = {const_cast<char *>(line.c_str())};
  return irc_send_message(irc, IRC_SEND_RAW, args, 1);
}

bool is_cap(const ServerLine &line, std::string_view subcommand) {
  return line.command == "CAP" && line.params.size() >= 3 && line.params[1] == subcommand;
}

bool wants_sasl(const irc_t &irc) { return session_sasl(irc).mechanism != IRC_SASL_NONE; }

bool next_registration_line(irc_t *irc, ServerLine *line) {
  if (read_registration_line(irc) != 0) return false;
  *line = split_server_line(irc->recv_line);
  return line->command != "433" || answer_nick_in_use(irc) == 0;
}

bool withdraws_sasl(const ServerLine &line) { return is_cap(line, "DEL") && lists_word(line.params.back(), "sasl"); }

// A reason may quote the server, whose controls must not reach a terminal as escapes.
int fail_login(irc_t *irc, const std::string &reason) {
  set_login_failure(*irc, reason);
  std::fprintf(stderr, "login failed: %s\n", console_text(reason).c_str());
  return -1;
}

int refuse_login_in_the_clear(irc_t *irc) {
  const char *refusal = irc_clear_login_refusal(irc->host, session_tls(*irc).enabled, session_sasl(*irc).mechanism);
  return refusal == nullptr ? 0 : fail_login(irc, refusal);
}

std::string sasl_offer_refusal(const Offer &offer, int32_t mechanism) {
  if (offer.names.count("sasl") == 0) return "the server does not offer SASL";
  if (offer.sasl_mechanisms.empty()) return {};  // a server of the older protocol lists none
  for (std::string_view list = offer.sasl_mechanisms; !list.empty();) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == mechanism_name(mechanism)) return {};
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return std::string("the server does not offer SASL ") + mechanism_name(mechanism);
}

std::string log_in(irc_t *irc) {
  const irc_sasl_t sasl = session_sasl(*irc);
  return Login(irc, sasl).run();
}

}  // namespace tarnwick::irc

using namespace tarnwick::irc;

extern "C" {

int irc_set_sasl(irc_t *irc, const irc_sasl_t *sasl) {
  if (irc == nullptr || sasl == nullptr) return -1;
  // Checked before anything is stored: a rejected call leaves the earlier settings in place.
  if (sasl->mechanism != IRC_SASL_NONE && sasl->mechanism != IRC_SASL_PLAIN && sasl->mechanism != IRC_SASL_EXTERNAL)
    return -1;
  irc_sasl_t copy{};
  copy.mechanism = sasl->mechanism;
  std::snprintf(copy.user, sizeof copy.user, "%s", sasl->user);
  std::snprintf(copy.password, sizeof copy.password, "%s", sasl->password);
  set_session_sasl(*irc, copy);
  return 0;
}

const char *irc_clear_login_refusal(const char *host, int32_t tls_enabled, int32_t mechanism) {
  if (mechanism != IRC_SASL_PLAIN || tls_enabled != 0 || host == nullptr || is_loopback_host(host)) return nullptr;
  return kInTheClear;
}

void irc_get_login_failure(const irc_t *irc, char *out, int size) {
  if (irc == nullptr || out == nullptr || size < 1) return;
  std::snprintf(out, static_cast<std::size_t>(size), "%s", login_failure(*irc).c_str());
}

}  // extern "C"

/*
 * Logs a session in over SASL during IRC registration and stores the settings for it.
 * negotiate_login runs the exchange in a fixed order: capability list, check of the offer,
 * request, authentication, CAP END. The steps up to CAP END return a string, where empty means go
 * on and text is the failure's reason, kept for irc_get_login_failure. Lines come in through
 * next_line and go out through send_raw. open_negotiation has to be sent first, since read_offer
 * only waits for the reply.
 */
#include "irc/sasl.h"

#include <cstdio>
#include <set>

#include "irc/answers.h"
#include "irc/secure.h"
#include "irc/session_side.h"

namespace tarnwick::irc {

namespace {

// The protocol's longest AUTHENTICATE payload per line; a payload of exactly this many bytes is
// followed by an empty "+" line.
constexpr std::size_t kPayloadChunk = 400;

// The rules of irc_send_message hold here too: a line with CR or LF inside, or longer than 510
// bytes, is refused with -1. The const_cast only fits the parameter type; the text is not written
// to.
int send_raw(irc_t *irc, const std::string &line) {
  char *args[] = {const_cast<char *>(line.c_str())};
  return irc_send_message(irc, IRC_SEND_RAW, args, 1);
}

const char *mechanism_name(int32_t mechanism) { return mechanism == IRC_SASL_EXTERNAL ? "EXTERNAL" : "PLAIN"; }

// Ends the login with reason; the console line names the reason only.
int fail(irc_t *irc, const std::string &reason) {
  set_login_failure(*irc, reason);
  std::fprintf(stderr, "login failed: %s\n", reason.c_str());
  return -1;
}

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

// What registration reads: the next line, split; false when the link failed or closed. A nick
// in use is answered on the way, as the welcome's wait does, so the login is not stuck behind it.
bool next_line(irc_t *irc, ServerLine *line) {
  if (read_registration_line(irc) != 0) return false;
  *line = split_server_line(irc->recv_line);
  // A 433 whose answer cannot be sent ends the wait as well. An answered one is still handed to
  // the caller, whose loop skips it as an unrelated line.
  return line->command != "433" || answer_nick_in_use(irc) == 0;
}

// The server went on without capability negotiation: it never knew CAP.
bool ignores_cap(const ServerLine &line) {
  return line.command == "001" || (line.command == "421" && line.params.size() > 1 && line.params[1] == "CAP");
}

// The first parameter is the client's name or "*", so the subcommand sits at index 1 and the list
// comes last: ":srv CAP * LS :sasl" has the parameters "*", "LS" and "sasl".
bool is_cap(const ServerLine &line, const char *subcommand) {
  return line.command == "CAP" && line.params.size() >= 3 && line.params[1] == subcommand;
}

struct Offer {
  std::set<std::string> names;
  std::string sasl_mechanisms;  // the value of "sasl=", empty when the server lists none
};

// Reads the capability list, over as many lines as the server needs. "" or the failure's reason.
std::string read_offer(irc_t *irc, Offer *offer) {
  for (ServerLine line; next_line(irc, &line);) {
    if (ignores_cap(line)) return "the server does not support capability negotiation";
    if (line.command == "ERROR") return "the server closed the link";
    if (!is_cap(line, "LS")) continue;
    for (const std::string &word : words_of(line.params.back())) {
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(0, equals);
      offer->names.insert(name);
      if (name == "sasl" && equals != std::string::npos) offer->sasl_mechanisms = word.substr(equals + 1);
    }
    // A list that goes on has an extra "*" before its text, as in "CAP * LS * :...", which makes
    // four parameters; the final line has three and ends the read.
    const bool more = line.params.size() >= 4 && line.params[2] == "*";
    if (!more) return {};
  }
  return "the connection ended during the login";
}

std::string check_offer(const Offer &offer, int32_t mechanism) {
  if (offer.names.count("sasl") == 0) return "the server does not offer SASL";
  if (offer.sasl_mechanisms.empty()) return {};  // a server of the older protocol lists none
  for (std::string_view list = offer.sasl_mechanisms; !list.empty();) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == mechanism_name(mechanism)) return {};
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return std::string("the server does not offer SASL ") + mechanism_name(mechanism);
}

// Requests the capabilities and waits for the answer. "" or the failure's reason.
std::string request_capabilities(irc_t *irc, const Offer &offer) {
  const bool multi_prefix = offer.names.count("multi-prefix") != 0;
  // The server accepts or refuses a request as a whole, so asking for a multi-prefix it does not
  // offer could cost the sasl capability too.
  if (send_raw(irc, multi_prefix ? "CAP REQ :sasl multi-prefix" : "CAP REQ :sasl") != 0)
    return "the connection ended during the login";
  for (ServerLine line; next_line(irc, &line);) {
    if (line.command == "ERROR") return "the server closed the link";
    if (is_cap(line, "NAK")) return "the server refused the sasl capability";
    if (!is_cap(line, "ACK")) continue;
    for (const std::string &word : words_of(line.params.back()))
      if (word == "sasl") return {};
    return "the server refused the sasl capability";
  }
  return "the connection ended during the login";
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

// The payload is held until the server's "AUTHENTICATE +"; after it the loop reads on until 903 or
// a refusal numeric, passing over unrelated lines.
std::string authenticate(irc_t *irc, const irc_sasl_t &sasl) {
  if (send_raw(irc, std::string("AUTHENTICATE ") + mechanism_name(sasl.mechanism)) != 0)
    return "the connection ended during the login";
  for (ServerLine line; next_line(irc, &line);) {
    if (line.command == "ERROR") return "the server closed the link";
    if (line.command == "AUTHENTICATE" && !line.params.empty() && line.params[0] == "+") {
      const std::string payload = sasl.mechanism == IRC_SASL_EXTERNAL ? std::string() : plain_payload(sasl);
      if (send_payload(irc, payload) != 0) return "the connection ended during the login";
      continue;
    }
    if (line.command == "903") return {};
    if (const char *refusal = login_refusal(line.command)) {
      const std::string said = line.params.empty() ? std::string() : line.params.back();
      return std::string(refusal) + " (" + line.command + (said.empty() ? "" : ": " + said) + ")";
    }
  }
  return "the connection ended during the login";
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

bool wants_sasl(const irc_t &irc) { return session_sasl(irc).mechanism != IRC_SASL_NONE; }

int open_negotiation(irc_t *irc) { return send_raw(irc, "CAP LS 302"); }

int negotiate_login(irc_t *irc) {
  // A copy, so that a change of the settings from another thread cannot mix two mechanisms within
  // one login.
  const irc_sasl_t sasl = session_sasl(*irc);
  Offer offer;
  std::string reason = read_offer(irc, &offer);
  if (reason.empty()) reason = check_offer(offer, sasl.mechanism);
  if (reason.empty()) reason = request_capabilities(irc, offer);
  if (reason.empty()) reason = authenticate(irc, sasl);
  if (!reason.empty()) return fail(irc, reason);
  // The server holds registration open until CAP END, so it goes out only after the login has
  // succeeded.
  return send_raw(irc, "CAP END");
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

void irc_get_login_failure(const irc_t *irc, char *out, int size) {
  if (irc == nullptr || out == nullptr || size < 1) return;
  std::snprintf(out, static_cast<std::size_t>(size), "%s", login_failure(*irc).c_str());
}

}  // extern "C"

#include "irc/capabilities.h"

#include <algorithm>
#include <array>

#include "irc/answers.h"
#include "irc/held_lines.h"
#include "irc/parse.h"
#include "irc/sasl.h"
#include "irc/session_side.h"
#include "irc/sts.h"
#include "irc/tags.h"
#include "irc/text.h"

namespace tarnwick::irc {

namespace {

struct Capability {
  std::string_view name;
  uint32_t bit;
};

// The capabilities the engine and the client handle, in the order they are requested. Each one
// changes what the server sends (tags, batches, prefixes), so one the client could not read is
// never asked for.
constexpr std::array kHandled = {
    Capability{"sasl", IRC_CAP_SASL},
    Capability{"multi-prefix", IRC_CAP_MULTI_PREFIX},
    Capability{"server-time", IRC_CAP_SERVER_TIME},
    Capability{"message-tags", IRC_CAP_MESSAGE_TAGS},
    Capability{"batch", IRC_CAP_BATCH},
    Capability{"cap-notify", IRC_CAP_CAP_NOTIFY},
    Capability{"echo-message", IRC_CAP_ECHO_MESSAGE},
    Capability{"labeled-response", IRC_CAP_LABELED_RESPONSE},
    Capability{"userhost-in-names", IRC_CAP_USERHOST_IN_NAMES},
    Capability{"away-notify", IRC_CAP_AWAY_NOTIFY},
    Capability{"account-notify", IRC_CAP_ACCOUNT_NOTIFY},
    Capability{"extended-join", IRC_CAP_EXTENDED_JOIN},
    Capability{"chghost", IRC_CAP_CHGHOST},
    Capability{"invite-notify", IRC_CAP_INVITE_NOTIFY},
    Capability{"chathistory", IRC_CAP_CHATHISTORY},
    Capability{"draft/chathistory", IRC_CAP_DRAFT_CHATHISTORY},
};

// Far more capability lines than any server sends. A server that never ends its list is not
// negotiating, and each name it offers is kept until the list ends; at 512 bytes a line this
// also holds the list under 64 KiB.
constexpr int kMostOfferLines = 100;
// Batches open at once: a server that opens batches without end gets its oldest forgotten.
constexpr std::size_t kMostOpenBatches = 64;

// Batch types whose lines are replayed history rather than news.
constexpr std::array<std::string_view, 3> kReplayBatches = {"chathistory", "draft/chathistory",
                                                            "znc.in/playback"};

uint32_t bit_of(std::string_view name) {
  for (const Capability &capability : kHandled)
    if (capability.name == name) return capability.bit;
  return 0;
}

std::string names_of(uint32_t bits) {
  std::string names;
  for (const Capability &capability : kHandled) {
    if ((bits & capability.bit) == 0) continue;
    if (!names.empty()) names += ' ';
    names += capability.name;
  }
  return names;
}

template <typename Each>
void for_each_word(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return;
    text.remove_prefix(start);
    const std::size_t end = text.find(' ');
    each(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
}

// The handled capabilities a list names ("name=value" counts as name; "-name" as well, with
// *withdrawn collecting those).
uint32_t bits_listed(std::string_view list, uint32_t *withdrawn = nullptr) {
  uint32_t bits = 0;
  for_each_word(list, [&](std::string_view word) {
    const bool minus = word.starts_with('-');
    if (minus) word.remove_prefix(1);
    const uint32_t bit = bit_of(word.substr(0, word.find('=')));
    if (minus && withdrawn != nullptr) *withdrawn |= bit;
    if (!minus) bits |= bit;
  });
  return bits;
}

enum class OfferEnd { listed, welcomed, unknown, too_long, closed, ended };

// Reads the capability list, over as many lines as the server needs; *welcome keeps a 001 that
// came instead.
OfferEnd read_offer(irc_t *irc, Offer *offer, ServerLine *welcome) {
  int lines = 0;
  for (ServerLine line; next_registration_line(irc, &line);) {
    if (line.command == "001") {
      *welcome = line;
      return OfferEnd::welcomed;
    }
    if (line.command == "421" && line.params.size() > 1 && line.params[1] == "CAP") return OfferEnd::unknown;
    if (line.command == "ERROR") return OfferEnd::closed;
    if (!is_cap(line, "LS")) continue;
    if (++lines > kMostOfferLines) return OfferEnd::too_long;
    for_each_word(line.params.back(), [&](std::string_view word) {
      const std::size_t equals = word.find('=');
      const std::string name(word.substr(0, equals));
      if (name == "sasl" && equals != std::string_view::npos) offer->sasl_mechanisms = word.substr(equals + 1);
      if (name == "sts" && equals != std::string_view::npos) offer->sts = std::string(word.substr(equals + 1));
      offer->names.insert(name);
    });
    const bool more = line.params.size() >= 4 && line.params[2] == "*";
    if (!more) return OfferEnd::listed;
  }
  return OfferEnd::ended;
}

std::string offer_failure(OfferEnd end) {
  switch (end) {
    case OfferEnd::listed: return {};
    case OfferEnd::welcomed:
    case OfferEnd::unknown: return "the server does not support capability negotiation";
    case OfferEnd::too_long: return "the server's capability list is too long";
    case OfferEnd::closed: return kLoginClosed;
    case OfferEnd::ended: break;
  }
  return kLoginEnded;
}

// What to ask for of the offer: everything handled that it names, sasl only for a login.
uint32_t wanted_of(const Offer &offer, bool sasl) {
  uint32_t wanted = 0;
  for (const Capability &capability : kHandled)
    if (offer.names.contains(std::string(capability.name))) wanted |= capability.bit;
  return sasl ? wanted : wanted & ~IRC_CAP_SASL;
}

// Waits for the server's answer to the request. "" or the failure's reason; a refusal fails only
// a login that needed sasl.
std::string await_answer(irc_t *irc, bool sasl) {
  constexpr char kRefused[] = "the server refused the sasl capability";
  for (ServerLine line; next_registration_line(irc, &line);) {
    if (line.command == "ERROR") return kLoginClosed;
    if (sasl && withdraws_sasl(line)) return kLoginWithdrawn;
    if (is_cap(line, "NAK")) return sasl ? kRefused : "";
    if (!is_cap(line, "ACK")) continue;
    const uint32_t enabled = bits_listed(line.params.back());
    set_capabilities(*irc, enabled);
    return sasl && (enabled & IRC_CAP_SASL) == 0 ? kRefused : "";
  }
  return kLoginEnded;
}

// The end of a negotiation that cannot go on: the server registers the client without them.
int end_negotiation(irc_t *irc) { return send_raw(irc, "CAP END"); }

int negotiate_without_login(irc_t *irc, OfferEnd end, const ServerLine &welcome, const Offer &offer,
                            bool *welcomed) {
  switch (end) {
    case OfferEnd::welcomed:
      if (!welcome.params.empty()) copy_bounded(irc->nick, welcome.params[0].c_str());
      *welcomed = true;
      return 0;
    case OfferEnd::unknown: return 0;
    case OfferEnd::too_long: return end_negotiation(irc);
    case OfferEnd::closed:
    case OfferEnd::ended: return -1;
    case OfferEnd::listed: break;
  }
  const uint32_t wanted = wanted_of(offer, false);
  if (wanted != 0) {
    if (send_raw(irc, "CAP REQ :" + names_of(wanted)) != 0) return -1;
    if (!await_answer(irc, false).empty()) return -1;
  }
  return end_negotiation(irc);
}

int negotiate_with_login(irc_t *irc, OfferEnd end, const Offer &offer) {
  std::string reason = offer_failure(end);
  if (reason.empty()) reason = sasl_offer_refusal(offer, session_sasl(*irc).mechanism);
  if (reason.empty() && send_raw(irc, "CAP REQ :" + names_of(wanted_of(offer, true))) != 0) reason = kLoginEnded;
  if (reason.empty()) reason = await_answer(irc, true);
  if (reason.empty()) reason = log_in(irc);
  if (!reason.empty()) return fail_login(irc, reason);
  return end_negotiation(irc);
}

// CAP ACK, NAK, NEW and DEL while connected. New capabilities the engine handles are asked for
// once: one request at a time for each, so a storm of NEW and DEL costs a request per answer at
// most.
int answer_capability_line(irc_t *irc, const ServerLine &line) {
  if (line.params.size() < 3) return 0;
  Ircv3Reading &reading = ircv3_reading(*irc);
  const std::string &subcommand = line.params[1];
  uint32_t withdrawn = 0;
  const uint32_t listed = bits_listed(line.params.back(), &withdrawn) & ~IRC_CAP_SASL;
  uint32_t enabled = irc_get_capabilities(irc);
  if (subcommand == "ACK") {
    enabled = (enabled | listed) & ~withdrawn;
    reading.requested &= ~(listed | withdrawn);
  } else if (subcommand == "NAK") {
    reading.requested &= ~listed;
  } else if (subcommand == "DEL") {
    enabled &= ~listed;
  } else if (subcommand == "NEW") {
    const uint32_t wanted = listed & ~enabled & ~reading.requested;
    if (wanted != 0) {
      reading.requested |= wanted;
      if (send_raw(irc, "CAP REQ :" + names_of(wanted)) != 0) return -1;
    }
  }
  set_capabilities(*irc, enabled);
  return 0;
}

const OpenBatch *find_batch(const Ircv3Reading &reading, std::string_view reference) {
  for (const OpenBatch &batch : reading.batches)
    if (batch.reference == reference) return &batch;
  return nullptr;
}

void tell_batch(irc_t &irc, const OpenBatch *batch) {
  if (batch == nullptr) {
    irc.recv_batch[0] = '\0';
    irc.recv_batch_serial = 0;
    return;
  }
  const std::size_t size = std::min(batch->told.size(), sizeof irc.recv_batch - 1);
  batch->told.copy(irc.recv_batch, size);
  irc.recv_batch[size] = '\0';
  irc.recv_batch_serial = batch->serial;
}

std::string told_batch(const ServerLine &line) {
  std::string told;
  for (std::size_t i = 1; i < line.params.size(); ++i) {
    if (i > 1) told += ' ';
    told += line.params[i];
  }
  return told.substr(0, sizeof(irc_t::recv_batch) - 1);
}

std::string_view line_tags(const irc_t &irc) {
  return {irc.recv_tags, static_cast<std::size_t>(irc.recv_tags_size)};
}

// The label the line answers: its own tag, else that of the labeled batch it is in.
std::optional<std::string_view> line_label(const irc_t &irc) {
  if (const std::optional<std::string_view> own = find_tag(line_tags(irc), "label")) return own;
  const OpenBatch *batch = batch_of_line(irc);
  if (batch == nullptr || batch->label.empty()) return std::nullopt;
  return batch->label;
}

// "BATCH +reference type ..." opens, "BATCH -reference" closes; a batch inside one of replayed
// history replays it as well, and one inside another belongs to the other's tree, whose lines
// are held back until its outermost batch ends.
void note_batch(irc_t &irc, const ServerLine &line) {
  if (line.params.empty() || line.params[0].size() < 2) return;
  Ircv3Reading &reading = ircv3_reading(irc);
  const std::string &word = line.params[0];
  const std::string reference = word.substr(1);
  auto &batches = reading.batches;
  if (word[0] == '-') {
    release_tree(reading, reference);
    std::erase_if(batches, [&](const OpenBatch &batch) { return batch.reference == reference; });
    return;
  }
  if (word[0] != '+') return;
  const bool typed_replay = line.params.size() > 1 && std::find(kReplayBatches.begin(), kReplayBatches.end(),
                                                                line.params[1]) != kReplayBatches.end();
  const OpenBatch *outer = batch_of_line(irc);
  const bool replay = typed_replay || (outer != nullptr && outer->replay);
  std::string root = outer != nullptr ? outer->root : reference;
  if (batches.size() >= kMostOpenBatches) {
    release_tree(reading, batches.front().reference);
    batches.erase(batches.begin());
  }
  std::string label(line_label(irc).value_or(std::string_view()));
  batches.push_back(OpenBatch{reference, replay, std::move(root), told_batch(line), ++reading.serials, 0, 0,
                              false, std::move(label)});
}

}  // namespace

int open_negotiation(irc_t *irc) { return send_raw(irc, "CAP LS 302"); }

int negotiate_capabilities(irc_t *irc, bool *welcomed) {
  *welcomed = false;
  Offer offer;
  ServerLine welcome;
  const OfferEnd end = read_offer(irc, &offer, &welcome);
  // A plain link told to come back with TLS goes no further: no login, no request, not even
  // CAP END, so the server registers nothing in the clear.
  if (end == OfferEnd::listed && offer.sts && note_sts_offer(*irc, *offer.sts)) return -1;
  if (wants_sasl(*irc)) return negotiate_with_login(irc, end, offer);
  return negotiate_without_login(irc, end, welcome, offer, welcomed);
}

void set_capabilities(irc_t &irc, uint32_t capabilities) {
  __atomic_store_n(&irc.capabilities, capabilities, __ATOMIC_RELEASE);
}

int take_capability_line(irc_t *irc, std::string_view line) {
  const std::size_t start = command_start(line);
  if (start == std::string_view::npos) return 0;
  const std::string_view command = line.substr(start, line.find(' ', start) - start);
  // TAGMSG carries nothing shown; ACK says a labeled command had no reply.
  if (command == "TAGMSG" || command == "ACK") return 1;
  if (command != "CAP" && command != "BATCH") return 0;
  const ServerLine split = split_server_line(line);
  if (command == "BATCH") {
    note_batch(*irc, split);
    return 1;
  }
  return answer_capability_line(irc, split) == 0 ? 1 : -1;
}

void mark_batch(irc_t &irc, const OpenBatch *batch) {
  irc.recv_replayed = batch != nullptr && batch->replay ? 1 : 0;
  tell_batch(irc, batch);
}

const OpenBatch *batch_of_line(const irc_t &irc) {
  const std::string_view tags(irc.recv_tags, static_cast<std::size_t>(irc.recv_tags_size));
  const std::optional<std::string_view> reference = find_tag(tags, "batch");
  return reference ? find_batch(ircv3_reading(irc), *reference) : nullptr;
}

// The reply's reader needs one place to look: a line of a labeled batch gets its batch's label
// as a tag of its own, when there is room for it.
void carry_batch_label(irc_t &irc, const OpenBatch &batch) {
  if (batch.label.empty() || find_tag(line_tags(irc), "label")) return;
  constexpr std::string_view kKey{"label\0", 6};
  const std::size_t used = static_cast<std::size_t>(irc.recv_tags_size);
  if (used + kKey.size() + batch.label.size() + 1 > sizeof irc.recv_tags) return;
  char *at = irc.recv_tags + used;
  at = std::copy(kKey.begin(), kKey.end(), at);
  at = std::copy(batch.label.begin(), batch.label.end(), at);
  *at++ = '\0';
  irc.recv_tags_size = static_cast<int32_t>(at - irc.recv_tags);
}

}  // namespace tarnwick::irc

extern "C" uint32_t irc_get_capabilities(const irc_t *irc) {
  return irc == nullptr ? 0 : __atomic_load_n(&irc->capabilities, __ATOMIC_ACQUIRE);
}

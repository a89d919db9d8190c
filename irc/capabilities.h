// IRCv3 capability negotiation: what the engine asks for at registration (CAP LS 302, CAP REQ,
// CAP END, the SASL login between), the CAP lines the server sends while connected (ACK, NAK,
// NEW, DEL) and the batches it opens around the lines of replayed history.
#ifndef TARNWICK_IRC_CAPABILITIES_H
#define TARNWICK_IRC_CAPABILITIES_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "irc/irc.h"

namespace tarnwick::irc {

struct ServerLine;

// What the server's CAP LS offered.
struct Offer {
  std::set<std::string> names;
  std::string sasl_mechanisms;  // the value of "sasl=", empty when the server lists none
  std::optional<std::string> sts;  // the value of "sts=", when offered with one
};

// Sends "CAP LS 302"; 0 or -1 as a send.
int open_negotiation(irc_t *irc);

// After CAP LS, NICK and USER: reads the capability list (over as many lines as the server
// needs, at most 100), requests in one CAP REQ what the engine handles of it (sasl first, for a
// session that logs in), logs in and sends "CAP END". A server that does not know CAP (421, or a
// welcome before the list) is used without capabilities: *welcomed tells that its 001 was taken
// here. A refused request leaves those capabilities off. 0 when registration goes on; -1 when
// the link failed, or for a login, with the reason kept for irc_get_login_failure.
int negotiate_capabilities(irc_t *irc, bool *welcomed);

// The enabled set, as the reader changes it.
void set_capabilities(irc_t &irc, uint32_t capabilities);

// Whether the engine takes this line (without its tags) itself: CAP, BATCH and TAGMSG. 1 when
// taken, 0 when it is for the caller, -1 when a capability request could not be sent.
int take_capability_line(irc_t *irc, std::string_view line);

struct OpenBatch;

// The open batch named by the "batch" tag in irc->recv_tags; null when none.
const OpenBatch *batch_of_line(const irc_t &irc);
// Sets irc->recv_replayed and irc->recv_batch for a message of batch, the one its tags name
// (null: outside any).
void mark_batch(irc_t &irc, const OpenBatch *batch);
// Gives a message inside a labeled-response batch the batch's label as its own "label" tag.
void carry_batch_label(irc_t &irc, const OpenBatch &batch);

}  // namespace tarnwick::irc

#endif

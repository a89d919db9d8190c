// The lines inside a batch, held back until the batch ends so that its lines are handed on
// together (a netsplit's quits, a history's lines) rather than among whatever else arrives. The
// batches nested in one share their outermost batch's hold. A hold is bounded: past its lines or
// bytes it hands on what it held and lets the rest of its batch pass as it comes, and a link that
// fails hands on everything still held before the failure is told.
#ifndef TARNWICK_IRC_HELD_LINES_H
#define TARNWICK_IRC_HELD_LINES_H

#include <string_view>

#include "irc/irc.h"

namespace tarnwick::irc {

struct Ircv3Reading;
struct OpenBatch;

// The most lines, and bytes, one outermost batch holds back.
inline constexpr int kMostHeldLines = 10000;
inline constexpr std::size_t kMostHeldBytes = 1 << 20;

// Keeps the line in recv_line and recv_tags when batch, the one its tags name, holds it: true when kept (or, past the
// bound, released behind what its batch held), false when it is to be handled now. A BATCH or CAP
// line is never held: it changes how the lines after it read.
bool hold_batched_line(irc_t &irc, const OpenBatch &batch);
// Whether a released line waits to be handed on.
bool has_released_line(const irc_t &irc);
// The next released line, as the rest of the line's handling wants it: into recv_line and
// recv_tags, with recv_replayed and recv_batch as they were when it arrived.
void take_released_line(irc_t &irc);
// The released line that take_released_line would take, without its tags.
std::string_view next_released_line(const irc_t &irc);
// The lines held for the tree of the outermost batch root, in the order they came, move to the
// released ones.
void release_tree(Ircv3Reading &reading, std::string_view root);
// Every held line is released; false when none was held.
bool release_all(irc_t &irc);

}  // namespace tarnwick::irc

#endif

/*
 * Parks copies of batched lines and later feeds them back through the record's receive fields. A
 * line moves from `held` to `released` when its tree is released, its bounds are passed or
 * everything is let go, and then into recv_line, one per call. Callers must see has_released_line
 * return true before they peek or take, because both read the front of the queue unchecked.
 */
#include "irc/held_lines.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "irc/capabilities.h"
#include "irc/session_side.h"

namespace tarnwick::irc {

namespace {

// BATCH and CAP lines change how the lines after them read: they are taken as they come.
bool changes_reading(std::string_view line) {
  // Skips a prefix to reach the command: in ":a.example BATCH -x" the blank is at 10 and the
  // command starts at 11.
  const std::size_t blank = line.starts_with(':') ? line.find(' ') : 0;
  if (blank == std::string_view::npos) return false;
  const std::size_t start = line.find_first_not_of(' ', blank);
  if (start == std::string_view::npos) return false;
  const std::string_view command = line.substr(start);
  return command.starts_with("BATCH ") || command.starts_with("CAP ");
}

OpenBatch *open_root(Ircv3Reading &reading, std::string_view root) {
  const auto found = std::find_if(reading.batches.begin(), reading.batches.end(),
                                  [&](const OpenBatch &batch) { return batch.reference == root; });
  return found == reading.batches.end() ? nullptr : &*found;
}

// Copies the batch's details along with the text, so the line can be handed on after its batch has
// closed.
HeldLine held_copy(const irc_t &irc, const OpenBatch &batch) {
  return HeldLine{batch.root,
                  std::string(irc.recv_line),
                  std::string(irc.recv_tags, static_cast<std::size_t>(irc.recv_tags_size)),
                  batch.told,
                  batch.serial,
                  batch.replay};
}

}  // namespace

bool hold_batched_line(irc_t &irc, const OpenBatch &batch) {
  if (changes_reading(irc.recv_line)) return false;
  Ircv3Reading &reading = ircv3_reading(irc);
  // A tree whose outermost batch was forgotten (too many open) holds nothing more.
  OpenBatch *root = open_root(reading, batch.root);
  if (root == nullptr || root->passing) return false;
  HeldLine line = held_copy(irc, batch);
  const std::size_t bytes = line.line.size() + line.tags.size();
  // With 1,048,500 bytes held, a line of 76 still fits and one of 77 does not. The overflowing
  // line goes in after the release, which keeps arrival order; later lines of the tree stop at the
  // `passing` test above.
  if (root->held_lines >= kMostHeldLines || root->held_bytes + bytes > kMostHeldBytes) {
    root->passing = true;
    release_tree(reading, root->reference);
    reading.released.push_back(std::move(line));
    return true;
  }
  ++root->held_lines;
  root->held_bytes += bytes;
  reading.held.push_back(std::move(line));
  return true;
}

bool has_released_line(const irc_t &irc) { return !ircv3_reading(irc).released.empty(); }

std::string_view next_released_line(const irc_t &irc) { return ircv3_reading(irc).released.front().line; }

void take_released_line(irc_t &irc) {
  auto &released = ircv3_reading(irc).released;
  const HeldLine &line = released.front();
  // Both were taken from recv_line and recv_tags, so they fit there again.
  std::memcpy(irc.recv_line, line.line.c_str(), line.line.size() + 1);
  // Copied by size because the tags contain NUL separators.
  std::memcpy(irc.recv_tags, line.tags.data(), line.tags.size());
  irc.recv_tags_size = static_cast<int32_t>(line.tags.size());
  irc.recv_replayed = line.replayed ? 1 : 0;
  std::memcpy(irc.recv_batch, line.told.c_str(), line.told.size() + 1);
  irc.recv_batch_serial = line.serial;
  released.pop_front();
}

void release_tree(Ircv3Reading &reading, std::string_view root) {
  // The batch may no longer be open; its lines are released all the same.
  if (OpenBatch *batch = open_root(reading, root)) {
    batch->held_lines = 0;
    batch->held_bytes = 0;
  }
  auto &held = reading.held;
  const auto of_tree = [&](const HeldLine &line) { return line.root == root; };
  if (std::none_of(held.begin(), held.end(), of_tree)) return;
  // Stable, so both groups keep their order: releasing A from A1 B1 A2 B2 leaves B1 B2 held and
  // appends A1 A2.
  const auto rest = std::stable_partition(held.begin(), held.end(), [&](const HeldLine &line) { return !of_tree(line); });
  std::move(rest, held.end(), std::back_inserter(reading.released));
  held.erase(rest, held.end());
}

bool release_all(irc_t &irc) {
  Ircv3Reading &reading = ircv3_reading(irc);
  if (reading.held.empty()) return false;
  std::move(reading.held.begin(), reading.held.end(), std::back_inserter(reading.released));
  reading.held.clear();
  // Keeps batches still open from holding further lines.
  for (OpenBatch &batch : reading.batches) batch.passing = true;
  return true;
}

}  // namespace tarnwick::irc

#include "ui/nick_table.h"

#include <utility>

namespace {

// At most four slots in five taken: a look-up for a nick that is not there (every new member)
// then probes a few neighbouring slots on average. A channel of 200 members fits 256 slots.
bool fits(std::size_t count, std::size_t capacity) { return count * 5 <= capacity * 4; }

constexpr std::size_t kSmallestCapacity = 4;

}  // namespace

void NickTable::insert(std::uint64_t hash, QString text) {
  if (!fits(size_ + 1, capacity_)) grow_to(capacity_ == 0 ? kSmallestCapacity : capacity_ * 2);
  place(hash, std::move(text));
  ++size_;
}

void NickTable::reserve(std::size_t count) {
  std::size_t capacity = capacity_ == 0 ? kSmallestCapacity : capacity_;
  while (!fits(count, capacity)) capacity *= 2;
  if (capacity != capacity_) grow_to(capacity);
}

bool NickTable::erase_one(std::uint64_t hash, const QString& text) {
  if (size_ == 0) return false;
  for (std::size_t at = home(hash); !slots_[at].empty(); at = next(at))
    if (slots_[at].hash == hash && slots_[at].text == text) {
      erase_at(at);
      return true;
    }
  return false;
}

void NickTable::clear() {
  slots_.reset();
  capacity_ = 0;
  size_ = 0;
}

void NickTable::grow_to(std::size_t capacity) {
  std::unique_ptr<Slot[]> old = std::exchange(slots_, std::make_unique<Slot[]>(capacity));
  const std::size_t old_capacity = std::exchange(capacity_, capacity);
  for (std::size_t i = 0; i < old_capacity; ++i)
    if (!old[i].empty()) place(old[i].hash, std::move(old[i].text));
}

void NickTable::place(std::uint64_t hash, QString&& text) {
  std::size_t at = home(hash);
  while (!slots_[at].empty()) at = next(at);
  slots_[at].hash = hash;
  slots_[at].text = std::move(text);
}

// Every entry after the hole up to the next empty slot is still found from its home if it moves
// into the hole, unless its home lies after the hole: those stay, the others fill it in turn.
void NickTable::erase_at(std::size_t hole) {
  const std::size_t mask = capacity_ - 1;
  slots_[hole].text = QString();
  for (std::size_t at = next(hole); !slots_[at].empty(); at = next(at)) {
    const std::size_t from_home = (at - home(slots_[at].hash)) & mask;
    const std::size_t from_hole = (at - hole) & mask;
    if (from_home < from_hole) continue;
    slots_[hole].hash = slots_[at].hash;
    slots_[hole].text = std::exchange(slots_[at].text, QString());
    hole = at;
  }
  --size_;
}

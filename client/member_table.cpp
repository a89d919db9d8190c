#include "client/member_table.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// At most four slots in five taken: a look-up for a nick that is not there (every new member)
// then probes a few neighbouring slots on average. A channel of 200 members fits 256 slots.
bool fits(std::size_t count, std::size_t capacity) { return count * 5 <= capacity * 4; }

constexpr std::size_t kSmallestCapacity = 4;

}  // namespace

bool equal_folded(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case, compared a block at a time
  for (qsizetype i = 0; i < a.size(); ++i)
    if (fold(a[i].unicode()) != fold(b[i].unicode())) return false;
  return true;
}

std::uint32_t folded_hash(QStringView name) {
  // FNV-1a over the folded units: names are short.
  std::uint32_t hash = 2166136261u;
  for (QChar c : name) {
    hash ^= fold(c.unicode());
    hash *= 16777619u;
  }
  return hash;
}

NickText::NickText(QStringView text) {
  const auto size = static_cast<std::size_t>(text.size());
  block_ = static_cast<Block*>(::operator new(sizeof(Block) + size * sizeof(char16_t)));
  block_->holders = 1;
  block_->size = static_cast<std::uint32_t>(size);
  // A null view's characters are a null pointer, which memcpy must not be given even for none.
  if (size != 0) std::memcpy(block_ + 1, text.utf16(), size * sizeof(char16_t));
}

NickText& NickText::operator=(const NickText& other) noexcept {
  if (block_ == other.block_) return *this;
  release();
  block_ = other.block_;
  hold();
  return *this;
}

NickText& NickText::operator=(NickText&& other) noexcept {
  if (this == &other) return *this;
  release();
  block_ = std::exchange(other.block_, nullptr);
  return *this;
}

void NickText::release() {
  if (block_ != nullptr && --block_->holders == 0) ::operator delete(block_);
  block_ = nullptr;
}

QStringView NickText::view() const {
  if (block_ == nullptr) return {};
  return QStringView(reinterpret_cast<const char16_t*>(block_ + 1),
                     static_cast<qsizetype>(block_->size));
}

size_t qHash(const NickText& text, size_t seed) { return qHash(text.view(), seed); }

std::size_t MemberTable::slot_of(QStringView nick, std::uint32_t hash) const {
  if (size_ == 0) return capacity_;
  for (std::size_t at = home(hash); !slots_[at].empty(); at = next(at))
    if (slots_[at].hash == hash && equal_folded(slots_[at].nick, nick)) return at;
  return capacity_;
}

MemberTable::Member* MemberTable::find(QStringView nick) {
  const std::size_t at = slot_of(nick, folded_hash(nick));
  return at == capacity_ ? nullptr : &slots_[at];
}

const MemberTable::Member* MemberTable::find(QStringView nick) const {
  const std::size_t at = slot_of(nick, folded_hash(nick));
  return at == capacity_ ? nullptr : &slots_[at];
}

MemberTable::Member& MemberTable::insert(QStringView nick, std::uint32_t prefixes) {
  return add(Member{folded_hash(nick), prefixes, NickText(nick)});
}

MemberTable::Member& MemberTable::find_or_insert(QStringView nick, std::uint32_t prefixes,
                                                 bool& added) {
  const std::uint32_t hash = folded_hash(nick);
  const std::size_t at = slot_of(nick, hash);
  added = at == capacity_;
  if (!added) return slots_[at];
  return add(Member{hash, prefixes, NickText(nick)}, capacity_ >= kFillingCapacity ? 4 : 2);
}

MemberTable::Member& MemberTable::add(Member&& member, std::size_t growth) {
  if (!fits(size_ + 1, capacity_))
    grow_to(capacity_ == 0 ? kSmallestCapacity : capacity_ * growth);
  ++size_;
  return place(std::move(member));
}

bool MemberTable::erase(QStringView nick) {
  const std::size_t at = slot_of(nick, folded_hash(nick));
  if (at == capacity_) return false;
  erase_at(at);
  return true;
}

void MemberTable::reserve(std::size_t count) {
  std::size_t capacity = capacity_ == 0 ? kSmallestCapacity : capacity_;
  while (!fits(count, capacity)) capacity *= 2;
  if (capacity != capacity_) grow_to(capacity);
}

std::size_t MemberTable::least_capacity(std::size_t count) {
  std::size_t capacity = kSmallestCapacity;
  while (!fits(count, capacity)) capacity *= 2;
  return capacity;
}

void MemberTable::fit() {
  if (size_ == 0) return;
  if (const std::size_t least = least_capacity(size_); least < capacity_) grow_to(least);
}

void MemberTable::clear() {
  slots_.reset();
  capacity_ = 0;
  size_ = 0;
}

void MemberTable::grow_to(std::size_t capacity) {
  std::unique_ptr<Member[]> old = std::exchange(slots_, std::make_unique<Member[]>(capacity));
  const std::size_t old_capacity = std::exchange(capacity_, capacity);
  for (std::size_t i = 0; i < old_capacity; ++i)
    if (!old[i].empty()) place(std::move(old[i]));
}

MemberTable::Member& MemberTable::place(Member&& member) {
  std::size_t at = home(member.hash);
  while (!slots_[at].empty()) at = next(at);
  slots_[at] = std::move(member);
  return slots_[at];
}

// Every member after the hole up to the next empty slot is still found from its home if it moves
// into the hole, unless its home lies after the hole: those stay, the others fill it in turn.
void MemberTable::erase_at(std::size_t hole) {
  const std::size_t mask = capacity_ - 1;
  slots_[hole] = Member{};
  for (std::size_t at = next(hole); !slots_[at].empty(); at = next(at)) {
    const std::size_t from_home = (at - home(slots_[at].hash)) & mask;
    const std::size_t from_hole = (at - hole) & mask;
    if (from_home < from_hole) continue;
    slots_[hole] = std::exchange(slots_[at], Member{});
    hole = at;
  }
  --size_;
}

// The nick index's store: entry texts by a 64-bit hash of their bare nick, several texts per hash
// allowed (a channel may list one nick many times, and unrelated nicks may share a hash).
//
// One flat array of slots with linear probing, instead of a node and a bucket per entry: a
// channel of a few hundred members took more memory in nodes and buckets (56 bytes a member)
// than the 32 bytes a slot holds here, at most four in five taken. An erase shifts
// the entries after it back instead of leaving markers, so a look-up ends at the first empty slot
// however often the table was changed. Window thread only, like the lists it mirrors.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class NickTable {
public:
  NickTable() = default;
  NickTable(NickTable&&) noexcept = default;
  NickTable& operator=(NickTable&&) noexcept = default;

  // text must not be a null QString (a null text marks an empty slot).
  void insert(std::uint64_t hash, QString text);
  // Room for count entries in all without growing on the way.
  void reserve(std::size_t count);
  // Calls visit(text) for each entry stored under hash; visit must not change the table.
  template <typename Visit>
  void for_each(std::uint64_t hash, Visit visit) const;
  // Removes one entry stored under hash whose text equals text; false when there is none.
  bool erase_one(std::uint64_t hash, const QString& text);
  // Removes every entry and gives the slots back.
  void clear();

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

private:
  struct Slot {
    std::uint64_t hash = 0;
    QString text;  // null: empty
    bool empty() const { return text.isNull(); }
  };

  std::size_t home(std::uint64_t hash) const { return mix(hash) & (capacity_ - 1); }
  std::size_t next(std::size_t at) const { return (at + 1) & (capacity_ - 1); }
  // The hash of a bare nick may come from a hash function whose low bits are weak.
  static std::size_t mix(std::uint64_t hash) {
    return static_cast<std::size_t>((hash ^ (hash >> 32)) * 0x9E3779B97F4A7C15ull >> 16);
  }
  void grow_to(std::size_t capacity);
  void place(std::uint64_t hash, QString&& text);
  void erase_at(std::size_t at);

  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_ = 0;  // 0 or a power of two
  std::size_t size_ = 0;
};

template <typename Visit>
void NickTable::for_each(std::uint64_t hash, Visit visit) const {
  if (size_ == 0) return;
  for (std::size_t at = home(hash); !slots_[at].empty(); at = next(at))
    if (slots_[at].hash == hash) visit(slots_[at].text);
}

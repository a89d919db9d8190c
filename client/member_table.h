// The members of one channel: each nick with the set of its prefixes, found by nick without
// regard to ASCII case.
//
// One flat array of 32-byte slots with linear probing, instead of a node and a bucket per member:
// a hundred channels of a few hundred members each are most of a client's members, and a node
// per member cost more than the member itself. At most four slots in five are taken; an erase
// shifts the members after it back instead of leaving markers, so a look-up ends at the first
// empty slot however often the table was changed. Window thread only, like the model it serves.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>

// Names compared and hashed without regard to ASCII case, as the engine compares nicks.
bool equal_folded(QStringView a, QStringView b);
std::uint32_t folded_hash(QStringView name);

class MemberTable {
 public:
  struct Member {
    std::uint32_t hash = 0;
    std::uint32_t prefixes = 0;  // bit r: the prefix of rank r
    QString nick;                // null: an empty slot
    bool empty() const { return nick.isNull(); }
  };

  MemberTable() = default;
  MemberTable(MemberTable&&) noexcept = default;
  MemberTable& operator=(MemberTable&&) noexcept = default;

  // The member whose nick equals nick without regard to case; null when there is none.
  Member* find(QStringView nick);
  const Member* find(QStringView nick) const;
  // Adds a member that is not there yet (nick must not be null).
  Member& insert(QString nick, std::uint32_t prefixes);
  // The member whose nick equals nick without regard to case, or a new one of nick with prefixes
  // when there is none (added says which): one hash and one probe for a NAMES entry. A table of
  // kFillingCapacity slots or more that grows on the way grows four-fold, not two-fold: a big
  // channel's NAMES reply fills it with thousands at once, and each growth is a new table to
  // touch page by page and every member moved into it. fit() takes back what the reply left
  // unused.
  Member& find_or_insert(QStringView nick, std::uint32_t prefixes, bool& added);
  static constexpr std::size_t kFillingCapacity = 1024;
  // The fewest slots that hold the members, when the table has more (a NAMES reply has ended).
  void fit();
  // Removes the member; false when there is none.
  bool erase(QStringView nick);
  // Room for count members in all without growing on the way.
  void reserve(std::size_t count);
  void clear();

  // Calls visit(member) for each member, in no particular order; visit may change a member's
  // prefixes but not its nick.
  template <typename Visit>
  void for_each(Visit visit) {
    for (std::size_t at = 0; at < capacity_; ++at)
      if (!slots_[at].empty()) visit(slots_[at]);
  }
  template <typename Visit>
  void for_each(Visit visit) const {
    for (std::size_t at = 0; at < capacity_; ++at)
      if (!slots_[at].empty()) visit(static_cast<const Member&>(slots_[at]));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }

 private:
  std::size_t home(std::uint32_t hash) const {
    return static_cast<std::size_t>(hash * 0x9E3779B1u) & (capacity_ - 1);
  }
  std::size_t next(std::size_t at) const { return (at + 1) & (capacity_ - 1); }
  std::size_t slot_of(QStringView nick, std::uint32_t hash) const;  // capacity_ when absent
  static std::size_t least_capacity(std::size_t count);
  void grow_to(std::size_t capacity);
  // One that is not there yet, growing the table by growth (a power of two) when full.
  Member& add(Member&& member, std::size_t growth = 2);
  Member& place(Member&& member);
  void erase_at(std::size_t at);

  std::unique_ptr<Member[]> slots_;
  std::size_t capacity_ = 0;  // 0 or a power of two
  std::size_t size_ = 0;
};

// The members of one channel: each nick with the set of its prefixes, found by nick without
// regard to ASCII case.
//
// One flat array of 16-byte slots with linear probing, instead of a node and a bucket per member:
// a hundred channels of a few hundred members each are most of a client's members, and a node
// per member cost more than the member itself. At most four slots in five are taken; an erase
// shifts the members after it back instead of leaving markers, so a look-up ends at the first
// empty slot however often the table was changed. Window thread only, like the model it serves.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// Names compared and hashed without regard to ASCII case, as the engine compares nicks.
bool equal_folded(QStringView a, QStringView b);
std::uint32_t folded_hash(QStringView name);

// A nick's characters in one block with a count of its holders: 8 bytes in a member's slot where
// a QString is 24, and one allocation of a few bytes more than the characters where a QString's
// header is 16. The same users fill many channels, so the model shares one text per nick among
// them (holders() tells when nobody else holds it). The count is not atomic: members live on the
// window thread only.
class NickText {
 public:
  NickText() = default;
  explicit NickText(QStringView text);
  NickText(const NickText& other) noexcept : block_(other.block_) { hold(); }
  NickText(NickText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  NickText& operator=(const NickText& other) noexcept;
  NickText& operator=(NickText&& other) noexcept;
  ~NickText() { release(); }

  bool isNull() const { return block_ == nullptr; }
  QStringView view() const;
  QString toString() const { return view().toString(); }
  operator QStringView() const { return view(); }
  // How many texts share these characters (0 for a null text).
  std::uint32_t holders() const { return block_ == nullptr ? 0 : block_->holders; }

  friend bool operator==(const NickText& a, const NickText& b) { return a.view() == b.view(); }

 private:
  struct Block {
    std::uint32_t holders;
    std::uint32_t size;  // in UTF-16 units; the units follow the block
  };
  void hold() {
    if (block_ != nullptr) ++block_->holders;
  }
  void release();

  Block* block_ = nullptr;
};
size_t qHash(const NickText& text, size_t seed = 0);

class MemberTable {
 public:
  struct Member {
    std::uint32_t hash = 0;
    std::uint32_t prefixes = 0;  // bit r: the prefix of rank r
    NickText nick;               // null: an empty slot
    bool empty() const { return nick.isNull(); }
  };
  // A hundred channels of 256 slots each: every byte of a slot is 25 KiB.
  static_assert(sizeof(Member) == 16);

  MemberTable() = default;
  MemberTable(MemberTable&&) noexcept = default;
  MemberTable& operator=(MemberTable&&) noexcept = default;

  // The member whose nick equals nick without regard to case; null when there is none.
  Member* find(QStringView nick);
  const Member* find(QStringView nick) const;
  // Adds a member that is not there yet.
  Member& insert(QStringView nick, std::uint32_t prefixes);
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

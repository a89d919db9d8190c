// When each member of a channel last said something, for completion to offer the recent
// speakers first.
//
// A hundred channels of a few hundred speakers each held a hash node per speaker (a nick text and
// the count, about 46 bytes with the table's own); here a speaker is 16 bytes in one sorted
// array: a 64-bit hash of the nick folded as the engine folds it, seeded afresh by every run so
// that no server can choose nicks that meet, and the count. Two nicks of one channel meet once
// in about 10^15 channels of 10,000 speakers; then completion would order one by the other's
// last line, nothing else. Window thread only, like the model it serves.
#pragma once

#include <QStringView>

#include <cstdint>
#include <vector>

class SpokenTimes {
 public:
  // The count of lines said when nick last spoke (the larger, the more recent); 0 for never.
  std::uint64_t when(QStringView nick) const;
  void note(QStringView nick, std::uint64_t when);
  // Forgets nick, returning when it last spoke (0 for never).
  std::uint64_t take(QStringView nick);
  void clear() { entries_.clear(); }
  qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }

 private:
  struct Entry {
    std::uint64_t key = 0;
    std::uint64_t when = 0;
  };
  static std::uint64_t key_of(QStringView nick);
  template <class Entries>
  static auto find_in(Entries& entries, std::uint64_t key);
  std::vector<Entry>::iterator find(std::uint64_t key);
  std::vector<Entry>::const_iterator find(std::uint64_t key) const;
  std::vector<Entry> entries_;  // by key
};

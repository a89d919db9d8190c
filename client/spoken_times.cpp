/*
 * Keeps a vector of key and count pairs sorted by key. Every nick passes through one folding hash,
 * and a shared binary search then gives either its entry or the place where it belongs, so
 * reading, updating and removing need no separate sort.
 */
#include "client/spoken_times.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <algorithm>

std::uint64_t SpokenTimes::key_of(QStringView nick) {
  // Folded as equal_folded() compares: ASCII letters only.
  QVarLengthArray<char16_t, 64> folded;
  folded.reserve(nick.size());
  for (const QChar unit : nick) {
    const char16_t c = unit.unicode();
    // Bob and bob share a key ('B' is 66, and 66 + 32 is 'b'), while [x] and {x} stay apart.
    folded.append(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
  }
  // The length is in bytes: three letters hash as 6. A seed changed while entries exist would make
  // them unfindable.
  return qHashBits(folded.data(), static_cast<size_t>(folded.size()) * sizeof(char16_t),
                   QHashSeed::globalSeed());
}

template <class Entries>
auto SpokenTimes::find_in(Entries& entries, std::uint64_t key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const Entry& entry, std::uint64_t k) { return entry.key < k; });
}

std::vector<SpokenTimes::Entry>::iterator SpokenTimes::find(std::uint64_t key) {
  return find_in(entries_, key);
}

std::vector<SpokenTimes::Entry>::const_iterator SpokenTimes::find(std::uint64_t key) const {
  return find_in(entries_, key);
}

std::uint64_t SpokenTimes::when(QStringView nick) const {
  const std::uint64_t key = key_of(nick);
  const auto at = find(key);
  // The search stops at the first key not smaller, which may be another nick's, hence the equality
  // test.
  return at != entries_.end() && at->key == key ? at->when : 0;
}

void SpokenTimes::note(QStringView nick, std::uint64_t when) {
  const std::uint64_t key = key_of(nick);
  const auto at = find(key);
  if (at != entries_.end() && at->key == key)
    at->when = when;
  else
    entries_.insert(at, Entry{key, when});
}

std::uint64_t SpokenTimes::take(QStringView nick) {
  const std::uint64_t key = key_of(nick);
  const auto at = find(key);
  if (at == entries_.end() || at->key != key) return 0;
  // Read first, since erasing invalidates the iterator.
  const std::uint64_t when = at->when;
  entries_.erase(at);
  return when;
}

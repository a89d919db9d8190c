// The order of the sorted list box: the user's collation, without regard to case.
//
// Under the collation of a real locale, and under the root order of Unicode's collation (which
// the C and POSIX locales get, having none of their own), "_ [ @ & % + ~" come before digits and
// digits before letters, so operators ("@") sort before voiced members ("+") before the rest, and
// "bob" and "Bob" are equal. Most entries are ASCII: an ASCII character has a rank here, and texts
// are compared rank by rank without asking the collator wherever that gives the collator's answer.
// That quick path is checked against the collator once per locale (where the ranks are not built
// in, below) and is off where the locale joins or reorders ASCII letters (Danish "aa", Czech "ch")
// or ignores punctuation.
//
// Opening a collator loads ICU's collation data (about 1.8 MiB resident), which a client whose
// nick lists are all ASCII never needs: where the locale's collation of ASCII is known to be the
// root order (C, POSIX, English and the others listed in the source), the ranks are built in and
// the collator is opened only at the first comparison the ranks cannot answer.
#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class ListOrder {
public:
  // The ranks of the printable ASCII characters, indexed by code; 0 for the others.
  using Ranks = std::array<std::uint8_t, 128>;

  // The order for locale, made once per locale in a process and shared from then on. Any thread.
  static std::shared_ptr<const ListOrder> forLocale(const QLocale& locale = QLocale());

  explicit ListOrder(const QLocale& locale);

  // Negative when a sorts before b, 0 when the collation holds them equal, positive after.
  int compare(QStringView a, QStringView b) const;

  // The rank of c among the printable ASCII characters (1 to 95; both cases of a letter share
  // one), or 0 when c is not one or the quick path is off: then only the collator can tell.
  std::uint8_t rank(char16_t c) const { return c < ranks_.size() ? ranks_[c] : 0; }
  bool hasQuickPath() const { return quick_; }
  // The locale whose collation is used: the given one, or English (the root order) for C/POSIX.
  QLocale collationLocale() const { return locale_; }

  // Whether the ranks are the built-in root order, so that the collator waits for a text they
  // cannot compare; takesBuiltInRanks tells it of a locale without making its order.
  bool ranksAreBuiltIn() const { return built_in_; }
  static bool takesBuiltInRanks(const QLocale& locale);
  // How often this order opened its collator: 0 or 1.
  int collatorOpenings() const { return openings_.load(std::memory_order_relaxed); }

  // The root order's ranks as built in, and the ranks the collator of locale gives (all 0 where
  // it joins ASCII letters or ignores punctuation), the latter found by asking it as an order
  // without built-in ranks does. Both for holding the one to the other.
  static const Ranks& builtInRootRanks();
  static Ranks ranksByCollator(const QLocale& locale);

private:
  ListOrder(const QLocale& locale, bool may_build_in);
  const QCollator& collator() const;
  void rankByCollator();
  bool quickPathAgreesWithCollator() const;
  int quickOrCollator(QStringView a, QStringView b, qsizetype at, int difference) const;

  QLocale locale_;
  Ranks ranks_{};
  bool quick_ = false;
  bool built_in_ = false;
  // The list boxes of several threads share an order, so the collator is made under once_.
  mutable std::once_flag once_;
  mutable std::optional<QCollator> collator_;
  mutable std::atomic<int> openings_{0};
};

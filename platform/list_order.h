// The order of the sorted list box: the user's collation, without regard to case.
//
// Under the collation of a real locale, and under the root order of Unicode's collation (which
// the C and POSIX locales get, having none of their own), "_ [ @ & % + ~" come before digits and
// digits before letters, so operators ("@") sort before voiced members ("+") before the rest, and
// "bob" and "Bob" are equal. Most entries are ASCII: an ASCII character has a rank here, and texts
// are compared rank by rank without asking the collator wherever that gives the collator's answer.
// That quick path is checked against the collator once per locale and is off where the locale
// joins or reorders ASCII letters (Danish "aa", Czech "ch") or ignores punctuation.
#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>

class ListOrder {
public:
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
  QLocale collationLocale() const { return collator_.locale(); }

private:
  void rankAsciiCharacters();
  bool quickPathAgreesWithCollator() const;
  int quickOrCollator(QStringView a, QStringView b, qsizetype at, int difference) const;

  QCollator collator_;
  std::array<std::uint8_t, 128> ranks_{};
  bool quick_ = false;
};

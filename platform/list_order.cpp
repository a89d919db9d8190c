#include "platform/list_order.h"

#include <QString>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr char16_t kFirstPrintable = u' ';
constexpr char16_t kLastPrintable = u'~';

// C and POSIX have no collation of their own, and QCollator would compare their texts by code
// point. English has no rules beyond Unicode's root order, so its collation is that order.
QLocale collation_locale(const QLocale& locale) {
  return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : locale;
}

QCollator case_insensitive_collator(const QLocale& locale) {
  QCollator collator(collation_locale(locale));
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(false);
  collator.setIgnorePunctuation(false);
  // Sets the collator up now: it does so lazily on first use, which is not safe to share.
  (void)collator.compare(QStringView(u"a"), QStringView(u"b"));
  return collator;
}

}  // namespace

std::shared_ptr<const ListOrder> ListOrder::forLocale(const QLocale& locale) {
  // Making an order asks the collator about some 9,000 short texts, and every nick list wants
  // one: they share it.
  static std::mutex lock;
  static std::map<QString, std::shared_ptr<const ListOrder>> made;
  const QString name = locale.bcp47Name() + u'|' + locale.name();
  const std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<const ListOrder>& order = made[name];
  if (!order) order = std::make_shared<const ListOrder>(locale);
  return order;
}

ListOrder::ListOrder(const QLocale& locale) : collator_(case_insensitive_collator(locale)) {
  rankAsciiCharacters();
  quick_ = quickPathAgreesWithCollator();
  if (!quick_) ranks_.fill(0);
}

// Texts that agree rank by rank up to a differing character are ordered by that character, as
// long as what follows it on both sides is plain ASCII (or nothing): a character beyond ASCII
// there might join with it into one collation element. The collator answers everything else.
int ListOrder::compare(QStringView a, QStringView b) const {
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) {
    const int x = rank(a[i].unicode());
    const int y = rank(b[i].unicode());
    if (x == 0 || y == 0) return collator_.compare(a, b);
    if (x != y) return quickOrCollator(a, b, i + 1, x - y);
  }
  if (a.size() == b.size()) return 0;
  return quickOrCollator(a, b, common, a.size() < b.size() ? -1 : 1);
}

int ListOrder::quickOrCollator(QStringView a, QStringView b, qsizetype at, int difference) const {
  const bool a_plain = at >= a.size() || rank(a[at].unicode()) != 0;
  const bool b_plain = at >= b.size() || rank(b[at].unicode()) != 0;
  return a_plain && b_plain ? difference : collator_.compare(a, b);
}

// Ranks by the collator's order of the single characters; those it holds equal (the two cases of
// a letter) share a rank. A character the collator ignores gets none.
void ListOrder::rankAsciiCharacters() {
  std::vector<QString> characters;
  for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c) characters.emplace_back(QChar(c));
  std::stable_sort(characters.begin(), characters.end(), [this](const QString& x, const QString& y) {
    return collator_.compare(x, y) < 0;
  });
  std::uint8_t rank = 0;
  const QString* previous = nullptr;
  for (const QString& character : characters) {
    if (collator_.compare(character, QString()) == 0) continue;
    if (previous == nullptr || collator_.compare(*previous, character) != 0) ++rank;
    ranks_[character.front().unicode()] = rank;
    previous = &character;
  }
}

// Every text of one or two ranked characters, sorted by the quick comparison: the collator must
// find each one before or equal to the next exactly where the quick comparison does, and then the
// two orders agree on all of them. That catches the locales whose ASCII letters form contractions
// or whose punctuation is ignored. The texts are kept in place, two characters each, as every
// client process makes this check once.
bool ListOrder::quickPathAgreesWithCollator() const {
  struct Short {
    std::array<char16_t, 2> characters;
    qsizetype length;
    QStringView view() const { return QStringView(characters.data(), length); }
  };
  std::vector<Short> texts;
  for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c) {
    if (rank(c) == 0) continue;
    texts.push_back({{c, u'\0'}, 1});
    for (char16_t d = kFirstPrintable; d <= kLastPrintable; ++d)
      if (rank(d) != 0) texts.push_back({{c, d}, 2});
  }
  std::stable_sort(texts.begin(), texts.end(), [this](const Short& x, const Short& y) {
    return compare(x.view(), y.view()) < 0;
  });
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    const int quick = compare(texts[i].view(), texts[i + 1].view());
    const int by_collator = collator_.compare(texts[i].view(), texts[i + 1].view());
    if ((by_collator == 0) != (quick == 0) || by_collator > 0) return false;
  }
  return !texts.empty();
}

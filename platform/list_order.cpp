#include "platform/list_order.h"

#include <QString>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace {

constexpr char16_t kFirstPrintable = u' ';
constexpr char16_t kLastPrintable = u'~';

// The printable ASCII characters in the root order of Unicode's collation (CLDR's root, compared
// without regard to case and with punctuation not ignored), letters in lower case only: their
// upper case shares their rank.
constexpr std::u16string_view kRootOrder =
    u" _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";

constexpr ListOrder::Ranks root_ranks() {
  ListOrder::Ranks ranks{};
  std::uint8_t rank = 0;
  for (const char16_t c : kRootOrder) {
    ranks[c] = ++rank;
    if (c >= u'a' && c <= u'z') ranks[c - u'a' + u'A'] = rank;
  }
  return ranks;
}

constexpr ListOrder::Ranks kRootRanks = root_ranks();
static_assert(std::count(kRootRanks.begin() + kFirstPrintable, kRootRanks.begin() + kLastPrintable + 1,
                         0) == 0,
              "every printable ASCII character has a root rank");

// C and POSIX have no collation of their own, and QCollator would compare their texts by code
// point. English has no rules beyond Unicode's root order, so its collation is that order.
QLocale collation_locale(const QLocale& locale) {
  return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : locale;
}

// The languages whose collation is the root order for ASCII: those ICU keeps no collation rules
// of its own for, in any script or territory (ICU 72; English's one, en_US_POSIX, is a variant no
// QLocale names), and French, whose one rule (accents compared from the end, in Canada) has
// nothing to compare in ASCII. The tests hold the built-in ranks to the collator of every locale
// Qt knows of each. Other languages may tailor ASCII (Danish "aa", Czech "ch"), and their orders
// ask their collators.
constexpr QLocale::Language kRootOrderLanguages[] = {
    QLocale::Aghem, QLocale::Akan, QLocale::Asturian, QLocale::Asu, QLocale::Bafia,
    QLocale::Bambara, QLocale::Basaa, QLocale::Basque, QLocale::Bemba, QLocale::Bena,
    QLocale::Bhojpuri, QLocale::Bodo, QLocale::Catalan, QLocale::CentralAtlasTamazight,
    QLocale::CentralKurdish, QLocale::Chakma, QLocale::Chechen, QLocale::Chiga, QLocale::Chuvash,
    QLocale::Colognian, QLocale::Cornish, QLocale::Dogri, QLocale::Duala, QLocale::Dutch,
    QLocale::Dzongkha, QLocale::Embu, QLocale::English, QLocale::Ewondo, QLocale::French,
    QLocale::Friulian, QLocale::Gaelic, QLocale::Ganda, QLocale::German, QLocale::Gusii,
    QLocale::Indonesian, QLocale::Interlingua, QLocale::Irish, QLocale::Italian, QLocale::Javanese,
    QLocale::JolaFonyi, QLocale::Kabuverdianu, QLocale::Kabyle, QLocale::Kaingang, QLocale::Kako,
    QLocale::Kalenjin, QLocale::Kamba, QLocale::Kashmiri, QLocale::Kikuyu, QLocale::Kinyarwanda,
    QLocale::KoyraChiini, QLocale::KoyraboroSenni, QLocale::Kwasio, QLocale::Langi,
    QLocale::LubaKatanga, QLocale::Luo, QLocale::Luxembourgish, QLocale::Luyia, QLocale::Machame,
    QLocale::Maithili, QLocale::MakhuwaMeetto, QLocale::Makonde, QLocale::Malagasy, QLocale::Malay,
    QLocale::Manipuri, QLocale::Manx, QLocale::Maori, QLocale::Masai, QLocale::Mazanderani,
    QLocale::Meru, QLocale::Meta, QLocale::Morisyen, QLocale::Mundang, QLocale::Nama,
    QLocale::Ngiemboon, QLocale::Ngomba, QLocale::Nheengatu, QLocale::NigerianPidgin,
    QLocale::NorthNdebele, QLocale::NorthernLuri, QLocale::Nuer, QLocale::Nyankole,
    QLocale::Ossetic, QLocale::Portuguese, QLocale::Quechua, QLocale::Romansh, QLocale::Rombo,
    QLocale::Rundi, QLocale::Rwa, QLocale::Sakha, QLocale::Samburu, QLocale::Sango, QLocale::Sangu,
    QLocale::Sanskrit, QLocale::Santali, QLocale::Sardinian, QLocale::Sena, QLocale::Shambala,
    QLocale::Shona, QLocale::SichuanYi, QLocale::Sindhi, QLocale::Soga, QLocale::Somali,
    QLocale::StandardMoroccanTamazight, QLocale::Sundanese, QLocale::Swahili, QLocale::SwissGerman,
    QLocale::Tachelhit, QLocale::Taita, QLocale::Tajik, QLocale::Tasawaq, QLocale::Tatar,
    QLocale::Teso, QLocale::Tigrinya, QLocale::Vai, QLocale::Vunjo, QLocale::Walser,
    QLocale::Xhosa, QLocale::Yangben, QLocale::Zarma, QLocale::Zulu};

bool collates_ascii_as_root(const QLocale& locale) {
  return std::find(std::begin(kRootOrderLanguages), std::end(kRootOrderLanguages),
                   locale.language()) != std::end(kRootOrderLanguages);
}

QCollator case_insensitive_collator(const QLocale& locale) {
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(false);
  collator.setIgnorePunctuation(false);
  // Sets the collator up now: it does so lazily on first use, which is not safe to share.
  (void)collator.compare(QStringView(u"a"), QStringView(u"b"));
  return collator;
}

}  // namespace

std::shared_ptr<const ListOrder> ListOrder::forLocale(const QLocale& locale) {
  // Making an order may ask the collator about some 9,000 short texts, and every nick list wants
  // one: they share it.
  static std::mutex lock;
  static std::map<QString, std::shared_ptr<const ListOrder>> made;
  const QString name = locale.bcp47Name() + u'|' + locale.name();
  const std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<const ListOrder>& order = made[name];
  if (!order) order = std::make_shared<const ListOrder>(locale);
  return order;
}

ListOrder::ListOrder(const QLocale& locale) : ListOrder(locale, true) {}

ListOrder::ListOrder(const QLocale& locale, bool may_build_in)
    : locale_(collation_locale(locale)) {
  built_in_ = may_build_in && takesBuiltInRanks(locale);
  if (built_in_) {
    ranks_ = kRootRanks;
    quick_ = true;
    return;
  }
  rankByCollator();
  quick_ = quickPathAgreesWithCollator();
  if (!quick_) ranks_.fill(0);
}

bool ListOrder::takesBuiltInRanks(const QLocale& locale) {
  return collates_ascii_as_root(collation_locale(locale));
}

const ListOrder::Ranks& ListOrder::builtInRootRanks() { return kRootRanks; }

ListOrder::Ranks ListOrder::ranksByCollator(const QLocale& locale) {
  return ListOrder(locale, false).ranks_;
}

const QCollator& ListOrder::collator() const {
  std::call_once(once_, [this] {
    collator_.emplace(case_insensitive_collator(locale_));
    openings_.fetch_add(1, std::memory_order_relaxed);
  });
  return *collator_;
}

// Texts that agree rank by rank up to a differing character are ordered by that character, as
// long as what follows it on both sides is plain ASCII (or nothing): a character beyond ASCII
// there might join with it into one collation element. The collator answers everything else.
int ListOrder::compare(QStringView a, QStringView b) const {
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) {
    const int x = rank(a[i].unicode());
    const int y = rank(b[i].unicode());
    if (x == 0 || y == 0) return collator().compare(a, b);
    if (x != y) return quickOrCollator(a, b, i + 1, x - y);
  }
  if (a.size() == b.size()) return 0;
  return quickOrCollator(a, b, common, a.size() < b.size() ? -1 : 1);
}

int ListOrder::quickOrCollator(QStringView a, QStringView b, qsizetype at, int difference) const {
  const bool a_plain = at >= a.size() || rank(a[at].unicode()) != 0;
  const bool b_plain = at >= b.size() || rank(b[at].unicode()) != 0;
  return a_plain && b_plain ? difference : collator().compare(a, b);
}

// Ranks by the collator's order of the single characters; those it holds equal (the two cases of
// a letter) share a rank. A character the collator ignores gets none.
void ListOrder::rankByCollator() {
  const QCollator& by = collator();
  std::vector<QString> characters;
  for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c) characters.emplace_back(QChar(c));
  std::stable_sort(characters.begin(), characters.end(), [&by](const QString& x, const QString& y) {
    return by.compare(x, y) < 0;
  });
  std::uint8_t rank = 0;
  const QString* previous = nullptr;
  for (const QString& character : characters) {
    if (by.compare(character, QString()) == 0) continue;
    if (previous == nullptr || by.compare(*previous, character) != 0) ++rank;
    ranks_[character.front().unicode()] = rank;
    previous = &character;
  }
}

// Every text of one or two ranked characters, sorted by the quick comparison: the collator must
// find each one before or equal to the next exactly where the quick comparison does, and then the
// two orders agree on all of them. That catches the locales whose ASCII letters form contractions
// or whose punctuation is ignored. The texts are kept in place, two characters each, as every
// client process of such a locale makes this check once.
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
  const QCollator& by = collator();
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    const int quick = compare(texts[i].view(), texts[i + 1].view());
    const int by_collator = by.compare(texts[i].view(), texts[i + 1].view());
    if ((by_collator == 0) != (quick == 0) || by_collator > 0) return false;
  }
  return !texts.empty();
}

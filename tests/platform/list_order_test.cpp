#include "platform/list_order.h"
#include "platform/list_box.h"

#include <QCollator>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every locale Qt knows whose order takes the built-in ranks, and C and POSIX.
std::vector<QLocale> built_in_locales() {
  std::vector<QLocale> locales = {QLocale::c(), QLocale("POSIX")};
  for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                        QLocale::AnyTerritory))
    if (locale.language() != QLocale::C && ListOrder::takesBuiltInRanks(locale))
      locales.push_back(locale);
  return locales;
}

// The characters in order, those of one rank together: "[aA][bB]..." reads well in a failure.
std::string ranked_characters(const ListOrder::Ranks& ranks) {
  std::string order;
  for (int rank = 1; rank <= 255; ++rank) {
    std::string group;
    for (std::size_t c = 0; c < ranks.size(); ++c)
      if (ranks[c] == rank) group += static_cast<char>(c);
    if (!group.empty()) order += "[" + group + "]";
  }
  return order;
}

// The collator the list's order must agree with: case-insensitive, C compared as English.
QCollator list_collator(const QLocale& locale) {
  QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                     : locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

int sign(int value) { return (value > 0) - (value < 0); }

int collator_sign(const QLocale& locale, const QString& a, const QString& b) {
  return sign(list_collator(locale).compare(a, b));
}

// Random pairs of texts drawn from alphabet, many sharing a beginning, so that differences fall
// on every kind of character and next to every other.
std::vector<std::pair<QString, QString>> random_pairs(const QStringList& alphabet, int count,
                                                      int longest) {
  const QStringList beginnings = {"", "", "nick", "NICK", "nIck_"};
  std::mt19937 random(5);
  auto text = [&] {
    QString made = beginnings[static_cast<int>(random() % beginnings.size())];
    const int length = static_cast<int>(random() % (longest + 1));
    for (int i = 0; i < length; ++i)
      made += alphabet[static_cast<int>(random() % alphabet.size())];
    return made;
  };
  std::vector<std::pair<QString, QString>> pairs;
  for (int i = 0; i < count; ++i) {
    QString a = text();
    pairs.emplace_back(a, text());
  }
  return pairs;
}

QStringList printable_ascii() {
  QStringList characters;
  for (char16_t c = u' '; c <= u'~'; ++c)
    characters.append(QString(QChar(c)));
  return characters;
}

// ASCII with characters beyond it that join, fold or sort apart in some collations.
std::vector<std::pair<QString, QString>> mixed_pairs(int count) {
  const QStringList alphabet = {"a", "B", "z", "Z", "_", "[", "`", "{", "@", "+", "~", "0", "9",
                                " ", "-", "|", "$", "é", "É", "ß", "İ", "ı", "\u0301", "Ａ",
                                "\u00B7", "\u200B", "\U0001F600", "ø", "å"};
  return random_pairs(alphabet, count, 3);
}

// The ranks, and the longer ASCII texts compared by them, are the collator's, in every locale
// with built-in ranks (one test for them all: a process each would take the suite's time).
TEST(ListOrder, BuiltInRanksAreTheOnesTheCollatorOfEachSuchLocaleGives) {
  const std::string root = ranked_characters(ListOrder::builtInRootRanks());
  const auto pairs = random_pairs(printable_ascii(), 1000, 6);
  const auto locales = built_in_locales();
  EXPECT_GT(locales.size(), 300u);
  for (const QLocale& locale : locales) {
    SCOPED_TRACE(locale.bcp47Name().toStdString());
    const ListOrder order(locale);
    EXPECT_TRUE(order.ranksAreBuiltIn());
    EXPECT_EQ(ranked_characters(ListOrder::ranksByCollator(locale)), root);
    const QCollator collator = list_collator(locale);
    for (const auto& [a, b] : pairs)
      ASSERT_EQ(sign(order.compare(a, b)), sign(collator.compare(a, b)))
          << a.toStdString() << " against " << b.toStdString();
    EXPECT_EQ(order.collatorOpenings(), 0);
  }
}

TEST(ListOrder, BuiltInRanksSortPunctuationBeforeDigitsBeforeLetters) {
  EXPECT_EQ(ranked_characters(ListOrder::builtInRootRanks()),
            "[ ][_][-][,][;][:][!][?][.]['][\"][(][)][[][]][{][}][@][*][/][\\][&][#][%][`][^][+][<]"
            "[=][>][|][~][$][0][1][2][3][4][5][6][7][8][9][Aa][Bb][Cc][Dd][Ee][Ff][Gg][Hh][Ii][Jj]"
            "[Kk][Ll][Mm][Nn][Oo][Pp][Qq][Rr][Ss][Tt][Uu][Vv][Ww][Xx][Yy][Zz]");
}

struct LocaleCase {
  const char* name;
  const char* locale;
  bool built_in;
  bool quick_path;
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

class Locales : public ::testing::TestWithParam<LocaleCase> {};

// A locale that may tailor ASCII asks its collator for the ranks when its order is made; one
// with built-in ranks has not opened it.
TEST_P(Locales, TakeTheBuiltInRanksOrAskTheirCollator) {
  const ListOrder order{QLocale(GetParam().locale)};
  EXPECT_EQ(order.ranksAreBuiltIn(), GetParam().built_in);
  EXPECT_EQ(order.collatorOpenings(), GetParam().built_in ? 0 : 1);
  EXPECT_EQ(order.hasQuickPath(), GetParam().quick_path);
}

const LocaleCase locale_cases[] = {
    {"c", "C", true, true},
    {"posix", "POSIX", true, true},
    {"us_english", "en_US", true, true},
    {"british_english", "en_GB", true, true},
    {"german", "de_DE", true, true},
    {"french", "fr_FR", true, true},
    {"canadian_french", "fr_CA", true, true},
    {"brazilian_portuguese", "pt_BR", true, true},
    {"dutch", "nl_NL", true, true},
    {"swedish_tailors_beyond_ascii", "sv_SE", false, true},
    {"japanese_tailors_beyond_ascii", "ja_JP", false, true},
    {"danish_joins_aa", "da_DK", false, false},
    {"czech_joins_ch", "cs_CZ", false, false},
    {"hungarian_joins_dz", "hu_HU", false, false},
};

INSTANTIATE_TEST_SUITE_P(Order, Locales, ::testing::ValuesIn(locale_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class ComparisonLocales : public ::testing::TestWithParam<const char*> {};

TEST_P(ComparisonLocales, GiveTheCollatorsAnswers) {
  const QLocale locale(GetParam());
  const ListOrder order(locale);
  const QCollator collator = list_collator(locale);
  for (const auto& [a, b] : mixed_pairs(20000))
    ASSERT_EQ(sign(order.compare(a, b)), sign(collator.compare(a, b)))
        << a.toStdString() << " against " << b.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Order, ComparisonLocales,
                         ::testing::Values("C", "en_US", "en_GB", "de_DE", "da_DK"),
                         [](const auto& info) {
                           return QString(info.param).remove(u'_').toStdString();
                         });

struct OpeningCase {
  const char* name;
  const char16_t* a;
  const char16_t* b;
  int openings;
};

void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.name; }

class Openings : public ::testing::TestWithParam<OpeningCase> {};

// The ranks answer a comparison only where no character beyond them could change it.
TEST_P(Openings, TheCollatorOpensForWhatTheRanksCannotTell) {
  const ListOrder order(QLocale::c());
  const QString a = QString::fromUtf16(GetParam().a);
  const QString b = QString::fromUtf16(GetParam().b);
  EXPECT_EQ(sign(order.compare(a, b)), collator_sign(QLocale::c(), a, b));
  EXPECT_EQ(order.collatorOpenings(), GetParam().openings);
}

const OpeningCase opening_cases[] = {
    {"ascii", u"@Bob", u"+alice", 0},
    {"same_in_other_case", u"bob", u"BOB", 0},
    {"one_a_beginning_of_the_other", u"bob", u"bob_", 0},
    {"beyond_ascii_after_the_next_character", u"ab", u"cd\u00E9", 0},
    {"empty", u"", u"bob", 0},
    {"beyond_ascii_first", u"\u00E9ric", u"eve", 1},
    {"beyond_ascii_after_the_difference", u"ab", u"c\u00E9", 1},
    {"combining_mark_after_a_beginning", u"bob", u"bob\u0301", 1},
    {"beyond_ascii_in_the_common_beginning", u"\u00E9a", u"\u00E9b", 1},
};

INSTANTIATE_TEST_SUITE_P(Order, Openings, ::testing::ValuesIn(opening_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListOrder, TheCollatorOpensOnceForMany) {
  const ListOrder order(QLocale::c());
  for (const auto& [a, b] : mixed_pairs(200))
    (void)order.compare(a, b);
  EXPECT_EQ(order.collatorOpenings(), 1);
}

// Several window threads may ask one fresh order at the same time; each must get the collator's
// answer and the collator must be opened once.
TEST(ListOrder, ThreadsSharingAnOrderOpenItsCollatorOnce) {
  const auto pairs = mixed_pairs(400);
  std::vector<int> expected;
  for (const auto& [a, b] : pairs)
    expected.push_back(collator_sign(QLocale::c(), a, b));
  const ListOrder order(QLocale::c());
  std::vector<std::vector<int>> answers(8);
  std::vector<std::thread> threads;
  for (auto& answer : answers)
    threads.emplace_back([&order, &pairs, &answer] {
      for (const auto& [a, b] : pairs)
        answer.push_back(sign(order.compare(a, b)));
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(order.collatorOpenings(), 1);
  for (const auto& answer : answers)
    EXPECT_EQ(answer, expected);
}

// What a client's nick lists do in a session on ASCII nicks, then one nick beyond ASCII. The
// orders are shared through the whole process, so the session runs in a fresh one (the test
// program again, run for this test alone) and reports by its exit code: 0 when the collator
// stayed closed through the ASCII part and opened once at the nick beyond it.
int session_in(const char* locale_name) {
  QLocale::setDefault(QLocale(locale_name));
  const auto order = ListOrder::forLocale();
  ListBox list;
  QStringList names;
  for (int i = 0; i < 2000; ++i)
    names.append(QString("%1nick%2").arg(i % 7 == 0 ? "@" : i % 5 == 0 ? "+" : "").arg(i * 7919 % 10007));
  list.addSortedBatch(names);
  for (const char* nick : {"Zed", "[away]bob", "~t", "alice_", "ALICE"})
    list.addSorted(nick);
  if (list.equalRange("alice").second - list.equalRange("alice").first != 1) return 3;
  list.deleteAt(list.equalRange("zed").first);
  if (order->collatorOpenings() != 0) return 1;
  list.addSorted(QString::fromUtf16(u"\u00C9lodie"));
  list.addSorted(QString::fromUtf16(u"Zo\u00EB"));
  return order->collatorOpenings() == 1 ? 0 : 2;
}

class Sessions : public ::testing::TestWithParam<const char*> {};

TEST_P(Sessions, OnAsciiNicksOpenNoCollatorUntilOneIsBeyondAscii) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(session_in(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Order, Sessions, ::testing::Values("C", "en_US"),
                         [](const auto& info) {
                           return QString(info.param).remove(u'_').toStdString();
                         });

}  // namespace

#include "platform/list_box.h"
#include "platform/list_order.h"

#include <QAccessible>
#include <QListView>
#include <QCollator>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// The order the list must keep, asked of Qt's collator directly: the default locale's, or
// English's (Unicode's root order) for the C locale, case-insensitive.
auto collator_less(QLocale locale = QLocale()) {
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  // Sorting algorithms copy their comparator freely; through the shared pointer all copies use
  // this one collator, which lives as long as the last of them.
  auto collator = std::make_shared<QCollator>(locale);
  collator->setCaseSensitivity(Qt::CaseInsensitive);
  return [collator](const QString& a, const QString& b) { return collator->compare(a, b) < 0; };
}

// Reads the stored texts, not what the view displays; the two differ for entries with formatting
// codes or right-to-left letters.
std::vector<QString> entries(const ListBox& list) {
  std::vector<QString> texts;
  for (int i = 0; i < list.count(); ++i)
    texts.push_back(list.textAt(i));
  return texts;
}

// An index is the place at the moment of insertion, so a later text may push the entry further
// down: "bob" returns 0, then "Alice" also returns 0 and moves "bob" to 1.
struct SortCase {
  const char* name;
  std::vector<QString> added;
  std::vector<int> indexes; // returned by each addSorted
  std::vector<QString> expected;
};

class SortCases : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortCases, EachTextGoesToItsSortedPlace) {
  ListBox list;
  std::vector<int> indexes;
  for (const QString& text : GetParam().added)
    indexes.push_back(list.addSorted(text));
  EXPECT_EQ(indexes, GetParam().indexes);
  EXPECT_EQ(entries(list), GetParam().expected);
}

// In the duplicates case "Bob" lands at 2, behind the equal "bob" at 1, and the second "bob" at 3.
// Equal texts thus go after those already there, whatever their case.
const SortCase sort_cases[] = {
    {"case_insensitive", {"bob", "Alice", "carol"}, {0, 0, 2}, {"Alice", "bob", "carol"}},
    {"duplicates_kept_in_arrival_order",
     {"bob", "alice", "Bob", "bob"},
     {0, 0, 2, 3},
     {"alice", "bob", "Bob", "bob"}},
    {"operators_then_voiced_then_the_rest", {"zed", "@op", "+voice", "amy"}, {0, 0, 1, 2},
     {"@op", "+voice", "amy", "zed"}},
    {"markup_is_plain_text", {"<b>x</b>", "&amp;"}, {0, 0}, {"&amp;", "<b>x</b>"}},
};

INSTANTIATE_TEST_SUITE_P(Insertion, SortCases, ::testing::ValuesIn(sort_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case makes its list under a default locale of its own.
class UnderLocale {
public:
  // The member is initialized before the body runs, so it holds the old default and not the new
  // one. Lists and comparators that should follow the new locale must be made after this object.
  explicit UnderLocale(const char* name) : saved_(QLocale()) { QLocale::setDefault(QLocale(name)); }
  // Restoring here also covers a test that returns early at a failed assertion, so no later test
  // inherits the locale.
  ~UnderLocale() { QLocale::setDefault(saved_); }

private:
  QLocale saved_;
};

struct LocaleCase {
  const char* name;
  const char* locale;
  std::vector<QString> added;
  std::vector<QString> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by name; without
// it the struct would appear in messages as raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

class CollationCases : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CollationCases, FollowTheLocalesCollationWithoutRegardToCase) {
  const UnderLocale locale(GetParam().locale);
  std::vector<QString> added = GetParam().added;
  // Each round shuffles the result of the round before, and the expected list stays the same. That
  // works only because no case holds two texts that are equal without regard to case: their
  // arrival order would decide their places, and the shuffle changes it.
  for (unsigned seed : {1u, 2u, 3u}) {
    std::shuffle(added.begin(), added.end(), std::mt19937(seed));
    ListBox one_by_one;
    for (const QString& text : added)
      one_by_one.addSorted(text);
    EXPECT_EQ(entries(one_by_one), GetParam().expected) << "seed " << seed;
    ListBox batched;
    batched.addSortedBatch(QStringList(added.begin(), added.end()));
    EXPECT_EQ(entries(batched), GetParam().expected) << "seed " << seed;
  }
}

// Operators first, then voiced members, then the rest, each group alphabetical without regard to
// case, whatever the locale.
const std::vector<QString> kMembers = {"bob", "Carl", "@zed", "+amy", "carol", "@Anna", "+Zoe", "dave"};
// One expected order serves every locale in the table because no member contains a pair that one
// of them sorts as a letter of its own, such as "aa" in Danish or "ch" in Czech.
const std::vector<QString> kMembersInOrder = {"@Anna", "@zed", "+amy", "+Zoe",
                                              "bob",   "Carl", "carol", "dave"};
// Unicode's root order of the nick characters: punctuation, then digits, then letters.
const std::vector<QString> kRootOrder = {"_u", "[x", "@o", "&a", "%h", "+p", "~t",
                                         "1a", "9z", "A",  "b"};

const LocaleCase collation_cases[] = {
    {"members_in_c", "C", kMembers, kMembersInOrder},
    {"members_in_posix", "POSIX", kMembers, kMembersInOrder},
    {"members_in_us_english", "en_US", kMembers, kMembersInOrder},
    {"members_in_german", "de_DE", kMembers, kMembersInOrder},
    {"members_in_french", "fr_FR", kMembers, kMembersInOrder},
    {"members_in_danish", "da_DK", kMembers, kMembersInOrder},
    {"members_in_czech", "cs_CZ", kMembers, kMembersInOrder},
    {"members_in_turkish", "tr_TR", kMembers, kMembersInOrder},
    {"members_in_japanese", "ja_JP", kMembers, kMembersInOrder},
    {"root_order_in_c", "C", kRootOrder, kRootOrder},
    {"root_order_in_us_english", "en_US", kRootOrder, kRootOrder},
    {"accents_after_the_plain_letter_in_c", "C", {"zoe", "\u00E9ric", "eve", "Emil", "@\u00C9lo"},
     {"@\u00C9lo", "Emil", "\u00E9ric", "eve", "zoe"}},
    {"double_a_after_z_in_danish", "da_DK", {"aaron", "zed", "abe"}, {"abe", "zed", "aaron"}},
    {"ch_after_h_in_czech", "cs_CZ", {"chris", "hana", "cyril"}, {"cyril", "hana", "chris"}},
    {"umlaut_after_z_in_swedish", "sv_SE", {"\u00F6rjan", "zed", "olle"},
     {"olle", "zed", "\u00F6rjan"}},
};

INSTANTIATE_TEST_SUITE_P(Order, CollationCases, ::testing::ValuesIn(collation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The quick path over ASCII ranks and packed keys must give exactly the collator's order, in a
// locale where it is used and in those where it is off; the texts share long beginnings so
// that their differences fall on both sides of the key's end.
class QuickPathCases : public ::testing::TestWithParam<const char*> {};

TEST_P(QuickPathCases, GivesTheCollatorsOrder) {
  const UnderLocale locale(GetParam());
  // A fixed seed makes the same names in each run, so a failure can be repeated.
  std::mt19937 random(11);
  // Half of the picks have no beginning. The two long ones are 16 characters and equal but for
  // case, so names that share them differ only behind a packed key of 16 characters, while the
  // short ones differ inside it.
  const QStringList beginnings = {"", "", "", "SixteenCharacter", "sixteencharacteR", "ab"};
  std::vector<QString> names;
  for (int i = 0; i < 3000; ++i) {
    QString name = beginnings[static_cast<int>(random() % beginnings.size())];
    const int length = 1 + static_cast<int>(random() % 5);
    for (int j = 0; j < length; ++j)
      name += QChar(static_cast<char16_t>(u' ' + random() % 95));
    names.push_back(name);
  }
  ListBox one_by_one;
  for (const QString& name : names)
    one_by_one.addSorted(name);
  std::vector<QString> expected = names;
  // Needs a stable sort: names equal but for case must stay in the order they were made, as the
  // list keeps them. The comparator is built here, under the locale set above, and so uses the
  // same default as the lists.
  std::stable_sort(expected.begin(), expected.end(), collator_less());
  EXPECT_EQ(entries(one_by_one), expected);
  ListBox batched;
  batched.addSortedBatch(QStringList(names.begin(), names.end()));
  EXPECT_EQ(entries(batched), expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, QuickPathCases,
                         ::testing::Values("C", "de_DE", "da_DK", "cs_CZ", "hu_HU"),
                         [](const auto& info) {
                           return QString(info.param).remove(u'_').toStdString();
                         });

TEST(ListOrder, TheQuickPathIsOffWhereTheLocaleJoinsAsciiLetters) {
  EXPECT_TRUE(ListOrder::forLocale(QLocale::c())->hasQuickPath());
  EXPECT_TRUE(ListOrder::forLocale(QLocale("de_DE"))->hasQuickPath());
  EXPECT_FALSE(ListOrder::forLocale(QLocale("da_DK"))->hasQuickPath());
  EXPECT_FALSE(ListOrder::forLocale(QLocale("cs_CZ"))->hasQuickPath());
  // The C locale has no collation of its own here; its order reports English as the locale it
  // collates by.
  EXPECT_EQ(ListOrder::forLocale(QLocale::c())->collationLocale().language(), QLocale::English);
}

TEST(ListBox, EqualRangeHoldsTheTextInEveryCase) {
  ListBox list;
  for (const char* text : {"@bob", "Bob", "alice", "bob", "BOB", "carl"})
    list.addSorted(text);
  // The range is half-open. The sorted list is "@bob", "alice", "Bob", "bob", "BOB", "carl", so
  // the three spellings fill 2 to 4 and the range ends at 5.
  EXPECT_EQ(list.equalRange("bob"), std::make_pair(2, 5));
  EXPECT_EQ(list.equalRange("@BOB"), std::make_pair(0, 1));
  // A beginning of an entry is no match. The range is then empty and sits where the text would go:
  // "bo" belongs after "alice" at 1 and before "Bob" at 2.
  EXPECT_EQ(list.equalRange("bo"), std::make_pair(2, 2));
}

struct BatchCase {
  const char* name;
  std::vector<QString> before; // added one by one first
  QStringList batch;
  // One notice covers one run of new neighbours, so this counts the gaps between old entries that
  // the batch fills, not its texts.
  int insertion_notices;       // rowsInserted signals the batch gives
};

class BatchCases : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchCases, EndsAsIfAddedOneByOne) {
  const BatchCase& c = GetParam();
  ListBox one_by_one;
  ListBox batched;
  for (const QString& text : c.before) {
    one_by_one.addSorted(text);
    batched.addSorted(text);
  }
  for (const QString& text : c.batch)
    one_by_one.addSorted(text);
  // Made after the entries that come first have been added, so that it counts the notices of the
  // batch alone.
  QSignalSpy notices(batched.model(), &QAbstractItemModel::rowsInserted);
  batched.addSortedBatch(c.batch);
  EXPECT_EQ(entries(batched), entries(one_by_one));
  EXPECT_EQ(notices.count(), c.insertion_notices);
}

// In the case around old entries, the list holds "bob" and "dave". The batch falls into "+v",
// "Amy", "bo" before "bob", then "carl" between them, then "Dave", "eve", "zed" after "dave":
// seven texts in three runs, so three notices.
const BatchCase batch_cases[] = {
    {"into_an_empty_list_with_duplicates_and_mixed_case",
     {},
     {"bob", "Alice", "BOB", "alice", "bob", "@op", "carol", "Bob"},
     1},
    {"equal_texts_go_after_the_old_ones",
     {"Bob", "alice", "bob"},
     {"BOB", "bob", "ALICE", "Alice"},
     2},
    {"around_and_between_old_entries",
     {"dave", "bob"},
     {"zed", "Amy", "carl", "Dave", "+v", "eve", "bo"},
     3},
    {"all_after_the_last_entry", {"a", "b"}, {"z", "Y", "x"}, 1},
    {"an_empty_batch", {"a"}, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Batch, BatchCases, ::testing::ValuesIn(batch_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A list nobody watches keeps its batches as they came until it is read; what it reads then, and
// its count before, are those of a list that placed every entry at once.
TEST(ListBox, UnwatchedBatchesReadAsIfAddedOneByOne) {
  const std::vector<QStringList> batches = {{"bob", "Amy", "+v"}, {"amy", "@op", "Bob", "bob"}};
  ListBox one_by_one;
  ListBox waiting;
  one_by_one.addSorted("dave");
  waiting.addSorted("dave");
  for (const QStringList& batch : batches) {
    for (const QString& text : batch) one_by_one.addSorted(text);
    waiting.addSortedBatch(batch);
  }
  EXPECT_EQ(waiting.count(), 8);
  one_by_one.setRankSymbols("@+");
  waiting.setRankSymbols("@+");
  EXPECT_EQ(entries(waiting), entries(one_by_one));
  EXPECT_EQ(entries(waiting).front(), "@op");
  // Once the model is handed out, each batch is placed as it comes and heard of.
  QSignalSpy notices(waiting.model(), &QAbstractItemModel::rowsInserted);
  waiting.addSortedBatch({"zed", "carl"});
  one_by_one.addSortedBatch({"zed", "carl"});
  EXPECT_EQ(notices.count(), 2);
  EXPECT_EQ(waiting.model()->rowCount(), 10);
  EXPECT_EQ(entries(waiting), entries(one_by_one));
}

TEST(ListBox, ABatchKeepsTheSelectedEntrySelected) {
  ListBox list;
  for (const char* name : {"bob", "dave"})
    list.addSorted(name);
  ASSERT_TRUE(list.setCurrentSelection(1));
  list.addSortedBatch({"carl", "alice", "eve"});
  // "alice" and "carl" land before "dave" and "eve" after it, so the selected entry moves from 1
  // to 3.
  EXPECT_EQ(list.currentSelection(), 3);
  EXPECT_EQ(list.textAt(3), "dave");
}

// Entries come from outside: the list shows them without formatting codes or line breaks, and
// isolates a right-to-left entry so that its mode prefix stays in front, while the entry itself
// (what a kick or a private tab is made from) stays as it came.
TEST(ListBox, ShowsOutsideEntriesWithoutCodesAndIsolated) {
  ListBox list;
  // The literals are split because a hex escape takes in every hex digit that follows: unsplit,
  // "\x0304" would be one character, and the "d" of "dy" would join "\x0F". The expected "@reddy"
  // shows that the colour code goes together with its digits 04.
  const QString coloured = QString::fromUtf16(u"@\x03" u"04red\x0F" u"dy");
  const QString broken = QString::fromUtf16(u"a\u2028b");
  const QString hebrew = QString::fromUtf16(u"+\u05D0\u05D1");
  for (const QString& entry : {coloured, broken, hebrew}) list.addSorted(entry);
  // Looks the entry up by its stored text, because the sorted order and not the order of adding
  // decides its row. An entry whose stored text was altered is not found and gives a null string,
  // which fails the comparison.
  auto shown = [&](const QString& entry) {
    for (int i = 0; i < 3; ++i)
      if (list.textAt(i) == entry) return list.model()->index(i, 0).data(Qt::DisplayRole).toString();
    return QString();
  };
  EXPECT_EQ(shown(coloured), "@reddy");
  EXPECT_EQ(shown(broken), QString::fromUtf16(u"a␤b"));
  // The isolate marks enclose the whole entry, mode prefix included, and exist only in the
  // displayed text.
  EXPECT_EQ(shown(hebrew), QString::fromUtf16(u"\u2068+\u05D0\u05D1\u2069"));
}

TEST(ListBox, ThousandsOfShuffledDuplicatesBatchedLikeOneByOne) {
  QStringList names;
  // The numbers run through 401 values, so each comes up seven or eight times among the 3000
  // names, under both spellings of the first letter.
  for (int i = 0; i < 3000; ++i)
    names.push_back(QString("%1ick%2").arg(i % 2 ? "N" : "n").arg(i * 7919 % 401));
  std::shuffle(names.begin(), names.end(), std::mt19937(3));
  ListBox one_by_one;
  ListBox batched;
  for (qsizetype i = 0; i < names.size(); ++i) {
    one_by_one.addSorted(names[i]);
    // The first 1000 names go in singly and the other 2000 as one batch. Both lists thus see the
    // same arrival order, and equal names must end in the same places although old and new ones
    // mix.
    if (i < 1000)
      batched.addSorted(names[i]);
  }
  batched.addSortedBatch(names.mid(1000));
  EXPECT_EQ(entries(batched), entries(one_by_one));
}

TEST(ListBox, DeletingMovesLaterEntriesDown) {
  ListBox list;
  for (const char* name : {"a", "b", "c", "d"})
    list.addSorted(name);
  // Returns the number of entries left. An index outside the list gives -1 and removes nothing, as
  // the count of 3 below confirms.
  EXPECT_EQ(list.deleteAt(1), 3);
  EXPECT_EQ(entries(list), (std::vector<QString>{"a", "c", "d"}));
  EXPECT_EQ(list.deleteAt(3), -1);
  EXPECT_EQ(list.deleteAt(-1), -1);
  EXPECT_EQ(list.count(), 3);
  EXPECT_TRUE(list.textAt(3).isNull());
  list.resetContent();
  EXPECT_EQ(list.count(), 0);
}

TEST(ListBox, TenThousandEntriesInAnyOrderEndSorted) {
  std::vector<QString> names;
  // 7919 and 10007 have no common factor and i stays below 10007, so all the numbers differ and no
  // two names are equal, even without regard to case.
  for (int i = 0; i < 10000; ++i)
    names.push_back(QString("%1nick%2").arg(i % 3 == 0 ? "N" : "n").arg(i * 7919 % 10007));
  std::shuffle(names.begin(), names.end(), std::mt19937(42));
  ListBox list;
  for (const QString& name : names)
    list.addSorted(name);
  ASSERT_EQ(list.count(), 10000);
  auto texts = entries(list);
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), collator_less()));
  // Both sides are sorted again by plain string comparison, which ignores where the list put them:
  // this checks that no name was lost, doubled or changed on the way in.
  std::sort(names.begin(), names.end());
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, names);
}

// The comparison takes a quick path over ASCII (and over a packed key of the first 16
// characters) and hands anything else to the collator: mixed texts must land exactly where the
// collator puts them. Some share a 14-character beginning in either case, so their differences
// fall on both sides of the key's end.
TEST(ListBox, MixedScriptTextsSortAsTheCollatorComparesThem) {
  // Mixes ASCII with characters that fold onto it or onto each other (the Kelvin sign U+212A and
  // k, the three sigmas, full-width letters), a combining accent, surrogate pairs and code points
  // at the top of the 16-bit range. A shortcut by code unit would put many of these in other
  // places than the collator does.
  const QStringList alphabet = {"a", "B", "z", "_", "[", "`", "{", "@", "+", "0", "é", "É", "ß",
                                "İ", "ı", "\u212A", "k", "K", "σ", "Σ", "ς", "\uFFFF", "\uE000",
                                "\U0001F600", "\U00010428", "\U00010400", "Ａ", "ａ", "\u0301",
                                "\u00B7", "l", "\u200B", " ", "-"};
  std::mt19937 random(7);
  std::vector<QString> names;
  const QStringList beginnings = {"", "", "SomeLongPrefix", "somelongprefix", "somelongprefiX"};
  for (int i = 0; i < 3000; ++i) {
    QString name = beginnings[static_cast<int>(random() % beginnings.size())];
    const int length = 1 + static_cast<int>(random() % 4);
    for (int j = 0; j < length; ++j)
      name += alphabet[static_cast<int>(random() % alphabet.size())];
    names.push_back(name);
  }
  ListBox one_by_one;
  for (const QString& name : names)
    one_by_one.addSorted(name);
  const auto texts = entries(one_by_one);
  // Being sorted says nothing about the order of equal texts; the comparison of the batched list
  // with this one, further down, covers those.
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), collator_less()));
  ListBox batched;
  QStringList batch;
  for (const QString& name : names)
    batch.append(name);
  batched.addSortedBatch(batch);
  EXPECT_EQ(entries(batched), texts);
}

TEST(ListBox, SelectionFollowsTheEntry) {
  ListBox list;
  for (const char* name : {"a", "b", "c"})
    list.addSorted(name);
  EXPECT_EQ(list.currentSelection(), -1);
  EXPECT_TRUE(list.setCurrentSelection(2));
  EXPECT_EQ(list.currentSelection(), 2);
  // Removing an entry above the selected one shifts it from 2 to 1, and the selection goes with
  // it.
  list.deleteAt(0);
  EXPECT_EQ(list.currentSelection(), 1);
  // An index past the end is refused and leaves the old selection in place, whereas -1 is accepted
  // and clears it.
  EXPECT_FALSE(list.setCurrentSelection(5));
  EXPECT_EQ(list.currentSelection(), 1);
  EXPECT_TRUE(list.setCurrentSelection(-1));
  EXPECT_EQ(list.currentSelection(), -1);
}

// A box that was never shown holds its entries and makes no view; the view it makes when first
// shown shows every entry and takes what was set on the box before, and follows its size.
TEST(ListBox, MakesItsViewWhenFirstShownWithWhatWasSetBefore) {
  ListBox list;
  list.addSortedBatch({"carl", "@op", "alice"});
  list.setFocusPolicy(Qt::NoFocus);
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list.setAccessibleName("#c members");
  list.setHorizontalExtent(500);
  list.resize(120, 200);
  // The model serves its rows without a view, and neither this nor asking for the selection makes
  // one, as the two checks below show.
  EXPECT_EQ(list.model()->rowCount(), 3);
  EXPECT_EQ(list.currentSelection(), -1);
  EXPECT_FALSE(list.hasView());
  EXPECT_TRUE(list.findChildren<QListView*>().isEmpty());

  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(list.hasView());
  QListView* view = list.view();
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->geometry(), list.rect());
  EXPECT_EQ(view->model(), list.model());
  EXPECT_FALSE(list.visualRect(list.model()->index(2, 0)).isEmpty());
  EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(view->accessibleName(), "#c members");
  // The scroll range is the extent less what is already visible: with a viewport 105 pixels wide
  // it would end at 395. The width is read from the viewport, since a vertical bar can take part
  // of the 120 pixels.
  EXPECT_EQ(list.horizontalScrollBar()->maximum(), 500 - list.viewport()->width());
  list.resize(150, 100);
  EXPECT_EQ(view->geometry(), QRect(0, 0, 150, 100));
}

// Selecting asks for the view, and the selection then follows its entry as in a shown list.
TEST(ListBox, SelectingAnEntryOfAHiddenBoxMakesItsView) {
  ListBox list;
  list.addSortedBatch({"bob", "dave"});
  // Clearing the selection succeeds without a view, because there is nothing to clear; only a real
  // index makes one.
  EXPECT_TRUE(list.setCurrentSelection(-1));
  EXPECT_FALSE(list.hasView());
  ASSERT_TRUE(list.setCurrentSelection(1));
  EXPECT_TRUE(list.hasView());
  EXPECT_FALSE(list.view()->isVisible());
  // "alice" goes in at 0, which pushes the selected "dave" from 1 to 2.
  list.addSorted("alice");
  EXPECT_EQ(list.currentSelection(), 2);
  EXPECT_EQ(list.textAt(2), "dave");
}

// Holds a visible box with three entries, in the order "@op", "<b>x</b>", "alice". Each test gets
// a fresh one, and a failed assertion in the setup keeps the test body from running against a
// window that was never exposed.
class ShownListBox : public ::testing::Test {
protected:
  void SetUp() override {
    list_ = std::make_unique<ListBox>();
    for (const char* name : {"@op", "alice", "<b>x</b>"})
      list_->addSorted(name);
    list_->resize(120, 200);
    list_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
  }
  std::unique_ptr<ListBox> list_;
};

TEST_F(ShownListBox, DoubleClickNamesTheEntry) {
  QSignalSpy clicks(list_.get(), &ListBox::entryDoubleClicked);
  QRect second = list_->visualRect(list_->model()->index(1, 0));
  // What the window system delivers for a double tap.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // The held buttons are those down after the event, so a release reports none, while press and
    // double-click report the left one. The double-click event stands in place of the second
    // press.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QPointF at(second.center());
    QMouseEvent event(type, at, list_->viewport()->mapToGlobal(at), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(list_->viewport(), &event);
  }
  ASSERT_EQ(clicks.count(), 1);
  // The signal carries the row, not the text: the clicks hit the middle of row 1.
  EXPECT_EQ(clicks[0][0].toInt(), 1);
}

TEST_F(ShownListBox, EntriesReachScreenReadersAsPlainText) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list_->view());
  ASSERT_NE(accessible, nullptr);
  std::vector<QString> names;
  for (int i = 0; i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    // Other children, should the view have them, are passed over. The expected names are in list
    // order, with the markup spelled out and not interpreted.
    if (child && child->role() == QAccessible::ListItem)
      names.push_back(child->text(QAccessible::Name));
  }
  EXPECT_EQ(names, (std::vector<QString>{"@op", "<b>x</b>", "alice"}));
}

TEST_F(ShownListBox, HorizontalExtentWidensTheScrollRange) {
  ASSERT_EQ(list_->horizontalScrollBar()->maximum(), 0);
  list_->setHorizontalExtent(500);
  EXPECT_EQ(list_->horizontalExtent(), 500);
  EXPECT_EQ(list_->horizontalScrollBar()->maximum(), 500 - list_->viewport()->width());
  list_->setHorizontalExtent(0);
  EXPECT_EQ(list_->horizontalScrollBar()->maximum(), 0);
}

// Ends the whole test program with a message when it is not dismissed in time: a list that never
// settles keeps the window thread inside one pass of the event loop, where no timer of the test
// itself can run any more.
class Watchdog {
public:
  Watchdog(std::chrono::seconds limit, const char* what)
      : thread_([this, limit, what] {
          std::unique_lock lock(mutex_);
          // The predicate covers a dismissal that comes before the wait begins as well as spurious
          // wakeups. A false result means that the limit passed with done_ still unset.
          if (!dismissed_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "Watchdog: %s\n", what);
            // Leaves at once, without running destructors or exit handlers, while the window
            // thread is still busy with the objects they would touch.
            std::_Exit(EXIT_FAILURE);
          }
        }) {}
  ~Watchdog() {
    {
      // The lock ends before the notification, so the woken thread need not wait for it. Joining
      // is required, because destroying a thread that is still joinable terminates the program.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    dismissed_.notify_one();
    thread_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable dismissed_;
  bool done_ = false;
  // Declared last because members are initialized in this order: the thread starts at once and
  // uses the mutex, the condition and the flag, which must exist by then.
  std::thread thread_;
};

struct ExtentCase {
  const char* name;
  int entries;
};

class WideExtentWithBarAsNeeded : public ::testing::TestWithParam<ExtentCase> {};

// The nick list's case: 70 pixels wide, scrollable across 150.
TEST_P(WideExtentWithBarAsNeeded, SettlesWithTheBarShownAcrossTheExtent) {
  // Declared before the list and so destroyed after it, which keeps the guard up through the
  // list's destruction too. Its 20 seconds exceed the two waits of 5 seconds below, so those
  // report first as long as the event loop still turns.
  Watchdog watchdog(std::chrono::seconds(20),
                    "the shown list box kept laying itself out and never let the event loop idle");
  ListBox list;
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (int i = 0; i < GetParam().entries; ++i)
    list.addSorted(QString("nick%1").arg(i));
  list.resize(70, 200);
  list.setHorizontalExtent(150);
  list.show();
  bool idle = false;
  // A timer of zero fires only once the event loop gets round to it after the pending events, so
  // it tells that layout has come to rest.
  QTimer::singleShot(0, &list, [&idle] { idle = true; });
  ASSERT_TRUE(QTest::qWaitFor([&idle] { return idle; }, 5000));

  QScrollBar* bar = list.horizontalScrollBar();
  // Watching starts after the first idle moment, so the range changes of the initial layout do not
  // count; a single one in the next 50 milliseconds means that the list is still laying itself
  // out.
  QSignalSpy range_changes(bar, &QScrollBar::rangeChanged);
  QTest::qWait(50);
  EXPECT_EQ(range_changes.count(), 0);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 150 - list.viewport()->width());

  list.setHorizontalExtent(0);
  // Waits, since the bar may disappear only in a later pass of the event loop.
  ASSERT_TRUE(QTest::qWaitFor([bar] { return !bar->isVisible(); }, 5000));
  EXPECT_EQ(bar->maximum(), 0);
}

// Sixty entries cannot fit into a height of 200 pixels while three can, so the horizontal bar is
// tried both with and without a need to scroll vertically.
const ExtentCase extent_cases[] = {
    {"few_entries", 3},
    {"more_entries_than_fit", 60},
};

INSTANTIATE_TEST_SUITE_P(ShownList, WideExtentWithBarAsNeeded, ::testing::ValuesIn(extent_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

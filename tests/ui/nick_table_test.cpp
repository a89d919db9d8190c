// The nick index's flat table against a plain multimap doing the same: random inserts and erases
// over few hashes (long runs of one hash, neighbouring runs that wrap past the array's end and
// shift back into each other's place on erase) and over many (growth).
#include "ui/nick_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Model = std::multimap<std::uint64_t, QString>;

std::vector<QString> stored(const NickTable& table, std::uint64_t hash) {
  std::vector<QString> texts;
  table.for_each(hash, [&](const QString& text) { texts.push_back(text); });
  std::sort(texts.begin(), texts.end());
  return texts;
}

std::vector<QString> stored(const Model& model, std::uint64_t hash) {
  std::vector<QString> texts;
  for (auto [at, end] = model.equal_range(hash); at != end; ++at) texts.push_back(at->second);
  std::sort(texts.begin(), texts.end());
  return texts;
}

bool erase_one(Model& model, std::uint64_t hash, const QString& text) {
  for (auto [at, end] = model.equal_range(hash); at != end; ++at)
    if (at->second == text) {
      model.erase(at);
      return true;
    }
  return false;
}

struct Mix {
  const char* description;
  int hashes;     // distinct hash values drawn from
  int texts;      // distinct texts drawn from
  int operations;
  int insert_percent;
};

void PrintTo(const Mix& mix, std::ostream* out) { *out << mix.description; }

class NickTableTest : public ::testing::TestWithParam<Mix> {};

TEST_P(NickTableTest, FindsWhatAMultimapFindsAfterEveryChange) {
  const Mix& mix = GetParam();
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < mix.hashes; ++i) hashes.push_back(random());
    NickTable table;
    Model model;
    for (int step = 0; step < mix.operations; ++step) {
      const std::uint64_t hash = hashes[random() % hashes.size()];
      const QString text = QString::number(random() % static_cast<unsigned>(mix.texts));
      if (static_cast<int>(random() % 100) < mix.insert_percent) {
        table.insert(hash, text);
        model.emplace(hash, text);
      } else {
        ASSERT_EQ(table.erase_one(hash, text), erase_one(model, hash, text))
            << "seed " << seed << " step " << step;
      }
      ASSERT_EQ(table.size(), model.size());
      // Every hash, not just the one changed: an erase moves other runs' entries (with many
      // hashes, every hundredth step, to keep the test quick).
      if (mix.hashes > 20 && step % 100 != 0) {
        ASSERT_EQ(stored(table, hash), stored(model, hash)) << "seed " << seed << " step " << step;
        continue;
      }
      for (std::uint64_t h : hashes)
        ASSERT_EQ(stored(table, h), stored(model, h)) << "seed " << seed << " step " << step;
    }
  }
}

const Mix kMixes[] = {
    {"OneHashManyCopies", 1, 3, 300, 60},
    {"FewHashesWrapAndShift", 5, 8, 600, 55},
    {"ManyHashesGrowAndShrink", 200, 50, 2000, 65},
    {"MostlyErasesOfAbsentTexts", 20, 200, 800, 40},
};

INSTANTIATE_TEST_SUITE_P(Mixes, NickTableTest, ::testing::ValuesIn(kMixes),
                         [](const auto& info) { return std::string(info.param.description); });

TEST(NickTable, ReserveAndClearKeepTheEntriesRight) {
  NickTable table;
  table.reserve(200);
  const std::size_t reserved = table.capacity();
  EXPECT_GE(reserved * 4, 200u * 5);
  for (int i = 0; i < 200; ++i) table.insert(static_cast<std::uint64_t>(i % 7), QString::number(i));
  EXPECT_EQ(table.capacity(), reserved) << "grew although room was reserved";
  EXPECT_EQ(stored(table, 3).size(), 29u);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.capacity(), 0u);
  EXPECT_TRUE(stored(table, 3).empty());
  EXPECT_FALSE(table.erase_one(3, QStringLiteral("3")));
  table.insert(3, QStringLiteral("again"));
  EXPECT_EQ(stored(table, 3), std::vector<QString>{QStringLiteral("again")});
}

}  // namespace

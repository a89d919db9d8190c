// Who spoke when, against a plain map doing the same: random lines, parts and nick changes over
// a few nicks and over many (the sorted array's inserts and erases everywhere), in changing case.
#include "client/spoken_times.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <random>
#include <string>

namespace {

// Folded as the engine folds nicks: ASCII letters only.
std::string folded(const QString& nick) {
  std::string out = nick.toStdString();
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

QString in_random_case(const QString& nick, std::mt19937& random) {
  QString out = nick;
  for (QChar& c : out)
    if (random() % 2 != 0) c = c.toUpper();
  return out;
}

struct Mix {
  const char* name;
  int nicks;
  int steps;
};

class SpokenTimesMix : public ::testing::TestWithParam<Mix> {};

TEST_P(SpokenTimesMix, AgreesWithAMap) {
  std::mt19937 random(7);
  SpokenTimes times;
  std::map<std::string, std::uint64_t> model;
  std::uint64_t said = 0;
  for (int step = 0; step < GetParam().steps; ++step) {
    const QString nick = in_random_case(QStringLiteral("nick%1").arg(random() % GetParam().nicks), random);
    switch (random() % 6) {
      case 0:  // a part
        EXPECT_EQ(times.take(nick), model[folded(nick)]);
        model.erase(folded(nick));
        break;
      case 1: {  // a nick change keeps the time under the new nick
        const QString renamed = QStringLiteral("other%1").arg(random() % GetParam().nicks);
        const std::uint64_t when = times.take(nick);
        ASSERT_EQ(when, model[folded(nick)]);
        model.erase(folded(nick));
        if (when != 0) times.note(renamed, when), model[folded(renamed)] = when;
        break;
      }
      default:
        times.note(nick, ++said);
        model[folded(nick)] = said;
    }
    std::erase_if(model, [](const auto& entry) { return entry.second == 0; });
    ASSERT_EQ(times.size(), static_cast<qsizetype>(model.size())) << "step " << step;
  }
  for (int i = 0; i < GetParam().nicks; ++i)
    for (const QString& nick : {QStringLiteral("NICK%1").arg(i), QStringLiteral("other%1").arg(i)}) {
      const auto found = model.find(folded(nick));
      EXPECT_EQ(times.when(nick), found == model.end() ? 0 : found->second) << nick.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Mixes, SpokenTimesMix,
                         ::testing::Values(Mix{"FewNicks", 5, 2000}, Mix{"ManyNicks", 3000, 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpokenTimes, FoldsOnlyAsciiLettersAndForgetsOnClear) {
  SpokenTimes times;
  times.note(u"Bob[m]", 5);
  times.note(u"\u00C9mile", 6);
  EXPECT_EQ(times.when(u"bOB[m]"), 5u);
  EXPECT_EQ(times.when(u"bob{m}"), 0u);  // the engine's nicks fold ASCII letters only
  EXPECT_EQ(times.when(u"\u00E9mile"), 0u);
  EXPECT_EQ(times.when(u"\u00C9MILE"), 6u);
  times.clear();
  EXPECT_EQ(times.size(), 0);
  EXPECT_EQ(times.when(u"bob[m]"), 0u);
}

}  // namespace

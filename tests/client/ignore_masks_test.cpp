// The ignore list's masks as a table: nick masks and nick!user@host masks with wildcards, the
// server's case mapping, and the list kept as the profile writes it.
#include "client/ignore_masks.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs one mask with one sender: the parameterised test builds a list from the mask
// alone and compares the answer of matches() for nick, user and host, under the row's case
// mapping, with the expected flag. The separate list test follows a single list through parsing,
// adding, removing and writing back, where the return values tell whether the list changed.
struct MaskCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* description;
  const char16_t* mask;
  const char16_t* nick;
  const char16_t* user;
  const char16_t* host;
  CaseMapping mapping;
  bool ignored;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MaskCase; without it a failure would print the row's raw bytes.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.description; }

// A mask with neither ! nor @ is held against the nick only: b* misses alice although her user and
// host are both bob. Stars may have to give back characters: in axxbyyczzd the three stars of
// a*b*c*d take xx, yy and zz, while axxbyyczz leaves nothing for the final d.
const MaskCase kMasks[] = {
    {"NickAlone", u"bob", u"bob", u"b", u"h.example", CaseMapping::Rfc1459, true},
    {"OtherNick", u"bob", u"bobby", u"b", u"h.example", CaseMapping::Rfc1459, false},
    {"NickInAnotherCase", u"bob", u"BoB", u"b", u"h", CaseMapping::Ascii, true},
    {"NickMaskLooksAtTheNickOnly", u"b*", u"alice", u"bob", u"bob", CaseMapping::Rfc1459, false},
    {"NickStar", u"bo*", u"bobby", u"x", u"y", CaseMapping::Rfc1459, true},
    {"NickQuestionMarkIsOneCharacter", u"b?b", u"bab", u"x", u"y", CaseMapping::Rfc1459, true},
    {"QuestionMarkIsNotNone", u"b?b", u"bb", u"x", u"y", CaseMapping::Rfc1459, false},
    {"Rfc1459FoldsBrackets", u"[bob]", u"{BOB}", u"x", u"y", CaseMapping::Rfc1459, true},
    {"AsciiKeepsBrackets", u"[bob]", u"{bob}", u"x", u"y", CaseMapping::Ascii, false},
    {"StrictKeepsTildeAndCaret", u"bob~", u"bob^", u"x", u"y", CaseMapping::StrictRfc1459, false},
    {"Rfc1459FoldsTildeAndCaret", u"bob~", u"bob^", u"x", u"y", CaseMapping::Rfc1459, true},
    {"HostMask", u"*!*@spam.example", u"anyone", u"who", u"spam.example", CaseMapping::Rfc1459, true},
    {"HostMaskOtherHost", u"*!*@spam.example", u"anyone", u"who", u"ham.example", CaseMapping::Rfc1459,
     false},
    {"HostMaskInAnotherCase", u"*!*@SPAM.example", u"x", u"y", u"spam.EXAMPLE", CaseMapping::Ascii, true},
    {"AtAloneMeansAnyNick", u"*@spam.example", u"x", u"y", u"spam.example", CaseMapping::Rfc1459, true},
    {"BangAloneMeansAnyHost", u"bob!~bob", u"bob", u"~bob", u"anywhere", CaseMapping::Rfc1459, true},
    {"BangAloneOtherUser", u"bob!~bob", u"bob", u"~rob", u"anywhere", CaseMapping::Rfc1459, false},
    {"WholeMaskEveryPart", u"bob!*@*.example", u"bob", u"u", u"a.b.example", CaseMapping::Rfc1459, true},
    {"WholeMaskNickDiffers", u"bob!*@*.example", u"rob", u"u", u"a.b.example", CaseMapping::Rfc1459, false},
    {"StarsMatchAcrossTheSeparators", u"*bob*", u"bob", u"u", u"h", CaseMapping::Rfc1459, true},
    {"ManyStarsBacktrack", u"a*b*c*d", u"axxbyyczzd", u"u", u"h", CaseMapping::Rfc1459, true},
    {"ManyStarsNoEnd", u"a*b*c*d", u"axxbyyczz", u"u", u"h", CaseMapping::Rfc1459, false},
    {"PrefixWithoutHostMissesAHostMask", u"*!*@h", u"bob", u"", u"", CaseMapping::Rfc1459, false},
};

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, IgnoresTheSender) {
  const MaskCase& c = GetParam();
  // The constructor splits its text at blanks, so a table mask containing one would become two
  // masks.
  const IgnoreMasks masks{QStringView(c.mask)};
  EXPECT_EQ(masks.matches(QStringView(c.nick), QStringView(c.user), QStringView(c.host), c.mapping),
            c.ignored);
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskTest, ::testing::ValuesIn(kMasks),
                         [](const auto& info) { return std::string(info.param.description); });

// Added and removed as the server folds names; the text is what the profile keeps, read back the
// same; blanks separate the masks.
TEST(IgnoreList, AddRemoveAndTheProfilesText) {
  IgnoreMasks masks{u"  bob   *!*@spam.example "};
  EXPECT_EQ(masks.masks(), QStringList({"bob", "*!*@spam.example"}));
  // Refused as a duplicate, since BOB folds to the bob already listed. The next two are refused
  // because a blank inside a mask would split it when the text is read back, and an empty mask
  // would vanish.
  EXPECT_FALSE(masks.add(u"BOB", CaseMapping::Rfc1459));
  EXPECT_FALSE(masks.add(u"two words", CaseMapping::Rfc1459));
  EXPECT_FALSE(masks.add(u"", CaseMapping::Rfc1459));
  EXPECT_TRUE(masks.add(u"carol!*@*", CaseMapping::Rfc1459));
  EXPECT_TRUE(masks.matches(u"carol", u"c", u"h", CaseMapping::Rfc1459));
  EXPECT_TRUE(masks.remove(u"Bob", CaseMapping::Ascii));
  // Already gone: the refused BOB left no second entry behind.
  EXPECT_FALSE(masks.remove(u"bob", CaseMapping::Ascii));
  EXPECT_FALSE(masks.matches(u"bob", u"b", u"h", CaseMapping::Rfc1459));
  // The remaining masks keep the order they were added in, joined by single blanks whatever the
  // spacing of the input.
  EXPECT_EQ(masks.text(), QStringLiteral("*!*@spam.example carol!*@*"));
  const IgnoreMasks read_back{masks.text()};
  EXPECT_EQ(read_back.masks(), masks.masks());
  EXPECT_TRUE(read_back.matches(u"x", u"y", u"spam.example", CaseMapping::Rfc1459));
  EXPECT_TRUE(IgnoreMasks{u""}.empty());
  EXPECT_FALSE(IgnoreMasks{u""}.matches(u"bob", u"b", u"h", CaseMapping::Rfc1459));
}

}  // namespace

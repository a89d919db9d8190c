/*
 * Checks in steps how a line comes to concern the user, by direct calls with no server or window.
 * names_word is tried on one word at a time under a given case mapping, HighlightWords on
 * splitting the user's list, and names_user on the nick and that list together. alerts_user is
 * tested apart from any text: it gets an event whose flags already say whether the user is named,
 * and decides by kind, conversation and flags.
 */
#include "client/mentions.h"

#include "irc/irc.h"

#include <gtest/gtest.h>

namespace {

struct WordCase {
  const char16_t* text;
  const char16_t* word;
  int casemapping;
  bool named;
};

// GoogleTest finds this overload through the argument's type, so it must stay in the namespace of
// WordCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const WordCase& c, std::ostream* out) {
  *out << '"' << QString::fromUtf16(c.text).toStdString() << "\" / \""
       << QString::fromUtf16(c.word).toStdString() << "\" mapping " << c.casemapping;
}

constexpr int kRfc = IRC_CASEMAPPING_RFC1459;
constexpr int kAscii = IRC_CASEMAPPING_ASCII;
constexpr int kStrict = IRC_CASEMAPPING_STRICT_RFC1459;

// In "welcome home, me" the letters stand at 5, 10 and 14; the first two follow an o, so only 14
// counts. The emoji is two UTF-16 units, yet it bounds the word where an accented letter continues
// it. RFC 1459 folds {}|^ with []\~, the strict form leaves ^ and ~ apart, and ASCII folds letters
// only, which is why the same pair can appear with different answers.
const WordCase kWords[] = {
    // Inside a longer word is no mention.
    {u"channel line without the name", u"me", kRfc, false},
    {u"welcome home", u"me", kRfc, false},
    {u"meme", u"me", kRfc, false},
    {u"me_too", u"me", kRfc, false},
    {u"me-too", u"me", kRfc, false},
    {u"[me]", u"me", kRfc, false},
    {u"`me`", u"me", kRfc, false},
    {u"me|away", u"me", kRfc, false},
    {u"me2", u"me", kRfc, false},
    {u"\u00e9me", u"me", kRfc, false},   // a letter of another script continues the word
    {u"me\u0301", u"me", kRfc, false},   // so does a combining mark
    // Bounded by what cannot be in a nick.
    {u"me: hi", u"me", kRfc, true},
    {u"hi me!", u"me", kRfc, true},
    {u"@me", u"me", kRfc, true},
    {u"me", u"me", kRfc, true},
    {u"ask me, then", u"me", kRfc, true},
    {u"(me)", u"me", kRfc, true},
    {u"me's", u"me", kRfc, true},
    {u"<me>", u"me", kRfc, true},
    {u"hi\u00a0me", u"me", kRfc, true},  // a no-break space is a blank
    {u"\U0001F600me", u"me", kRfc, true},
    {u"welcome home, me", u"me", kRfc, true},  // a later place counts when the first does not
    // Case, as the server folds it.
    {u"hi ME", u"me", kRfc, true},
    {u"hi Me", u"me", kAscii, true},
    {u"hi {bob}", u"[bob]", kRfc, true},
    {u"hi {bob}", u"[bob]", kStrict, true},
    {u"hi {bob}", u"[bob]", kAscii, false},
    {u"hi a|b", u"a\\b", kRfc, true},
    {u"hi x^", u"x~", kRfc, true},
    {u"hi x^", u"x~", kStrict, false},
    // A nick with specials of its own is still one word.
    {u"[bob]: hi", u"[bob]", kRfc, true},
    {u"x[bob]", u"[bob]", kRfc, false},
    {u"-me- hi", u"-me-", kRfc, true},
    // Highlight words, beyond ASCII too.
    {u"the Build broke", u"build", kRfc, true},
    {u"rebuild it", u"build", kRfc, false},
    {u"STRASSE", u"strasse", kRfc, true},
    {u"\u00c9T\u00c9 arrive", u"\u00e9t\u00e9", kRfc, true},
    {u"pr\u00e9t\u00e9", u"\u00e9t\u00e9", kRfc, false},
    {u"on call", u"on call", kRfc, true},
    // Nothing to find.
    {u"", u"me", kRfc, false},
    {u"me", u"", kRfc, false},
    {u"m", u"me", kRfc, false},
};

class NamesWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(NamesWord, FindsTheWordOnlyBetweenBoundaries) {
  const WordCase& c = GetParam();
  // fromUtf16 without a length reads up to the terminating NUL, so the u"" rows become empty
  // strings. An empty word must be found nowhere, not everywhere.
  EXPECT_EQ(names_word(QString::fromUtf16(c.text), QString::fromUtf16(c.word), c.casemapping),
            c.named);
}

// Each row becomes a test of its own, so one wrong row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, NamesWord, ::testing::ValuesIn(kWords));

TEST(HighlightWords, CommaListWithBlanksAndEmptyPieces) {
  // Blanks around a piece are cut and those inside it kept, pieces left empty are dropped, and the
  // order stays. The six pieces here come down to three words.
  const HighlightWords words(u" build , ,on call,,\u00e9t\u00e9 ");
  EXPECT_EQ(words.words(), (std::vector<QString>{QStringLiteral("build"), QStringLiteral("on call"), QString::fromUtf16(u"\u00e9t\u00e9")}));
  EXPECT_TRUE(HighlightWords(u"").words().empty());
  EXPECT_TRUE(HighlightWords(u" , ,").words().empty());
}

TEST(NamesUser, TheNickOrAnyHighlightWord) {
  // "rebuilding" and "redeployed" hold these words only inside longer ones, so highlight words
  // keep the same boundaries as the nick.
  const HighlightWords words(u"build,deploy");
  const struct {
    const char16_t* text;
    bool named;
  } cases[] = {
      {u"me: hi", true},        {u"the build broke", true}, {u"deploy now", true},
      {u"welcome home", false}, {u"rebuilding", false},     {u"redeployed", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names_user(QString::fromUtf16(c.text), u"me", words, kRfc), c.named)
        << QString::fromUtf16(c.text).toStdString();
  // The same text was a match above through "build"; with an empty list only the nick can match.
  EXPECT_FALSE(names_user(u"the build broke", u"me", HighlightWords(), kRfc));
}

TEST(AlertsUser, NamedLinesAndPrivateMessagesFromOthers) {
  // A private message or action alerts without the mention flag, but not when it is the user's own
  // or comes from history. A notice in the status tab needs the flag, and a nick change is not
  // talk, so it stays quiet even in a private conversation.
  const struct {
    const char* description;
    EventKind kind;
    ConversationKind conversation;
    std::uint8_t flags;
    bool alerts;
  } cases[] = {
      {"channel line naming the user", EventKind::Message, ConversationKind::Channel,
       EVENT_MENTIONS_ME, true},
      {"channel line naming nobody", EventKind::Message, ConversationKind::Channel, 0, false},
      {"private message", EventKind::Message, ConversationKind::Private, 0, true},
      {"private action", EventKind::Action, ConversationKind::Private, 0, true},
      {"own private line echoed", EventKind::Message, ConversationKind::Private, EVENT_OWN, false},
      {"private history", EventKind::Message, ConversationKind::Private, EVENT_HISTORY, false},
      {"notice to the user naming nobody", EventKind::Notice, ConversationKind::Status, 0, false},
      {"notice naming the user", EventKind::Notice, ConversationKind::Status, EVENT_MENTIONS_ME,
       true},
      {"nick change in a private talk", EventKind::Nick, ConversationKind::Private, 0, false},
  };
  for (const auto& c : cases) {
    // A fresh event for each row, so nothing carries over and only the three fields set below
    // differ between rows.
    ChatEvent event;
    event.kind = c.kind;
    event.conversation_kind = c.conversation;
    event.flags = c.flags;
    EXPECT_EQ(alerts_user(event), c.alerts) << c.description;
  }
}

}  // namespace

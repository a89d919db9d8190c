// Nick colours: one per nick whatever its case, the same in every tab, readable on the view's
// background; the user's own nick set apart; the message's own formatting kept.
#include "chat_fixture.h"

#include "platform/readable_colour.h"
#include "ui/event_lines.h"
#include "ui/nick_colour.h"

#include <set>

namespace {

class NickColourTest : public ChatFixture {
 protected:
  // The event's line appended to tab as the screens append it.
  void show(int tab, const ChatEvent& event) {
    const std::optional<EventLine> line = event_line(event, tab_kind_private(tab));
    ASSERT_TRUE(line);
    ASSERT_EQ(chat_view_append(tabs_, tab, line->text, line->colour_or_null(), line->brk,
                               line->nick_or_null()),
              0);
  }
  bool tab_kind_private(int tab) { return chat_window_nick_list(at(tab)) == nullptr; }
};

class PaletteTest : public ::testing::TestWithParam<Colour> {};

TEST_P(PaletteTest, EveryEntryReadsOnTheBackgroundAndNoneRepeats) {
  const Colour background = GetParam();
  const std::span<const Colour> palette = nick_palette(background);
  ASSERT_GE(palette.size(), 8u);
  std::set<Colour> seen;
  for (const Colour colour : palette) {
    EXPECT_GE(contrast_ratio(colour, background), kReadableRatio) << std::hex << colour;
    EXPECT_TRUE(seen.insert(colour).second) << "twice: " << std::hex << colour;
  }
}

// White is the views' own; the others show the rule holds for a background chosen later.
INSTANTIATE_TEST_SUITE_P(Backgrounds, PaletteTest,
                         ::testing::Values(0x00FFFFFFu, 0x00202020u, 0x00C0E0F0u));

TEST(NickColour, TheSameNickInAnyCaseTakesTheSameColour) {
  for (const auto& [a, b] : {std::pair{u"alice", u"ALICE"}, std::pair{u"Bob_", u"bob_"},
                             std::pair{u"x[m]", u"X[M]"}})
    EXPECT_EQ(nick_colour(a, 0x00FFFFFF), nick_colour(b, 0x00FFFFFF)) << QString::fromUtf16(a).toStdString();
}

TEST(NickColour, NicksSpreadOverThePalette) {
  std::set<Colour> used;
  for (int i = 0; i < 60; ++i) used.insert(nick_colour(QStringLiteral("user%1").arg(i), 0x00FFFFFF));
  EXPECT_GE(used.size(), 8u);
}

ChatEvent message_from(const char16_t* nick, const char16_t* conversation, const char16_t* text,
                       bool own) {
  ChatEvent event;
  event.kind = EventKind::Message;
  event.source.nick = nick;
  event.conversation = conversation;
  event.text = text;
  if (own) event.flags |= EVENT_OWN;
  return event;
}

// The first character after the stamp of the view's last line.
TextStyle nick_style(ChatView* view) {
  const ChatViewText& content = view->content();
  const int line = content.lineCount() - 1;
  return content.styleAt(content.lineStart(line) + 11);
}

TEST_F(NickColourTest, ANickKeepsItsColourInEveryTabAndTheOwnNickStandsApart) {
  ASSERT_EQ(create("#c", CHAT_CHANNEL), 0);
  ASSERT_EQ(create("bob", CHAT_PLAIN), 0);
  show(0, message_from(u"bob", u"#c", u"hi all", false));
  const TextStyle in_channel = nick_style(view(0));
  show(1, message_from(u"BOB", u"bob", u"hi you", false));
  const TextStyle in_private = nick_style(view(1));
  EXPECT_EQ(in_channel, in_private);
  EXPECT_EQ(in_channel, plain_style(nick_colour(u"bob", client_state().view_background)));
  EXPECT_NE(in_channel.colour, client_state().default_text_colour);

  show(0, message_from(u"me", u"#c", u"hello", true));
  const TextStyle own = nick_style(view(0));
  EXPECT_EQ(own, (TextStyle{client_state().default_text_colour, kNoBackground, EFFECT_BOLD}));
  for (const Colour colour : nick_palette(client_state().view_background))
    EXPECT_NE(own.colour, colour) << "the own nick must not look like somebody's";

  // Past the nick the line keeps its own colour; the stamp too.
  const ChatViewText& content = view(0)->content();
  const QString all = text(0);
  EXPECT_EQ(content.styleAt(all.lastIndexOf(u"hello")), plain_style(client_state().default_text_colour));
  EXPECT_EQ(content.styleAt(all.lastIndexOf(u'[')), plain_style(client_state().default_text_colour));
  EXPECT_EQ(all, "\r\n[09:05:09] bob: hi all\r\n[09:05:09] me: hello");
}

TEST_F(NickColourTest, AFormattedMessageKeepsItsColoursAfterTheColouredNick) {
  ASSERT_EQ(create("#c", CHAT_CHANNEL), 0);
  show(0, message_from(u"carol", u"#c", u"\x03" u"04red\x03 plain", false));
  const QString all = text(0);
  ASSERT_EQ(all, "\r\n[09:05:09] carol: red plain");
  const ChatViewText& content = view(0)->content();
  const Colour carol = nick_colour(u"carol", client_state().view_background);
  EXPECT_EQ(content.styleAt(all.indexOf(u"carol")), plain_style(carol));
  EXPECT_EQ(content.styleAt(all.indexOf(u"carol") + 4), plain_style(carol));
  EXPECT_EQ(content.styleAt(all.indexOf(u':')), plain_style(client_state().default_text_colour));
  EXPECT_EQ(content.styleAt(all.indexOf(u"red")), plain_style(0x000000FF));
  EXPECT_EQ(content.styleAt(all.indexOf(u"plain")), plain_style(client_state().default_text_colour));
}

TEST_F(NickColourTest, AnActionColoursItsNickAndKeepsTheActionColour) {
  ASSERT_EQ(create("#c", CHAT_CHANNEL), 0);
  ChatEvent event = message_from(u"dave", u"#c", u"waves", false);
  event.kind = EventKind::Action;
  show(0, event);
  const QString all = text(0);
  const ChatViewText& content = view(0)->content();
  EXPECT_EQ(content.styleAt(all.indexOf(u"dave")),
            plain_style(nick_colour(u"dave", client_state().view_background)));
  EXPECT_EQ(content.styleAt(all.indexOf(u"waves")), plain_style(kActionColour.colour));
}

// A hundred busy channels hold thousands of lines each headed by a coloured nick: the nicks are
// drawn in their colours without a style run of their own, in a shown view and a background tab.
TEST_F(NickColourTest, ColouredNicksTakeNoStyleRuns) {
  ASSERT_EQ(create("#c", CHAT_CHANNEL), 0);
  for (int i = 0; i < 30; ++i) {
    const QString nick = QStringLiteral("nick%1").arg(i);
    show(0, message_from(reinterpret_cast<const char16_t*>(nick.utf16()), u"#c", u"hello", false));
  }
  const ChatViewText& content = view(0)->content();
  EXPECT_EQ(content.runs().size(), 1u);
  for (int i = 0; i < 30; i += 7)
    EXPECT_EQ(content.styleAt(content.lineStart(i + 1) + 11),
              plain_style(nick_colour(QStringLiteral("nick%1").arg(i), client_state().view_background)));
}

}  // namespace

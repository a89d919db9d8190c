// Which lines from a server raise the alert, and how the screens mark them, through the whole
// client: receive thread, dispatch, session model, alert rule and views.
#include "session_fixture.h"

#include "client/session_model.h"
#include "platform/chat_view.h"
#include "platform/readable_colour.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"

#include <QSignalSpy>

namespace {

// Every test here starts on a connected session whose highlight words are set beside the nick, so
// a line can raise the alert through either.
class MentionsThroughTheClient : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    TestProfile profile;
    // Only the comma separates words. The blank inside "on call" stays, so "who is on call?"
    // counts as naming the user.
    profile.client_keys = "highlight=build, on call\n";
    connect_with(profile);
  }

  // The style of the first character of the view line whose text, after its stamp, is text.
  std::optional<TextStyle> style_of_line(const QString& tab, const QString& text) const {
    const ChatView* view = view_of(tab);
    // A missing tab and a missing line both come back as nullopt, so callers must test the result
    // before they dereference it.
    if (view == nullptr) return std::nullopt;
    const ChatViewText& content = view->content();
    for (int line = 0; line < content.lineCount(); ++line) {
      const int start = content.lineStart(line);
      // The whole line must be equal and the topmost match wins, so a test needs a different text
      // for each line it looks up. The style is then read at start, where the stamp begins, not at
      // the nick.
      if (without_stamp(content.range(start, content.lineEnd(line))) == text)
        return content.styleAt(start);
    }
    return std::nullopt;
  }

  // Gives -1 for a tab that does not exist. The tests wait for a line in the tab first, so that it
  // is there to be found.
  int tab_index(const QString& name) const { return tab_names().indexOf(name); }
};

TEST_F(MentionsThroughTheClient, OnlyLinesNamingTheUserAndPrivateMessagesAlert) {
  // "welcome", "home" and "name" each hold the letters of "me" inside a longer word and must stay
  // quiet. The action's literal is split after \x01 because a hex escape takes every hex digit
  // that follows, and the A and C of ACTION would be read as part of it.
  const struct {
    const char* line;
    const char* tab;
    const char* shown;
    bool alerts;
  } cases[] = {
      {":a!u@h PRIVMSG #c :welcome home", "#c", "a: welcome home", false},
      {":a!u@h PRIVMSG #c :channel line without the name", "#c",
       "a: channel line without the name", false},
      {":a!u@h PRIVMSG #c :me: hi", "#c", "a: me: hi", true},
      {":a!u@h PRIVMSG #c :hi ME!", "#c", "a: hi ME!", true},
      {":a!u@h PRIVMSG #c :the Build broke", "#c", "a: the Build broke", true},
      {":a!u@h PRIVMSG #c :who is on call?", "#c", "a: who is on call?", true},
      {":a!u@h PRIVMSG #c :rebuilding", "#c", "a: rebuilding", false},
      {":a!u@h PRIVMSG #c :\x01" "ACTION waves at me\x01", "#c", "a waves at me", true},
      {":b!u@h PRIVMSG me :hello there", "b", "b: hello there", true},
      {":a!u@h NOTICE me :hello", ".status", "a: hello", false},
      {":a!u@h NOTICE me :me, look", ".status", "a: me, look", true},
  };
  for (const auto& c : cases) {
    // A new spy for each row starts its count at zero, so an alert from an earlier row cannot be
    // counted again.
    QSignalSpy alerts(&session_model(), &SessionModel::mention);
    ASSERT_TRUE(server_.send_line(c.line));
    // The count is read only once the line is on screen. That works because no two rows show the
    // same text in the same tab; a repeated text would be found at once, before its own line had
    // arrived.
    ASSERT_TRUE(wait_for_line(QString::fromUtf8(c.tab), QString::fromUtf8(c.shown))) << c.line;
    EXPECT_EQ(alerts.size(), c.alerts ? 1 : 0) << c.line;
  }
}

// The nick folds as the server's 005 says: RFC 1459's mapping (also before any 005) takes {} for
// [], ASCII's does not.
TEST_F(MentionsThroughTheClient, TheServersCaseMappingDecides) {
  ASSERT_TRUE(server_.send_line(":me!u@h NICK :[me]"));
  // No shown line is awaited for the nick change, so this sync stands between it and the first
  // row, which already needs the nick [me].
  ASSERT_TRUE(sync_with_receive_thread());
  // The rows depend on their order, since a mapping stays in force until another 005 replaces it.
  // The third row sends none and still runs under ascii: [ME] matches [me] by its letters alone,
  // while {ME} in the row before did not.
  const struct {
    const char* isupport;  // nullptr: none yet
    const char* line;
    const char* shown;
    bool alerts;
  } cases[] = {
      {nullptr, ":a!u@h PRIVMSG #c :hi {ME}", "a: hi {ME}", true},
      {":srv 005 [me] CASEMAPPING=ascii :are supported", ":a!u@h PRIVMSG #c :hi {ME} again",
       "a: hi {ME} again", false},
      {nullptr, ":a!u@h PRIVMSG #c :hi [ME]", "a: hi [ME]", true},
      {":srv 005 [me] CASEMAPPING=rfc1459 :are supported", ":a!u@h PRIVMSG #c :hi {me} at last",
       "a: hi {me} at last", true},
  };
  for (const auto& c : cases) {
    if (c.isupport != nullptr) {
      ASSERT_TRUE(server_.send_line(c.isupport));
    }
    QSignalSpy alerts(&session_model(), &SessionModel::mention);
    // Sent on the same connection after the 005, so waiting for this line also covers the change
    // of mapping.
    ASSERT_TRUE(server_.send_line(c.line));
    ASSERT_TRUE(wait_for_line(QStringLiteral("#c"), QString::fromUtf8(c.shown))) << c.line;
    EXPECT_EQ(alerts.size(), c.alerts ? 1 : 0) << c.line;
  }
}

TEST_F(MentionsThroughTheClient, NamingLineIsBoldInAReadableColourAndItsTabMarked) {
  ASSERT_TRUE(server_.send_line(":a!u@h PRIVMSG #c :welcome home"));
  ASSERT_TRUE(wait_for_line(QStringLiteral("#c"), QStringLiteral("a: welcome home")));
  const int channel = tab_index(QStringLiteral("#c"));
  TabControl* tabs = client_widgets().tab_control;
  // Ordinary talk gives the tab the weaker mark only; being mentioned is a separate state.
  EXPECT_TRUE(tabs->isHighlighted(channel));
  EXPECT_FALSE(tabs->isMentioned(channel));

  ASSERT_TRUE(server_.send_line(":a!u@h PRIVMSG #c :me: hi"));
  ASSERT_TRUE(wait_for_line(QStringLiteral("#c"), QStringLiteral("a: me: hi")));
  const std::optional<TextStyle> plain = style_of_line(QStringLiteral("#c"), QStringLiteral("a: welcome home"));
  const std::optional<TextStyle> marked = style_of_line(QStringLiteral("#c"), QStringLiteral("a: me: hi"));
  ASSERT_TRUE(plain && marked);
  // The effects are bit flags, so the bold bit is masked out and other effects do not disturb the
  // check.
  EXPECT_EQ(plain->effects & EFFECT_BOLD, 0);
  EXPECT_NE(marked->effects & EFFECT_BOLD, 0);
  EXPECT_NE(marked->colour, plain->colour);
  EXPECT_GE(contrast_ratio(marked->colour, view_of(QStringLiteral("#c"))->backgroundColour()),
            kReadableRatio);
  EXPECT_TRUE(tabs->isMentioned(channel));
  const QColor tab_colour = tabs->itemTextColour(channel);
  const QColor bar = tabs->palette().color(QPalette::Window);
  // Packs a QColor with red in the lowest byte: red 255, green 128, blue 0 becomes 255 + 128 * 256
  // = 33023.
  EXPECT_GE(contrast_ratio(static_cast<Colour>(tab_colour.red() | tab_colour.green() << 8 |
                                               tab_colour.blue() << 16),
                           static_cast<Colour>(bar.red() | bar.green() << 8 | bar.blue() << 16)),
            kReadableRatio);

  // Showing the tab takes its mark away; a private message marks its tab but not its line.
  chat_window_select(tabs, channel);
  EXPECT_FALSE(tabs->isMentioned(channel));
  EXPECT_FALSE(tabs->isHighlighted(channel));
  // The channel's tab is the selected one now, so this line arrives in a tab that is not on show
  // and its mark can remain.
  ASSERT_TRUE(server_.send_line(":b!u@h PRIVMSG me :hello there"));
  ASSERT_TRUE(wait_for_line(QStringLiteral("b"), QStringLiteral("b: hello there")));
  EXPECT_TRUE(tabs->isMentioned(tab_index(QStringLiteral("b"))));
  const std::optional<TextStyle> said = style_of_line(QStringLiteral("b"), QStringLiteral("b: hello there"));
  ASSERT_TRUE(said);
  EXPECT_EQ(said->effects & EFFECT_BOLD, 0);
}

}  // namespace

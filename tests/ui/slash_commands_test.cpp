// Commands typed into the real input line and sent with Enter, against a scripted server: each
// command's wire line and echo, the usage line of an unknown or incomplete command (nothing
// sent, the line kept), and the refusal while offline.
#include "talk_fixture.h"

#include "client/client_messages.h"
#include "platform/chat_view.h"
#include "ui/chat_window.h"
#include "ui/input_line.h"
#include "ui/slash_commands.h"

#include <QTest>

#include <cstring>
#include <optional>
#include <ostream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Types one line per table row into a real input line and checks what came of it: the lines the
// scripted server got, the text added to one tab, what is left in the input line and, where given,
// the selected tab. The fixture connects Enter to input_send, so a typed line takes the same path
// as a user's. The tests after the table share that fixture for what a row can't express: refusal
// while offline or by the session, text style, the quit message, /clear and /help. Each test
// connects the session before it types.
struct CommandCase {
  // Serves as the test's name as well as its printed form, so it must be unique and made of
  // letters and digits only.
  const char* description;
  const char* tab;  // the selected tab
  int kind;
  QString typed;
  // Compared as a whole list, so order and count matter too; an empty list means that nothing may
  // be sent.
  std::vector<std::string> wire;  // what reaches the server
  QString echo;                   // what is added to the echo tab, empty for nothing
  const char* echo_tab = nullptr; // where the echo goes, the selected tab when null
  bool kept = false;              // the line stays in the input line
  // Null skips the check; it does not claim that the selection stayed where it was.
  const char* selected_after = nullptr;
};

// GoogleTest finds this through the argument's namespace and prints the description in place of
// the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.description; }

// The line break stands before the stamp because a line is added to a tab with its break in front.
// The time is fixed, so a row with an echo passes only if the tab's stamp reads exactly 09:05:09.
constexpr char kStamped[] = "\r\n[09:05:09] ";

// For example, "me waves" becomes a line break followed by "[09:05:09] me waves".
QString stamped(const char* text) { return QString::fromUtf8(kStamped) + QString::fromUtf8(text); }

// An empty echo demands that the tab's text stay unchanged. Rows that end in a usage line give
// nullptr for the echo tab only to reach the kept flag behind it. Some rows pin a rewriting: "/op
// a b c d" must go out as two lines, +ooo for a, b and c and then +o for d, and "/ban bob" must
// become the mask bob!*@*, while a mask typed in full goes out as it is.
const CommandCase kCommandCases[] = {
    {"MeInAChannel", "#chan", CHAT_CHANNEL, "/me waves", {"PRIVMSG #chan :\1ACTION waves\1"},
     stamped("me waves")},
    {"MeInAPrivateTab", "bob", CHAT_PLAIN, "/me waves", {"PRIVMSG bob :\1ACTION waves\1"},
     stamped("me waves")},
    {"MeInAnyLetterCase", "#chan", CHAT_CHANNEL, "/ME waves", {"PRIVMSG #chan :\1ACTION waves\1"},
     stamped("me waves")},
    {"MeInTheStatusTab", ".status", CHAT_PLAIN, "/me waves", {},
     stamped("Usage: /me TEXT (in a channel or private tab)"), nullptr, true},
    {"MeWithoutText", "#chan", CHAT_CHANNEL, "/me", {},
     stamped("Usage: /me TEXT (in a channel or private tab)"), nullptr, true},
    {"MsgOpensThePrivateTab", "#chan", CHAT_CHANNEL, "/msg bob hi there", {"PRIVMSG bob :hi there"},
     stamped("me: hi there"), "bob"},
    {"MsgToAChannelEchoesThere", "#chan", CHAT_CHANNEL, "/msg #chan hi", {"PRIVMSG #chan :hi"},
     stamped("me: hi")},
    {"MsgWithoutText", "#chan", CHAT_CHANNEL, "/msg bob", {}, stamped("Usage: /msg NICK TEXT"),
     nullptr, true},
    {"QueryWithText", ".status", CHAT_PLAIN, "/query bob hi", {"PRIVMSG bob :hi"},
     stamped("me: hi"), "bob", false, "bob"},
    {"QueryOnlyOpensTheTab", ".status", CHAT_PLAIN, "/query bob", {}, "", "bob", false, "bob"},
    {"QueryWithoutNick", ".status", CHAT_PLAIN, "/query", {}, stamped("Usage: /query NICK [TEXT]"),
     nullptr, true},
    {"Notice", "#chan", CHAT_CHANNEL, "/notice bob psst", {"NOTICE bob :psst"},
     stamped("me -> bob: psst")},
    {"NoticeWithoutText", "#chan", CHAT_CHANNEL, "/notice bob", {},
     stamped("Usage: /notice TARGET TEXT"), nullptr, true},
    {"Join", ".status", CHAT_PLAIN, "/join #new", {"JOIN :#new"}, ""},
    {"JoinWithKey", ".status", CHAT_PLAIN, "/join #new secret", {"JOIN #new secret"}, ""},
    {"JoinZeroWouldLeaveEveryChannel", "#chan", CHAT_CHANNEL, "/join 0", {},
     stamped("/join 0 would leave every channel: use /part"), nullptr, true},
    {"JoinListHoldingZero", ".status", CHAT_PLAIN, "/join #x,0", {},
     stamped("/join 0 would leave every channel: use /part"), nullptr, true},
    {"JoinZeroWithAKey", ".status", CHAT_PLAIN, "/join #x,0 key", {},
     stamped("/join 0 would leave every channel: use /part"), nullptr, true},
    {"JoinWithoutChannel", ".status", CHAT_PLAIN, "/join", {},
     stamped("Usage: /join #CHANNEL [KEY]"), nullptr, true},
    {"PartWithTheProfilesMessage", "#chan", CHAT_CHANNEL, "/part", {"PART #chan :see you"}, ""},
    {"PartWithAReason", "#chan", CHAT_CHANNEL, "/part gone for now", {"PART #chan :gone for now"},
     ""},
    {"PartOutsideAChannel", "bob", CHAT_PLAIN, "/part", {},
     stamped("Usage: /part [#CHANNEL] [TEXT]"), nullptr, true},
    {"PartALeadingChannel", "#chan", CHAT_CHANNEL, "/part #other gone", {"PART #other :gone"}, ""},
    {"PartALeadingChannelFromAPrivateTab", "bob", CHAT_PLAIN, "/part #other", {"PART #other :see you"},
     ""},
    {"TopicGet", "#chan", CHAT_CHANNEL, "/topic", {"TOPIC #chan"}, ""},
    {"TopicSet", "#chan", CHAT_CHANNEL, "/topic a new topic", {"TOPIC #chan :a new topic"}, ""},
    {"TopicOutsideAChannel", ".status", CHAT_PLAIN, "/topic x", {},
     stamped("Usage: /topic [#CHANNEL] [TEXT]"), nullptr, true},
    {"TopicOfALeadingChannelSet", "#chan", CHAT_CHANNEL, "/topic #other new text",
     {"TOPIC #other :new text"}, ""},
    {"TopicOfALeadingChannelAsked", ".status", CHAT_PLAIN, "/topic #other", {"TOPIC #other"}, ""},
    {"Away", "#chan", CHAT_CHANNEL, "/away out to lunch", {"AWAY :out to lunch"}, ""},
    {"AwayWithoutReason", "#chan", CHAT_CHANNEL, "/away", {}, stamped("Usage: /away REASON"), nullptr,
     true},
    {"Back", ".status", CHAT_PLAIN, "/back", {"AWAY"}, ""},
    {"InviteToTheTabsChannel", "#chan", CHAT_CHANNEL, "/invite bob", {"INVITE bob #chan"}, ""},
    {"InviteToANamedChannel", "#chan", CHAT_CHANNEL, "/invite bob #other", {"INVITE bob #other"}, ""},
    {"InviteToALeadingChannel", ".status", CHAT_PLAIN, "/invite #other bob", {"INVITE bob #other"}, ""},
    {"InviteOutsideAChannel", ".status", CHAT_PLAIN, "/invite bob", {},
     stamped("Usage: /invite NICK [#CHANNEL]"), nullptr, true},
    {"KickWithTheProfilesReason", "#chan", CHAT_CHANNEL, "/kick bob", {"KICK #chan bob :bye"}, ""},
    {"KickWithAReason", "#chan", CHAT_CHANNEL, "/kick bob not here", {"KICK #chan bob :not here"}, ""},
    {"KickFromALeadingChannel", "bob", CHAT_PLAIN, "/kick #other bob go", {"KICK #other bob :go"}, ""},
    {"KickWithoutNick", "#chan", CHAT_CHANNEL, "/kick", {},
     stamped("Usage: /kick [#CHANNEL] NICK [REASON]"), nullptr, true},
    {"BanANickBansEveryHostOfIt", "#chan", CHAT_CHANNEL, "/ban bob", {"MODE #chan +b bob!*@*"}, ""},
    {"BanAMaskAsTyped", "#chan", CHAT_CHANNEL, "/ban *!*@spam.example",
     {"MODE #chan +b *!*@spam.example"}, ""},
    {"BanInALeadingChannel", ".status", CHAT_PLAIN, "/ban #other bob", {"MODE #other +b bob!*@*"}, ""},
    {"Unban", "#chan", CHAT_CHANNEL, "/unban bob", {"MODE #chan -b bob!*@*"}, ""},
    {"ModeOfTheTabsChannel", "#chan", CHAT_CHANNEL, "/mode +l 10", {"MODE #chan +l 10"}, ""},
    {"ModeAloneAsksTheChannelsModes", "#chan", CHAT_CHANNEL, "/mode", {"MODE #chan"}, ""},
    {"ModeOfANamedChannel", "#chan", CHAT_CHANNEL, "/mode #other +k key", {"MODE #other +k key"}, ""},
    {"ModeOfTheOwnNick", ".status", CHAT_PLAIN, "/mode me +i", {"MODE me +i"}, ""},
    {"ModeWithoutTargetOutsideAChannel", ".status", CHAT_PLAIN, "/mode +i", {},
     stamped("Usage: /mode [TARGET] MODES [ARGS]"), nullptr, true},
    {"OpBatchesThreeNicksALineByDefault", "#chan", CHAT_CHANNEL, "/op a b c d",
     {"MODE #chan +ooo a b c", "MODE #chan +o d"}, ""},
    {"DeopInALeadingChannel", ".status", CHAT_PLAIN, "/deop #other a", {"MODE #other -o a"}, ""},
    {"Voice", "#chan", CHAT_CHANNEL, "/voice a b", {"MODE #chan +vv a b"}, ""},
    {"Devoice", "#chan", CHAT_CHANNEL, "/devoice a", {"MODE #chan -v a"}, ""},
    {"OpWithoutNick", "#chan", CHAT_CHANNEL, "/op", {}, stamped("Usage: /op [#CHANNEL] NICK..."),
     nullptr, true},
    {"NamesOfTheTabsChannel", "#chan", CHAT_CHANNEL, "/names", {"NAMES #chan"}, ""},
    {"NamesOfANamedChannel", ".status", CHAT_PLAIN, "/names #other", {"NAMES #other"}, ""},
    {"NamesOutsideAChannel", ".status", CHAT_PLAIN, "/names", {}, stamped("Usage: /names [#CHANNEL]"),
     nullptr, true},
    {"PingWithTwoWords", "#chan", CHAT_CHANNEL, "/ping bob carol", {}, stamped("Usage: /ping [NICK]"),
     nullptr, true},
    {"Nick", "#chan", CHAT_CHANNEL, "/nick other", {"NICK other"}, ""},
    {"NickWithoutName", "#chan", CHAT_CHANNEL, "/nick", {}, stamped("Usage: /nick NEW"), nullptr,
     true},
    {"Whois", "#chan", CHAT_CHANNEL, "/whois bob", {"WHOIS bob"}, ""},
    {"WhoisWithoutNick", "#chan", CHAT_CHANNEL, "/whois", {}, stamped("Usage: /whois NICK"), nullptr,
     true},
    {"WhoisOfTwoNicks", "#chan", CHAT_CHANNEL, "/whois bob carol", {}, stamped("Usage: /whois NICK"),
     nullptr, true},
    {"Raw", "#chan", CHAT_CHANNEL, "/raw PRIVMSG bob :x y", {"PRIVMSG bob :x y"}, ""},
    {"Quote", "bob", CHAT_PLAIN, "/quote MODE #chan +m", {"MODE #chan +m"}, ""},
    {"RawWithoutLine", "#chan", CHAT_CHANNEL, "/raw", {}, stamped("Usage: /raw LINE"), nullptr,
     true},
    {"UnknownCommand", "#chan", CHAT_CHANNEL, "/frob x", {},
     stamped("Unknown command /frob; /help lists the commands."), nullptr, true},
    {"DoubleSlashSaysTheSlashLine", "#chan", CHAT_CHANNEL, "//shrug", {"PRIVMSG #chan :/shrug"},
     stamped("me: /shrug")},
    {"DoubleSlashInTheStatusTabIsARawLine", ".status", CHAT_PLAIN, "//x", {"/x"},
     stamped("me: /x")},
};

// Carries a parameter for the table test, but is also used through an alias by plain TEST_F tests.
// Those have no parameter, so neither SetUp nor the helpers may call GetParam.
class CommandTest : public TalkFixture, public ::testing::WithParamInterface<CommandCase> {
 protected:
  // The base SetUp has to come first, as the connection below needs the input line.
  void SetUp() override {
    TalkFixture::SetUp();
    // Passing input_ as the context object ends the connection when the input line is destroyed.
    // The lambda looks window_ up at each Enter, not when it is connected.
    QObject::connect(input_, &LineEdit::enterPressed, input_,
                     [this] { input_send(window_.get()); });
  }
  // Types the line into the input line and presses Enter, as the user does.
  void type_and_enter(const QString& text) {
    input_->setFocus();
    QTest::keyClicks(input_, text);
    // Holds only if the input line was empty before, since the keys add to what is there. A failed
    // ASSERT leaves just this helper: Enter is not pressed, but the calling test goes on.
    ASSERT_EQ(input_->text(), text);
    QTest::keyClick(input_, Qt::Key_Return);
  }
  // A tab that does not exist reads as empty text. This lets a row name an echo tab that its own
  // command opens: for "/msg bob hi there" the text before is empty, and the text afterwards must
  // be the echo alone.
  QString text_of(const char* tab) {
    const int index = chat_window_find(tabs_, QString::fromUtf8(tab));
    return index < 0 ? QString() : tab_text(index);
  }
};

TEST_P(CommandTest, WireEchoAndInputLine) {
  const CommandCase& c = GetParam();
  connect_session();
  const int tab = open_tab(QString::fromUtf8(c.tab), c.kind);
  ASSERT_GE(tab, 0);
  // Most rows expect the echo in the tab they type in; /msg and /query to a nick name the private
  // tab instead.
  const char* echo_tab = c.echo_tab != nullptr ? c.echo_tab : c.tab;
  // Has to be read before the line is sent, because the check below compares against this text
  // plus the echo.
  const QString before = text_of(echo_tab);

  type_and_enter(c.typed);

  EXPECT_EQ(sent_since_registration(), c.wire) << server_.dump();
  // Comparing the whole text, not just its end, also catches an echo that comes twice or an extra
  // line in this tab.
  EXPECT_EQ(text_of(echo_tab), before + c.echo);
  // A kept line must be there exactly as typed, so that the user can correct it; otherwise the
  // input line must be empty.
  EXPECT_EQ(input_->text(), c.kept ? c.typed : QString());
  // For "/query bob" this is what shows that the tab was opened: it has no echo, and a missing tab
  // and an empty one read the same through text_of.
  if (c.selected_after != nullptr) {
    EXPECT_EQ(tabs_->itemText(tabs_->currentSelection()), QString::fromUtf8(c.selected_after));
  }
}

// The description becomes the last part of the test's name, as in
// Commands/CommandTest.WireEchoAndInputLine/Join, which can be used to run a single row.
INSTANTIATE_TEST_SUITE_P(Commands, CommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.description); });

using SlashCommandTest = CommandTest;

// Covers commands that need no server, such as /clear and /help, and an unknown one: offline, not
// even a usage or error line is added to the tab.
TEST_F(SlashCommandTest, EveryCommandIsRefusedWhileOffline) {
  connect_session();
  // Only the flag is cleared, after a real connection, so the refusal has to come from the flag
  // itself.
  client_state().connected = 0;
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  for (const char* typed : {"/me waves", "/msg bob hi", "/join #x", "/part", "/nick x",
                            "/quit", "/raw PING x", "/clear", "/help", "/frob"}) {
    const QString before = tab_text(tab);
    // A refused line stays in the input line, so without this the next command would be typed onto
    // the end of the last one.
    input_->clear();
    type_and_enter(QString::fromUtf8(typed));
    EXPECT_EQ(input_->text(), QString::fromUtf8(typed)) << typed;
    EXPECT_EQ(tab_text(tab), before) << typed;
  }
  EXPECT_THAT(sent_since_registration(), IsEmpty());
  // The /quit in the list must not have asked for a disconnect either.
  EXPECT_THAT(messages_, IsEmpty());
}

TEST_F(SlashCommandTest, ALineTheSessionRefusesIsNotCarriedOut) {
  connect_session();
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  const QString before = tab_text(tab);
  // With its PRIVMSG and ACTION wrapping for #chan the line would take 15 + 8 + 600 + 1 = 624
  // bytes before the line end, beyond the 512 that IRC allows for a whole line.
  const QString too_long = QStringLiteral("/me ") + QString(600, u'x');
  input_->setText(too_long);
  QTest::keyClick(input_, Qt::Key_Return);
  EXPECT_THAT(sent_since_registration(), IsEmpty());
  // Unlike a usage error, this refusal adds nothing to the tab; above all, the action must not be
  // echoed as if it had been said.
  EXPECT_EQ(tab_text(tab), before);
  EXPECT_EQ(input_->text(), too_long);
}

TEST_F(SlashCommandTest, OwnActionLooksLikeEverybodyElses) {
  connect_session();
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  type_and_enter("/me waves");
  ChatWindow* window = nullptr;
  // Fills in the window pointer and returns 0 on success; the ASSERT keeps the lines below from
  // following a null pointer.
  ASSERT_EQ(chat_window_get(tabs_, tab, &window), 0);
  const ChatViewText& content = window->view->content();
  // Searching from the end finds the newly echoed line, and the style is read at the first letter
  // of its word.
  const TextStyle style = content.styleAt(window->view->text().lastIndexOf("waves"));
  EXPECT_EQ(style, plain_style(0x00007A7A)) << "the dispatch's action colour";
}

// The disconnect sends the quit message of the settings; /quit's reason stands in for it once.
TEST_F(SlashCommandTest, QuitDisconnectsWithItsReasonOrTheProfiles) {
  connect_session();
  std::strcpy(client_state().settings.quit, "profile bye");
  open_tab("#chan", CHAT_CHANNEL);
  std::vector<std::string> quit_messages;
  // The handler only records and leaves the session connected. That is what lets the second /quit
  // through, as an offline session would refuse it.
  client_messages_install([&](int message, intptr_t, intptr_t) -> intptr_t {
    messages_.push_back(message);
    // The text is copied while the message is being handled, the only moment at which the reason
    // given to /quit stands in the settings.
    if (message == UM_DISCONNECT) quit_messages.push_back(client_state().settings.quit);
    return 0;
  });
  type_and_enter("/quit off to bed");
  type_and_enter("/quit");
  EXPECT_THAT(messages_, ElementsAre(UM_DISCONNECT, UM_DISCONNECT));
  // The second entry shows that the first reason did not stick: a /quit without text sends the
  // profile's message again.
  EXPECT_THAT(quit_messages, ElementsAre("off to bed", "profile bye"));
  EXPECT_STREQ(client_state().settings.quit, "profile bye");
  EXPECT_EQ(input_->text(), QString());
}

TEST_F(SlashCommandTest, ClearEmptiesOnlyTheSelectedTab) {
  connect_session();
  // Both tabs get a line of their own, so that clearing the wrong one, or both, would show.
  const int other = open_tab("#other", CHAT_CHANNEL);
  type_and_enter("hello there");
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  type_and_enter("hello here");
  // Without this, the check after /clear would also pass if nothing had ever been written to the
  // tab.
  ASSERT_FALSE(tab_text(tab).isEmpty());
  type_and_enter("/clear");
  EXPECT_EQ(tab_text(tab), QString());
  EXPECT_TRUE(tab_text(other).contains("me: hello there"));
  EXPECT_EQ(input_->text(), QString());
}

TEST_F(SlashCommandTest, HelpListsEveryCommandInTheTab) {
  connect_session();
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  type_and_enter("/help");
  const QString text = tab_text(tab);
  // The space after most names makes sure that the whole command word was found, not the beginning
  // of a longer one.
  for (const char* command : {"/me ", "/msg ", "/query ", "/notice ", "/join ", "/part ",
                              "/topic ", "/nick ", "/quit ", "/raw ", "/quote ", "/clear",
                              "/help", "//TEXT", "/names ", "/invite ", "/kick ", "/ban ", "/unban ",
                              "/mode ", "/op ", "/deop ", "/voice ", "/devoice ", "/away ", "/back",
                              "/ping ", "/ignore ", "/unignore ", "/whois "})
    EXPECT_TRUE(text.contains(QString::fromUtf8(command))) << command;
  // Every line brings one line break, so the count ties the tab to the help list: no entry
  // missing, and no echo of "/help" itself.
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), slash_command_help().size());
  EXPECT_THAT(sent_since_registration(), IsEmpty());
}

}  // namespace

// The Send command and the nick lists' menu and double tap, against a scripted server.
#include "talk_fixture.h"

#include "hostile_servers.h"
#include "irc/outbox.h"

#include "platform/dialog_builder.h"
#include "qt_test_support.h"
#include "ui/chat_window.h"
#include "ui/input_history.h"
#include "ui/input_line.h"

#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// An empty echo marks a case that must be refused: the test then expects -1, an unchanged tab and
// input line, and no new history entry. A case with an echo expects 0, the echo in the tab, an
// emptied input line and one more history entry.
struct SendCase {
  const char* description;
  const char* tab;
  int kind;
  // False clears only the client's flag, after a real registration, so the scripted server can
  // still show a line that went out by mistake.
  bool connected;
  QString typed;
  std::vector<std::string> wire;  // what reaches the server
  QString echo;                   // the stamped echo, or empty when none is written
};

// GoogleTest finds this by the argument's type and names a failing case by its description instead
// of dumping the struct's bytes.
void PrintTo(const SendCase& c, std::ostream* out) { *out << c.description; }

// In the double slash case the first slash is dropped on the wire and in the echo, while the
// history keeps both. In the UTF-8 case four typed characters become six bytes, two each for the
// last two. The 600 x's cannot fit an IRC line, which holds 512 bytes with its line break.
const SendCase kSendCases[] = {
    {"MessageToChannel", "#chan", CHAT_CHANNEL, true, "hello", {"PRIVMSG #chan :hello"},
     "[09:05:09] me: hello"},
    {"MessageToPrivatePartner", "bob", CHAT_PLAIN, true, "hi there", {"PRIVMSG bob :hi there"},
     "[09:05:09] me: hi there"},
    {"RawLineFromStatus", ".status", CHAT_PLAIN, true, "JOIN #chan", {"JOIN #chan"},
     "[09:05:09] me: JOIN #chan"},
    {"NonAsciiInUtf8", "#chan", CHAT_CHANNEL, true, QString::fromUtf8("gr\xc3\xbc\xc3\x9f"),
     {"PRIVMSG #chan :gr\xc3\xbc\xc3\x9f"}, QString::fromUtf8("[09:05:09] me: gr\xc3\xbc\xc3\x9f")},
    {"DoubleSlashSaysASlashLine", "#chan", CHAT_CHANNEL, true, "//join #chan",
     {"PRIVMSG #chan :/join #chan"}, "[09:05:09] me: /join #chan"},
    {"LineTooLongForTheSessionKept", "#chan", CHAT_CHANNEL, true, QString(600, 'x'), {}, ""},
    {"EmptyInputDoesNothing", "#chan", CHAT_CHANNEL, true, "", {}, ""},
    {"OfflineKeepsTheText", "#chan", CHAT_CHANNEL, false, "hello", {}, ""},
};

class SendTest : public TalkFixture, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, WireEchoAndInputLine) {
  const SendCase& c = GetParam();
  connect_session();
  if (!c.connected) client_state().connected = 0;
  const int tab = open_tab(QString::fromUtf8(c.tab), c.kind);
  input_->setText(c.typed);
  // Taken after the tab is open, so the later comparison covers only what the Send command adds.
  const QString before = tab_text(tab);
  const QString name = QString::fromUtf8(c.tab);
  // The history is filed under the tab's name; a null from lines() counts as no lines.
  const auto kept = [&] {
    const auto* lines = input_history().lines(name);
    return lines != nullptr ? lines->size() : 0;
  };
  // The checks look at the growth from here, so the test does not rely on an empty history at its
  // start.
  const std::size_t kept_before = kept();

  const int result = input_send(window_.get());

  EXPECT_EQ(sent_since_registration(), c.wire) << server_.dump();
  if (c.echo.isEmpty()) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(tab_text(tab), before) << "nothing may be echoed";
    EXPECT_EQ(input_->text(), c.typed) << "the text stays for another try";
    EXPECT_EQ(kept(), kept_before) << "a line not sent is not recalled by Up";
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tab_text(tab), before + "\r\n" + c.echo);
    EXPECT_EQ(input_->text(), QString());
    // Stops the test when nothing was recorded, since the next line follows the pointer from
    // lines() and calls back(), which needs at least one element.
    ASSERT_EQ(kept(), kept_before + 1);
    EXPECT_EQ(input_history().lines(name)->back(), c.typed) << "kept as typed";
  }
}

INSTANTIATE_TEST_SUITE_P(Send, SendTest, ::testing::ValuesIn(kSendCases),
                         [](const auto& info) { return std::string(info.param.description); });

struct RefusalCase {
  const char* description;
  QString typed;
  const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.description; }

constexpr char kLineBreak[] = "not sent: the line holds a line break";

// IRC ends a line at CR or LF, so the text after the break in the LineFeed case would reach the
// server as a QUIT of its own. The NUL is added as a QChar because a conversion from a plain C
// string would stop at it. The last case shows that input starting with a slash is checked as
// well.
const RefusalCase kRefusalCases[] = {
    {"NulCharacter", QStringLiteral("hello") + QChar(u'\0') + QStringLiteral(" world"),
     "not sent: the line holds a NUL character"},
    {"LineFeed", "hello\nQUIT :bye", kLineBreak},
    {"CarriageReturn", "hello\rthere", kLineBreak},
    {"SlashCommand", "/msg bob hi\r\nQUIT", kLineBreak},
};

class RefusalTest : public TalkFixture, public ::testing::WithParamInterface<RefusalCase> {};

// Pasted text may hold what no IRC line can carry. It used to be cut at the NUL without a word,
// or refused silently at a line break.
TEST_P(RefusalTest, ALineNoIrcLineCanCarryIsRefusedWithItsReasonAndKept) {
  const RefusalCase& c = GetParam();
  connect_session();
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  input_->setText(c.typed);
  const QString before = tab_text(tab);
  EXPECT_EQ(input_send(window_.get()), -1);
  EXPECT_THAT(sent_since_registration(), IsEmpty()) << server_.dump();
  // The tab gains exactly one stamped line with the reason and no "me:" echo, unlike the refusals
  // in SendTest, which leave the tab as it was.
  EXPECT_EQ(tab_text(tab), before + "\r\n[09:05:09] " + c.reason);
  EXPECT_EQ(input_->text(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.description); });

// Without a selected tab there is no name to send to, so even a connected session must give -1 and
// leave the typed text.
TEST_F(TalkFixture, SendWithoutSelectedTabKeepsTheText) {
  connect_session();
  input_->setText("hello");
  EXPECT_EQ(input_send(window_.get()), -1);
  EXPECT_THAT(sent_since_registration(), IsEmpty());
  EXPECT_EQ(input_->text(), "hello");
}

TEST_F(TalkFixture, SendAfterTheConnectionBrokeKeepsTheText) {
  connect_session();
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  irc_disconnect(&client_state().session, nullptr);  // connected stays 1 until the reader notices
  input_->setText("hello");
  EXPECT_EQ(input_send(window_.get()), -1);
  EXPECT_EQ(input_->text(), "hello");
  // Only the echo is ruled out here; the test leaves open whether other text is written to the
  // tab.
  EXPECT_FALSE(tab_text(tab).contains("me: hello"));
}

// A server that floods PINGs and reads nothing: the reader's answer holds the link. Every line
// the user sends is taken or refused at once, never waited for.
class StalledServerTalk : public TalkFixture {
 protected:
  // Builds the session by hand against the flooding server instead of calling connect_session, so
  // the connected flag has to be set here too.
  void SetUp() override {
    TalkFixture::SetUp();
    irc_t& session = client_state().session;
    ASSERT_EQ(irc_init(&session, "127.0.0.1", flood_.port_text().c_str(), "", "user", "Real Name",
                       "me", "", "", 0),
              0);
    ASSERT_EQ(irc_connect(&session), 0);
    client_state().connected = 1;
    // Reads until irc_recv_message gives -1, which disconnect() brings about by closing the link.
    // The PINGs are answered inside that call, so this thread is the one that gets stuck once the
    // server reads nothing. It uses the session in the client state and must be joined before that
    // goes away.
    reader_ = std::thread([&session] {
      char* params[6];
      int count = 0;
      while (irc_recv_message(&session, params, &count) != -1) {
      }
    });
    // The tests start only once the link is held. Earlier, the kernel's buffers could still take
    // lines and none would have to be queued.
    ASSERT_TRUE(flood_.wait_until_client_stuck());
  }
  // Runs even when SetUp failed halfway or the test has already disconnected; both steps in
  // disconnect() check first, so a second call does nothing. The thread must be joined by the end,
  // as destroying a joinable std::thread ends the program.
  void TearDown() override {
    disconnect();
    TalkFixture::TearDown();
  }
  // How long the disconnect took, the reader's end included.
  std::chrono::milliseconds disconnect() {
    const auto start = std::chrono::steady_clock::now();
    // The link is closed before the join, because the reader's loop ends only when its receive
    // call fails.
    if (client_state().session.link_open != 0) irc_disconnect(&client_state().session, nullptr);
    if (reader_.joinable()) reader_.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
  // Sends typed with the Send command; its result, the time it took added to longest.
  int send_timed(const QString& typed) {
    input_->setText(typed);
    const auto start = std::chrono::steady_clock::now();
    const int result = input_send(window_.get());
    // Only grows during a test, so the check after the second loop covers the sends of the first
    // as well.
    longest_ = std::max(longest_, std::chrono::steady_clock::now() - start);
    return result;
  }

  tarnwick::test::PingFloodServer flood_;
  std::thread reader_;
  std::chrono::steady_clock::duration longest_{};
};

TEST_F(StalledServerTalk, LinesAreQueuedAtOnceThenRefusedWithAWordAndKept) {
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  int queued = 0;
  while (queued < 100 && send_timed(QStringLiteral("line %1").arg(queued + 1)) == 0) ++queued;
  // The kernel may still free a little room now and then, so a line or two more may go.
  EXPECT_GE(queued, static_cast<int>(tarnwick::irc::kOutboxLines));
  EXPECT_LT(queued, 100) << "never refused";
  // The limit is for the slowest single send, not the sum, so one call that waited on the held
  // link is enough to break it.
  EXPECT_LT(longest_, std::chrono::milliseconds(50));
  const QString shown = tab_text(tab);
  EXPECT_TRUE(shown.contains("me: line 1\r\n")) << shown.toStdString();
  // The refusal follows directly on the echo of the last line taken, which shows that the refused
  // line itself was not echoed.
  EXPECT_TRUE(shown.endsWith(QStringLiteral("me: line %1\r\n[09:05:09] not sent: the server is not reading")
                                 .arg(queued)))
      << shown.toStdString();
  EXPECT_EQ(input_->text(), QStringLiteral("line %1").arg(queued + 1)) << "the refused line stays";

  // A command is refused alike (once the queue is full again, should a line have gone meanwhile),
  // and the window has not waited for the server anywhere.
  int tries = 1;
  while (tries < 100 && send_timed("/msg bob hi") == 0) ++tries;
  EXPECT_LT(tries, 100) << "never refused";
  EXPECT_EQ(input_->text(), "/msg bob hi");
  EXPECT_TRUE(tab_text(tab).endsWith("not sent: the server is not reading")) << tab_text(tab).toStdString();
  EXPECT_LT(longest_, std::chrono::milliseconds(50));
  // The time includes joining the reader, so closing the link has to wake a thread that is stuck
  // on a server that reads nothing.
  EXPECT_LT(disconnect(), std::chrono::milliseconds(1500));
}

// How the test answers the prompt that Kick shows for its reason.
enum class KickPrompt { None, Keep, Replace, Cancel };

// An empty wire also means that the command must return -1; otherwise 0 is expected. With
// KickPrompt::None no dialog may appear.
struct NickMenuCase {
  const char* description;
  int command;
  // Copied into the profile's setting before the command runs. The prompt must offer it unchanged,
  // and an empty one still sends the KICK, with nothing after its colon.
  const char* kick_message;
  KickPrompt prompt;
  std::vector<std::string> wire;
};

void PrintTo(const NickMenuCase& c, std::ostream* out) { *out << c.description; }

// Kick used to kick at once with the profile's message; it asks for the reason, offering that
// message. Kick-Ban stays one tap.
const NickMenuCase kNickMenuCases[] = {
    {"KickBan", NICK_MENU_KICK_BAN, "bye", KickPrompt::None, {"KICK #chan bob :bye", "MODE #chan +b bob"}},
    {"KickOffersTheKickMessage", NICK_MENU_KICK, "bye", KickPrompt::Keep, {"KICK #chan bob :bye"}},
    {"KickWithTheReasonTyped", NICK_MENU_KICK, "bye", KickPrompt::Replace, {"KICK #chan bob :enough"}},
    {"KickWithEmptyMessage", NICK_MENU_KICK, "", KickPrompt::Keep, {"KICK #chan bob :"}},
    {"KickCancelledSendsNothing", NICK_MENU_KICK, "bye", KickPrompt::Cancel, {}},
    {"Ban", NICK_MENU_BAN, "bye", KickPrompt::None, {"MODE #chan +b bob"}},
    {"UnknownCommand", 615, "bye", KickPrompt::None, {}},
};

class NickMenuTest : public TalkFixture, public ::testing::WithParamInterface<NickMenuCase> {};

TEST_P(NickMenuTest, ActsOnTheSelectedEntrysBareNick) {
  const NickMenuCase& c = GetParam();
  connect_session();
  std::strcpy(client_state().settings.kick, c.kick_message);
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  // The entry is selected with its prefix while the expected lines name plain bob, so the command
  // has to strip it.
  select_nick(tab, {"+carol", "@bob", "dave"}, "@bob");
  bool asked = false;
  QString title;
  QString label;
  QString offered;
  if (c.prompt != KickPrompt::None) {
    // Must be armed before the command, which returns only after the prompt has been answered. The
    // handler writes to this test's locals by reference, and they are still alive while the prompt
    // is open.
    when_modal_shows([&](QWidget* modal) {
      asked = true;
      auto* dialog = qobject_cast<TemplateDialog*>(modal);
      // Any other modal is closed so that the command can return; title and label then stay empty
      // and the checks below fail.
      if (dialog == nullptr) {
        modal->close();
        return;
      }
      title = dialog->windowTitle();
      label = dialog->controlAs<QLabel>(PROMPT_LABEL_ID)->text();
      auto* field = dialog->controlAs<QLineEdit>(PROMPT_TEXT_ID);
      // Read before Replace overwrites the field, so the offered message can be checked in that
      // case too.
      offered = field->text();
      if (c.prompt == KickPrompt::Replace) field->setText(QStringLiteral("enough"));
      find_button(dialog, c.prompt == KickPrompt::Cancel ? QStringLiteral("Cancel") : QStringLiteral("OK"))->click();
    });
  }

  const int result = nick_menu_command(nick_list(tab), c.command);

  EXPECT_EQ(sent_since_registration(), c.wire) << server_.dump();
  EXPECT_EQ(result, c.wire.empty() ? -1 : 0);
  // Catches both a missing prompt and one shown by a command that should act at once.
  EXPECT_EQ(asked, c.prompt != KickPrompt::None);
  if (asked) {
    EXPECT_EQ(title, "Kick");
    EXPECT_EQ(label, "Reason:");
    EXPECT_EQ(offered, QString::fromUtf8(c.kick_message));
  }
}

INSTANTIATE_TEST_SUITE_P(NickMenu, NickMenuTest, ::testing::ValuesIn(kNickMenuCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(TalkFixture, NickMenuWithoutSelectedEntrySendsNothing) {
  connect_session();
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  // Adding an entry does not select it. No answer is armed for the reason prompt, so the command
  // has to give up before asking.
  nick_list(tab)->addSorted("@bob");
  EXPECT_EQ(nick_menu_command(nick_list(tab), NICK_MENU_KICK), -1);
  EXPECT_THAT(sent_since_registration(), IsEmpty());
}

// The menu runs its own event loop: it is answered from a timer that polls for it.
void when_popup_shows(std::function<void(QMenu*)> act) {
  // On the heap because this function returns before the menu opens. The lambda below holds its
  // own copy of act for the same reason.
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      // Stopped before act runs, so events handled while the menu is being answered cannot fire it
      // a second time. deleteLater is needed because the timer is still emitting its signal here.
      poll->stop();
      poll->deleteLater();
      act(menu);
    }
  });
  poll->start();
}

TEST_F(TalkFixture, RightClickOnAnEntryOpensTheNickMenuForIt) {
  connect_session();
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  ListBox* list = nick_list(tab);
  list->addSorted("@bob");
  list->addSorted("carol");
  // The click below is aimed at a row's position in the viewport, so the window must be on screen
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QStringList items;
  bool answered = false;
  when_popup_shows([&](QMenu* menu) {
    QAction* kick = nullptr;
    for (QAction* action : menu->actions()) {
      items << (action->isSeparator() ? QStringLiteral("-") : action->text());
      if (action->text() == "Kick") kick = action;
    }
    // Return triggers the active action, so Kick is made active first. If it is missing, Escape
    // closes the menu instead, so that its event loop ends and the check of the items can fail.
    if (kick != nullptr) menu->setActiveAction(kick);
    QTest::keyClick(menu, kick != nullptr ? Qt::Key_Return : Qt::Key_Escape);
    answered = true;
  });
  answer_next_modal(QStringLiteral("OK"));  // the kick's reason, as offered
  const QRect row = list->visualRect(list->model()->index(1, 0));  // carol
  // Neither entry was selected before, so the right click itself has to choose carol for the menu.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
  // The line travels over a connection to the scripted server, so its arrival is waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sent_since_registration().empty(); }));
  EXPECT_EQ(items, QStringList({"Kick", "Kick-Ban", "Ban", "-", "Copy Nick"}));
  EXPECT_THAT(sent_since_registration(), ElementsAre("KICK #chan carol :bye"));
}

TEST_F(TalkFixture, CopyNickAppendsBareNicksWithoutTouchingTheClipboard) {
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  QApplication::clipboard()->setText("on the clipboard");
  input_->setText("hi ");
  select_nick(tab, {"@bob", "+carol"}, "@bob");
  EXPECT_EQ(nick_menu_command(nick_list(tab), NICK_MENU_COPY_NICK), 0);
  // The empty list adds no entries; this only moves the selection to carol, who is there from the
  // first call.
  select_nick(tab, {}, "+carol");
  EXPECT_EQ(nick_menu_command(nick_list(tab), NICK_MENU_COPY_NICK), 0);

  // Each copied nick loses its prefix and gains a trailing space: "hi " becomes "hi bob " and then
  // "hi bob carol ".
  EXPECT_EQ(input_->text(), "hi bob carol ");
  // The cursor has to stand at the end with nothing selected, or the next key typed would land
  // inside the text or replace it.
  EXPECT_EQ(input_->cursorPosition(), input_->text().size());
  EXPECT_FALSE(input_->hasSelectedText());
  EXPECT_EQ(QApplication::clipboard()->text(), "on the clipboard");
}

TEST_F(TalkFixture, CopyNickRefusesToOutgrowTheLine) {
  const int tab = open_tab("#chan", CHAT_CHANNEL);
  // 1020 characters and "bob " would make 1024, which is already too many. The nick is not cut to
  // fit: the call gives -1 and the line stays as it was.
  const QString full(1020, 'a');
  input_->setText(full);
  select_nick(tab, {"@bob"}, "@bob");
  EXPECT_EQ(nick_menu_command(nick_list(tab), NICK_MENU_COPY_NICK), -1);
  EXPECT_EQ(input_->text(), full);
}

TEST_F(TalkFixture, DoubleTapOpensThenSelectsThePrivateTab) {
  const int channel = open_tab("#chan", CHAT_CHANNEL);
  select_nick(channel, {"@bob", "carol"}, "@bob");

  EXPECT_EQ(nick_double_tap(window_.get(), nick_list(channel)), 0);
  EXPECT_EQ(tab_names(), QStringList({"#chan", "bob"}));
  EXPECT_EQ(tabs_->currentSelection(), 1);

  // Goes back to the channel, since otherwise the private tab would still be selected from the
  // first tap and the last check would prove nothing.
  select_tab(channel);
  EXPECT_EQ(nick_double_tap(window_.get(), nick_list(channel)), 0);
  EXPECT_EQ(tab_names(), QStringList({"#chan", "bob"}));
  EXPECT_EQ(tabs_->currentSelection(), 1);
}

// The prefix does not count against the server's nick length of 16.
TEST_F(TalkFixture, AFullLengthNickBehindAPrefixIsKickedAndOpened) {
  connect_session();
  const int channel = open_tab("#chan", CHAT_CHANNEL);
  // The nick has 16 characters and the entry 17 with its @, so a limit applied to the whole entry
  // would cut or refuse it.
  select_nick(channel, {"@sixteencharsnick", "carol"}, "@sixteencharsnick");

  answer_next_modal(QStringLiteral("OK"));  // the kick's reason, as offered
  EXPECT_EQ(nick_menu_command(nick_list(channel), NICK_MENU_KICK), 0);
  EXPECT_EQ(sent_since_registration(),
            std::vector<std::string>{"KICK #chan sixteencharsnick :" +
                                     std::string(client_state().settings.kick)})
      << server_.dump();
  EXPECT_EQ(nick_double_tap(window_.get(), nick_list(channel)), 0);
  EXPECT_EQ(tab_names(), QStringList({"#chan", "sixteencharsnick"}));
}

TEST_F(TalkFixture, DoubleTapWithoutSelectionOpensNothing) {
  const int channel = open_tab("#chan", CHAT_CHANNEL);
  nick_list(channel)->addSorted("@bob");
  EXPECT_EQ(nick_double_tap(window_.get(), nick_list(channel)), -1);
  EXPECT_EQ(tab_names(), QStringList({"#chan"}));
}

}  // namespace

// The client window's commands: the "x", the soft keys' menus, About and Help, against a scripted
// server.
#include "talk_fixture.h"

#include "client/client_messages.h"
#include "qt_test_support.h"
#include "ui/chat_window.h"
#include "ui/commands.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Answers the next text prompt with text (OK), or cancels it when text is null.
void answer_prompt(const QString& text, QString* preset = nullptr) {
  when_modal_shows([text, preset](QWidget* modal) {
    auto* field = modal->findChild<QLineEdit*>();
    // Read before setText below overwrites what the prompt offered.
    if (preset != nullptr && field != nullptr) *preset = field->text();
    // A dialog without a text field is cancelled too, so that the command returns and the test can
    // fail on its checks instead of waiting in the dialog.
    if (text.isNull() || field == nullptr) {
      find_button(modal, "Cancel")->click();
      return;
    }
    field->setText(text);
    find_button(modal, "OK")->click();
  });
}

TEST_F(TalkFixture, CloseOnChannelPartsWithThePartMessageThenCloses) {
  connect_session();
  open_tab(".status", CHAT_PLAIN);
  open_tab("#chan", CHAT_CHANNEL);
  // The command works on the selected tab, and open_tab leaves the tab it opened last selected,
  // here "#chan".
  EXPECT_EQ(client_command(window_.get(), CMD_CLOSE_TAB), 0);
  EXPECT_THAT(sent_since_registration(), ElementsAre("PART #chan :see you"));
  EXPECT_EQ(tab_names(), QStringList({".status"}));
}

TEST_F(TalkFixture, CloseOnPrivateTabSendsNothing) {
  connect_session();
  open_tab(".status", CHAT_PLAIN);
  open_tab("bob", CHAT_PLAIN);
  client_command(window_.get(), CMD_CLOSE_TAB);
  // A private chat has nothing to leave on the server, so only the tab goes.
  EXPECT_THAT(sent_since_registration(), IsEmpty());
  EXPECT_EQ(tab_names(), QStringList({".status"}));
}

TEST_F(TalkFixture, CloseOnStatusWhileOfflineDoesNothing) {
  open_tab(".status", CHAT_PLAIN);
  bool asked = false;
  // Watches for a dialog that should not come. If one does appear it is noted and closed, so the
  // test fails on asked and does not hang.
  when_modal_shows([&asked](QWidget* modal) {
    asked = true;
    modal->close();
  }, 300);
  client_command(window_.get(), CMD_CLOSE_TAB);
  // Outlasts the 300 given to the watcher, so a dialog that comes late is still noticed before the
  // check.
  spin_for(350);
  EXPECT_FALSE(asked);
  EXPECT_EQ(tab_names(), QStringList({".status"}));
  EXPECT_THAT(messages_, IsEmpty());
}

struct StatusCloseCase {
  const char* description;
  const char* answer;
  // The window messages expected after the answer; empty when the answer must change nothing.
  std::vector<int> messages;
};

void PrintTo(const StatusCloseCase& c, std::ostream* out) { *out << c.description; }

const StatusCloseCase kStatusCloseCases[] = {
    {"CancelChangesNothing", "Cancel", {}},
    {"NoDisconnects", "No", {UM_DISCONNECT}},
    {"YesReconnects", "Yes", {UM_RECONNECT}},
};

class StatusCloseTest : public TalkFixture,
                        public ::testing::WithParamInterface<StatusCloseCase> {};

TEST_P(StatusCloseTest, AsksAndKeepsTheStatusTab) {
  const StatusCloseCase& c = GetParam();
  connect_session();
  open_tab(".status", CHAT_PLAIN);
  QString question;
  QString caption;
  when_modal_shows([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != nullptr) {
      question = box->text();
      caption = box->windowTitle();
      // The default button's text joins the title in one string, so "Disconnect|Cancel" checks
      // both: pressing Enter by mistake must not end the connection. The ampersand only marks the
      // keyboard shortcut and is dropped.
      if (box->defaultButton() != nullptr) caption += "|" + box->defaultButton()->text().remove('&');
    }
    // If the expected button is missing, the box is closed all the same, and the comparison of the
    // messages decides the result.
    if (QAbstractButton* button = find_button(modal, c.answer)) button->click();
    else modal->close();
  });
  client_command(window_.get(), CMD_CLOSE_TAB);
  EXPECT_EQ(question, "About to disconnect. Do you wish to reconnect?");
  EXPECT_EQ(caption, "Disconnect|Cancel");
  // The command only passes the decision on as a window message. It writes nothing to the server
  // itself and leaves the status tab open for each of the three answers.
  EXPECT_EQ(messages_, c.messages);
  EXPECT_EQ(tab_names(), QStringList({".status"}));
  EXPECT_THAT(sent_since_registration(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(StatusClose, StatusCloseTest, ::testing::ValuesIn(kStatusCloseCases),
                         [](const auto& info) { return std::string(info.param.description); });

struct MessageCase {
  const char* description;
  int command;
  int message;
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.description; }

// The soft key and the menu entry have command ids of their own but must end in the same message,
// so both are listed for each action.
const MessageCase kMessageCases[] = {
    {"ConnectKey", CMD_CONNECT, UM_CONNECT},
    {"ConnectMenu", CMD_MENU_CONNECT, UM_CONNECT},
    {"DisconnectKey", CMD_DISCONNECT, UM_DISCONNECT},
    {"DisconnectMenu", CMD_MENU_DISCONNECT, UM_DISCONNECT},
};

class MessageCommandTest : public TalkFixture,
                           public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageCommandTest, SendsTheClientWindowMessage) {
  EXPECT_EQ(client_command(window_.get(), GetParam().command), 0);
  EXPECT_EQ(messages_, std::vector<int>({GetParam().message}));
}

INSTANTIATE_TEST_SUITE_P(Messages, MessageCommandTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.description); });

// A result of 0 means the command was taken and -1 that it belongs to another handler. The ids
// used here are valid ones that client_command must pass up without any side effect.
TEST_F(TalkFixture, UnknownCommandIsNotOurs) {
  EXPECT_EQ(client_command(window_.get(), NICK_MENU_BAN), -1);
  EXPECT_EQ(client_command(window_.get(), CMD_SEND), -1);
  EXPECT_THAT(messages_, IsEmpty());
}

struct PromptCase {
  const char* description;
  int command;
  const char* tab;  // selected tab, or null for the status tab
  QString answer;   // null: cancel
  QString preset;
  std::vector<std::string> wire;
};

void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.description; }

// An untouched "#" is sent as it stands, while a cancelled prompt sends nothing. A topic needs
// both a channel tab and a text: an empty answer is dropped and so does not clear the topic, and
// the status and private tabs have no topic to set.
const PromptCase kPromptCases[] = {
    {"JoinChannelUnchanged", CMD_JOIN_CHANNEL, nullptr, "#", "#", {"JOIN :#"}},
    {"JoinChannelTyped", CMD_JOIN_CHANNEL, nullptr, "#test", "#", {"JOIN :#test"}},
    {"JoinChannelCancelled", CMD_JOIN_CHANNEL, nullptr, QString(), "#", {}},
    {"SetTopicOnChannel", CMD_SET_TOPIC, "#chan", "new topic", "", {"TOPIC #chan :new topic"}},
    {"SetTopicOnStatusSendsNothing", CMD_SET_TOPIC, nullptr, "new topic", "", {}},
    {"SetTopicEmptySendsNothing", CMD_SET_TOPIC, "#chan", "", "", {}},
    {"SetTopicOnPrivateSendsNothing", CMD_SET_TOPIC, "bob", "new topic", "", {}},
};

class PromptCommandTest : public TalkFixture, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptCommandTest, SendsWhatThePromptGave) {
  const PromptCase& c = GetParam();
  connect_session();
  open_tab(".status", CHAT_PLAIN);
  // The first character of the name picks the kind, so "#chan" is opened as a channel and "bob" as
  // a private chat.
  if (c.tab != nullptr) open_tab(c.tab, c.tab[0] == '#' ? CHAT_CHANNEL : CHAT_PLAIN);
  QString preset;
  answer_prompt(c.answer, &preset);
  EXPECT_EQ(client_command(window_.get(), c.command), 0);
  // A default of "#" saves typing it for a join, whereas the topic prompt starts empty.
  EXPECT_EQ(preset, c.preset);
  EXPECT_EQ(sent_since_registration(), c.wire) << server_.dump();
}

INSTANTIATE_TEST_SUITE_P(Prompts, PromptCommandTest, ::testing::ValuesIn(kPromptCases),
                         [](const auto& info) { return std::string(info.param.description); });

// "0" is the protocol's "leave every channel"; the prompt's join says so instead of sending it.
TEST_F(TalkFixture, JoinChannelOfZeroIsRefusedWithTheReason) {
  connect_session();
  open_tab(".status", CHAT_PLAIN);
  open_tab("#chan", CHAT_CHANNEL);
  // The 0 is refused inside a list as well, and with it the whole answer: "#a" is not joined
  // either.
  for (const char* answer : {"0", "#a,0"}) {
    // Taken anew in each round because the refusal of the round before has already added a line to
    // this tab.
    const QString before = tab_text(1);
    answer_prompt(QString::fromUtf8(answer));
    EXPECT_EQ(client_command(window_.get(), CMD_JOIN_CHANNEL), 0);
    EXPECT_EQ(tab_text(1), before + "\r\n[09:05:09] /join 0 would leave every channel: use /part")
        << answer;
  }
  EXPECT_THAT(sent_since_registration(), IsEmpty()) << server_.dump();
}

TEST_F(TalkFixture, GetTopicAsksForTheChannelsTopicOnly) {
  connect_session();
  open_tab(".status", CHAT_PLAIN);
  client_command(window_.get(), CMD_GET_TOPIC);
  open_tab("#chan", CHAT_CHANNEL);
  client_command(window_.get(), CMD_GET_TOPIC);
  // Two commands but one line: on the status tab the first sends nothing. TOPIC without a text
  // asks for the topic, where one with a text would change it.
  EXPECT_THAT(sent_since_registration(), ElementsAre("TOPIC #chan"));
}

TEST_F(TalkFixture, OpenPrivateWithAnExistingNameInOtherCaseSelectsIt) {
  open_tab(".status", CHAT_PLAIN);
  open_tab("Bob", CHAT_PLAIN);
  // Moves the selection away from "Bob", since it would otherwise be selected already and the
  // final check would prove nothing.
  select_tab(0);
  answer_prompt("bOB");
  client_command(window_.get(), CMD_OPEN_PRIVATE);
  // The existing tab is reused with its own spelling; "bOB" neither opens a second tab nor renames
  // the first.
  EXPECT_EQ(tab_names(), QStringList({".status", "Bob"}));
  EXPECT_EQ(tabs_->currentSelection(), 1);
}

TEST_F(TalkFixture, OpenPrivateCreatesAndSelectsANewTab) {
  connect_session();
  open_tab(".status", CHAT_PLAIN);
  answer_prompt("carol");
  client_command(window_.get(), CMD_OPEN_PRIVATE);
  EXPECT_EQ(tab_names(), QStringList({".status", "carol"}));
  EXPECT_EQ(tabs_->currentSelection(), 1);
  EXPECT_THAT(sent_since_registration(), IsEmpty()) << "the partner hears of it only when written to";
}

TEST_F(TalkFixture, OpenPrivateCancelledOpensNothing) {
  open_tab(".status", CHAT_PLAIN);
  // The null string makes answer_prompt press Cancel.
  answer_prompt(QString());
  client_command(window_.get(), CMD_OPEN_PRIVATE);
  EXPECT_EQ(tab_names(), QStringList({".status"}));
  EXPECT_THAT(messages_, IsEmpty());
}

TEST_F(TalkFixture, AboutShowsTheIconAndANoticeInThreeLines) {
  QString caption;
  int labels = 0;
  bool icon = false;
  when_modal_shows([&](QWidget* modal) {
    caption = modal->windowTitle();
    for (QLabel* label : modal->findChildren<QLabel*>()) {
      // The icon is a label too, so it is told apart by its pixmap and left out of the count, as
      // are empty labels. That leaves the three lines of the notice.
      if (!label->pixmap().isNull()) icon = true;
      else if (!label->text().isEmpty()) ++labels;
    }
    modal->close();
  });
  client_command(window_.get(), CMD_ABOUT);
  EXPECT_EQ(caption, "About Tarnwick");
  EXPECT_TRUE(icon);
  EXPECT_EQ(labels, 3);
}

// Help spoke of soft keys and taps only: it lists the keyboard's keys too, in a box no larger than
// the window, whose text scrolls.
TEST_F(TalkFixture, HelpExplainsKeysTabsCommandsAndProfiles) {
  QString text;
  QString title;
  QSize box_size;
  bool scrolls = false;
  when_modal_shows([&](QWidget* modal) {
    title = modal->windowTitle();
    box_size = modal->size();
    if (auto* shown = modal->findChild<QPlainTextEdit*>()) {
      text = shown->toPlainText();
      // The text has to be read-only and still able to scroll, because the box may not grow beyond
      // the window however long the help becomes.
      scrolls = shown->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && shown->isReadOnly();
    }
    // The dialog must be closed in either case, or the command would not return.
    if (QAbstractButton* ok = find_button(modal, "OK")) ok->click();
    else modal->close();
  });
  client_command(window_.get(), CMD_HELP);
  EXPECT_EQ(title, "Help");
  EXPECT_TRUE(scrolls);
  // Both sizes are compared with the client window, not the screen, so the limit holds for small
  // windows too.
  EXPECT_LE(box_size.width(), window_->width());
  EXPECT_LE(box_size.height(), window_->height());
  // These are plain, case-sensitive substrings of the help text, so rewording an entry there means
  // changing it here too. A key or command missing from the help is reported by name, and the loop
  // goes on to the next.
  for (const char* key : {"Enter", "Up / Down", "Tab / Shift+Tab", "Page Up / Page Down", "End",
                          "Ctrl+Page Up", "Ctrl+Tab", "Alt+1", "Ctrl+A", "Ctrl+,: Preferences",
                          "Right-click a tab", "Copy Name", "Kick asks", "Ctrl+End",
                          "stamps=local", "highlight=", "bubble_text=1", "[client] ignore="})
    EXPECT_TRUE(text.contains(QString::fromUtf8(key))) << key;
  for (const char* command : {"/me TEXT", "/msg NICK TEXT", "/query NICK", "/notice TARGET",
                              "/join #CHANNEL", "/part", "/topic", "/nick NEW", "/quit",
                              "/raw LINE", "/quote", "/clear", "/help", "//TEXT", "/names [#CHANNEL]",
                              "/invite NICK", "/kick [#CHANNEL] NICK", "/ban [#CHANNEL] NICK|MASK",
                              "/unban", "/mode [TARGET] MODES", "/op [#CHANNEL] NICK...", "/deop",
                              "/voice", "/devoice", "/away REASON", "/back", "/ping [NICK]",
                              "/ignore [MASK]", "/unignore MASK", "/whois NICK"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(command))) << command;
  EXPECT_TRUE(text.contains(".status")) << text.toStdString();
  EXPECT_TRUE(text.contains("soft key")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"x\"")) << text.toStdString();
  EXPECT_TRUE(text.contains(".ini")) << text.toStdString();
}

TEST_F(TalkFixture, ExitClosesTheWindow) {
  // Checked first because a window that was never shown would pass the last line without the
  // command doing anything.
  ASSERT_TRUE(window_->isVisible());
  client_command(window_.get(), CMD_EXIT);
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace

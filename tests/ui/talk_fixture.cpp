/*
 * Sets up one client window and one session per test on top of the process-wide client state, and
 * takes both down afterwards. SetUp leaves the session initialised but not connected;
 * connect_session registers it and remembers how many lines the server has recorded, and
 * sent_since_registration reports what came after them. The other helpers reach tabs by index
 * through the chat window functions.
 */
#include "talk_fixture.h"

#include "client/client_messages.h"
#include "client/session_model.h"
#include "ui/chat_window.h"
#include "ui/input_line.h"
#include "ui/layout.h"
#include "ui/message_view.h"
#include "ui/session_text.h"

#include <chrono>
#include <cstring>

namespace {

constexpr char kMarker[] = "PING :end-of-test-output";

// sys_days counts in UTC, so a view that converts to local time shows another hour outside UTC.
std::chrono::system_clock::time_point at_09_05_09() {
  using namespace std::chrono;
  return sys_days{year{2024} / 3 / 1} + hours{9} + minutes{5} + seconds{9};
}

}  // namespace

void TalkFixture::SetUp() {
  client_state_reset();
  client_widgets_reset();
  ClientState& state = client_state();
  state.dpi_x = 96;
  state.dpi_y = 96;
  client_layout_update(240, 268);
  // A fatal failure here leaves SetUp with tabs_ still null, yet TearDown runs all the same.
  ASSERT_EQ(irc_init(&state.session, "127.0.0.1", server_.port_text().c_str(), "", "user",
                     "Real Name", "me", "", "", 0),
            0);
  state.settings.code_page = 65001;
  std::strcpy(state.settings.part, "see you");
  std::strcpy(state.settings.kick, "bye");
  window_ = std::make_unique<QWidget>();
  window_->resize(240, 268);
  // The window owns the tab bar and the input line as their parent; both raw pointers die with
  // window_.
  tabs_ = new TabControl(window_.get());
  input_ = new LineEdit(window_.get());
  input_->setTypedLimit(256);
  input_->setGeometry(0, 247, 197, 20);
  client_widgets().tab_control = tabs_;
  client_widgets().input_line = input_;
  nick_menu_install(window_.get());
  chat_view_set_clock([] { return at_09_05_09(); });
  client_messages_install([this](int message, intptr_t, intptr_t) -> intptr_t {
    messages_.push_back(message);
    return 0;
  });
  // The conversations the commands open get their chat windows, as in the client window.
  session_model().reset();
  // With the window as context object, the connection ends when the window is destroyed.
  QObject::connect(&session_model(), &SessionModel::conversation_opened, window_.get(),
                   [this](const QString& name, ConversationKind kind) {
                     chat_window_create(window_.get(), tabs_, name,
                                        kind == ConversationKind::Channel ? CHAT_CHANNEL : CHAT_PLAIN);
                   });
  window_->show();
}

void TalkFixture::TearDown() {
  // The installed handler captures this, so it is taken out before the fixture goes; messages sent
  // during the teardown are not recorded.
  client_messages_install({});
  ClientState& state = client_state();
  // Closing from the end keeps the remaining indexes valid, and the loop ends only because each
  // close removes a tab.
  if (tabs_ != nullptr)
    while (tabs_->itemCount() > 0) chat_window_close(tabs_, tabs_->itemCount() - 1);
  if (state.session.link_open != 0) irc_disconnect(&state.session, nullptr);
  session_model().reset();
  irc_destroy(&state.session);
  window_.reset();
  chat_view_set_clock(nullptr);
  client_state_reset();
  client_widgets_reset();
}

void TalkFixture::connect_session() {
  // The script has to be in place before the client connects, since it holds the server's replies
  // to the registration.
  server_.add_script(tarnwick::test::welcome_script("me"));
  ASSERT_EQ(irc_connect(&client_state().session), 0) << server_.dump();
  client_state().connected = 1;
  registered_at_ = server_.lines().size();
}

// A failed creation is reported without stopping the test, and a tab that is not found gives a
// negative index and no selection.
int TalkFixture::open_tab(const QString& name, int kind) {
  EXPECT_EQ(chat_window_create(window_.get(), tabs_, name, kind), 0) << name.toStdString();
  const int index = chat_window_find(tabs_, name);
  if (index >= 0) select_tab(index);
  return index;
}

void TalkFixture::select_tab(int index) { chat_window_select(tabs_, index); }

ListBox* TalkFixture::nick_list(int index) {
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs_, index, &window) != 0) return nullptr;
  return chat_window_nick_list(window);
}

QString TalkFixture::tab_text(int index) {
  ChatWindow* window = nullptr;
  if (chat_window_get(tabs_, index, &window) != 0) return {};
  return chat_window_text(*window).text();
}

QStringList TalkFixture::tab_names() const {
  QStringList names;
  for (int i = 0; i < tabs_->itemCount(); ++i) names << tabs_->itemText(i);
  return names;
}

void TalkFixture::select_nick(int index, const QStringList& entries, const QString& selected) {
  ListBox* list = nick_list(index);
  ASSERT_NE(list, nullptr);
  for (const QString& entry : entries) list->addSorted(entry);
  // A sorted insertion can shift earlier entries, so the position is looked up after the last one
  // is in.
  for (int i = 0; i < list->count(); ++i)
    if (list->textAt(i) == selected) list->setCurrentSelection(i);
  ASSERT_EQ(list->textAt(list->currentSelection()), selected);
}

std::vector<std::string> TalkFixture::sent_since_registration() {
  std::vector<std::string> sent;
  // The marker takes the same connection as the lines before it, so its arrival proves that they
  // have arrived too.
  if (session_send(IRC_SEND_RAW, {kMarker}) != 0) {
    ADD_FAILURE() << "the session could not send the marker";
    return sent;
  }
  const auto marker = server_.wait_for_line(kMarker, std::chrono::seconds(5), registered_at_);
  if (!marker) {
    ADD_FAILURE() << "marker never arrived:\n" << server_.dump();
    return sent;
  }
  const std::vector<tarnwick::test::RecordedLine> lines = server_.lines();
  for (std::size_t i = registered_at_; i < *marker; ++i) sent.push_back(lines[i].text);
  return sent;
}

/*
 * Puts up a client window that is not shown, with the state the chat layer reads, and pins the
 * clock so that tests can compare whole stamped lines. The accessors take a tab index and look its
 * record up again on each call, since closes shift the indices. TearDown undoes SetUp in reverse,
 * so no tab, clock or setting reaches the next test.
 */
#include "chat_fixture.h"

#include "platform/chat_view.h"
#include "platform/list_box.h"
#include "ui/layout.h"

#include <QTest>

void ChatFixture::SetUp() {
  client_state_reset();
  client_widgets_reset();
  ClientState& state = client_state();
  state.dpi_x = 96;
  state.dpi_y = 96;
  // The rectangles scale with the dpi, so both dpi values have to be set before this call.
  client_layout_update(240, 268);
  ASSERT_EQ(irc_init(&state.session, "localhost", "6667", "", "user", "Real Name", "me", "", "",
                     0),
            0);
  state.settings.code_page = 65001;
  window_ = std::make_unique<QWidget>();
  window_->resize(240, 268);
  tabs_ = new TabControl(window_.get());
  input_ = new LineEdit(window_.get());
  input_->setGeometry(0, 247, 197, 20);
  client_widgets().tab_control = tabs_;
  client_widgets().input_line = input_;
  chat_view_set_clock([] { return at_09_05_09(); });
}

void ChatFixture::TearDown() {
  // A failed assertion in SetUp can leave tabs_ null, and TearDown still runs then. Closing from
  // the end keeps the other indices unchanged.
  if (tabs_ != nullptr) {
    while (tabs_->itemCount() > 0) ASSERT_EQ(chat_window_close(tabs_, tabs_->itemCount() - 1), 0);
  }
  window_.reset();
  chat_view_set_clock(nullptr);
  irc_destroy(&client_state().session);
  client_state_reset();
  client_widgets_reset();
}

int ChatFixture::create(const QString& name, int kind) {
  return chat_window_create(window_.get(), tabs_, name, kind);
}

ChatWindow* ChatFixture::at(int index) {
  ChatWindow* window = nullptr;
  EXPECT_EQ(chat_window_get(tabs_, index, &window), 0) << "no chat window at " << index;
  return window;
}

ChatView* ChatFixture::view(int index) {
  ChatWindow* window = at(index);
  return chat_window_view(window);
}

ListBox* ChatFixture::list(int index) {
  ChatWindow* window = at(index);
  return chat_window_nick_list(window);
}

QString ChatFixture::text(int index) {
  ChatWindow* window = at(index);
  return window != nullptr ? chat_window_text(*window).text() : QString();
}

QStringList ChatFixture::nicks(int index) {
  QStringList entries;
  // A tab without a nick list gives an empty result here, whereas fill fails the test.
  if (ListBox* l = list(index))
    for (int i = 0; i < l->count(); ++i) entries << l->textAt(i);
  return entries;
}

void ChatFixture::fill(int index, const QStringList& entries) {
  ListBox* l = list(index);
  ASSERT_NE(l, nullptr) << "tab " << index << " has no nick list";
  for (const QString& entry : entries) l->addSorted(entry);
}

int ChatFixture::controls() const {
  return static_cast<int>(window_->findChildren<ChatView*>().size() +
                          window_->findChildren<ListBox*>().size());
}

std::chrono::system_clock::time_point at_09_05_09() {
  using namespace std::chrono;
  return sys_days{year{2026} / December / 22} + hours{9} + minutes{5} + seconds{9};
}

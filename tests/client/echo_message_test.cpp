// The own lines and the replies to the user's queries against a scripted server that offers
// echo-message and labeled-response with CAP NEW: a sent line shows once, when its echo comes,
// in the tab it belongs to (the partner's for a private message); one the server never echoes is
// told as not delivered; a query goes out labeled and its reply, labeled or inside a labeled
// batch, shows in the tab it was typed in rather than the one it names.
#include <QString>
#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "client/own_echoes.h"
#include "irc/irc.h"
#include "platform/line_edit.h"
#include "platform/tab_control.h"
#include "session_fixture.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/input_line.h"

namespace {

using namespace std::chrono_literals;

class EchoedLines : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    set_echo_wait(400ms);
    connect_with(TestProfile{});
    ASSERT_TRUE(server_.send_line(":srv CAP me NEW :echo-message labeled-response batch"));
    ASSERT_TRUE(server_.wait_for_line("CAP REQ :batch echo-message labeled-response")) << server_.dump();
    ASSERT_TRUE(server_.send_line(":srv CAP me ACK :batch echo-message labeled-response"));
    ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#c"));
    ASSERT_TRUE(server_.send_line(":me!u@h JOIN :#d"));
    ASSERT_TRUE(sync_with_receive_thread());
    select(u"#c"_qs);
  }
  void TearDown() override {
    set_echo_wait(30s);
    SessionTest::TearDown();
  }

  void select(const QString& tab) {
    TabControl* tabs = client_widgets().tab_control;
    chat_window_select(tabs, chat_window_find(tabs, tab));
  }
  // Types text into the input line of the selected tab and sends it; the line the server got.
  std::string type(const QString& text, const std::string& wire_start) {
    client_widgets().input_line->setText(text);
    EXPECT_EQ(input_send(nullptr), 0);
    const std::optional<std::size_t> at = server_.wait_for_line(wire_start, 5s, sent_from_);
    if (!at) return "(not sent) " + server_.dump();
    sent_from_ = *at + 1;
    return server_.lines()[*at].text;
  }
  // The lines of tab that end in text.
  long count_in(const QString& tab, const QString& text) const {
    const QStringList lines = lines_of(tab);
    return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(text); });
  }

  std::size_t sent_from_ = 0;
};

struct EchoRow {
  const char* name;
  QString typed;     // in #c
  std::string wire;  // what the client sends
  QString tab;       // where the echo shows
  QString shown;     // the echoed line's text there
};
void PrintTo(const EchoRow& row, std::ostream* out) { *out << row.name; }

const EchoRow kEchoRows[] = {
    {"typed_line", u"hello all"_qs, "PRIVMSG #c :hello all", u"#c"_qs, u"me: hello all"_qs},
    {"private_message", u"/msg bob hi bob"_qs, "PRIVMSG bob :hi bob", u"bob"_qs, u"me: hi bob"_qs},
    {"action", u"/me waves"_qs, "PRIVMSG #c :\1ACTION waves\1", u"#c"_qs, u"me waves"_qs},
};

class EchoedLine : public EchoedLines, public ::testing::WithParamInterface<EchoRow> {};

TEST_P(EchoedLine, ShowsOnceWhenTheServerEchoesItInItsTab) {
  const EchoRow& row = GetParam();
  const std::string wire = type(row.typed, row.wire);
  ASSERT_EQ(wire, row.wire) << server_.dump();
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_EQ(count_in(row.tab, row.shown), 0) << "shown before the echo: " << text_of(row.tab).toStdString();
  ASSERT_TRUE(server_.send_line(":me!u@h " + wire));
  ASSERT_TRUE(wait_for_line(row.tab, row.shown)) << text_of(row.tab).toStdString();
  std::this_thread::sleep_for(600ms);  // past the echo limit: nothing more is told
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_EQ(count_in(row.tab, row.shown), 1) << text_of(row.tab).toStdString();
  EXPECT_FALSE(text_of(u"#c"_qs).contains(u"not delivered"_qs)) << text_of(u"#c"_qs).toStdString();
  EXPECT_FALSE(tab_names().contains(u"me"_qs)) << tab_names().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, EchoedLine, ::testing::ValuesIn(kEchoRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EchoedLines, TheEchoOfTheUsersOwnRequestSaysNobodyAsked) {
  const std::string wire = type(u"/ping bob"_qs, "PRIVMSG bob");
  ASSERT_TRUE(wire.starts_with("PRIVMSG bob :\1PING ")) << wire;
  ASSERT_TRUE(server_.send_line(":me!u@h " + wire));
  ASSERT_TRUE(sync_with_receive_thread());
  EXPECT_FALSE(text_of(u".status"_qs).contains(u"asked for PING"_qs)) << text_of(u".status"_qs).toStdString();
}

TEST_F(EchoedLines, ALineNeverEchoedIsToldAsNotDelivered) {
  ASSERT_EQ(type(u"lost words"_qs, "PRIVMSG #c"), "PRIVMSG #c :lost words");
  ASSERT_TRUE(wait_for_line(u"#c"_qs, u"not delivered: lost words"_qs)) << text_of(u"#c"_qs).toStdString();
  EXPECT_EQ(count_in(u"#c"_qs, u"me: lost words"_qs), 0) << text_of(u"#c"_qs).toStdString();
}

struct LabelRow {
  const char* name;
  bool batched;  // the reply inside a labeled-response batch, else carrying the label itself
};
void PrintTo(const LabelRow& row, std::ostream* out) { *out << row.name; }

class LabeledReply : public EchoedLines, public ::testing::WithParamInterface<LabelRow> {};

TEST_P(LabeledReply, ShowsInTheTabTheQueryWasTypedIn) {
  const std::string wire = type(u"/mode #d"_qs, "@label=");
  const std::size_t blank = wire.find(' ');
  ASSERT_NE(blank, std::string::npos) << wire;
  EXPECT_EQ(wire.substr(blank + 1), "MODE #d") << wire;
  const std::string label = wire.substr(7, blank - 7);
  if (GetParam().batched) {
    ASSERT_TRUE(server_.send_line("@label=" + label + " :srv BATCH +r1 labeled-response"));
    ASSERT_TRUE(server_.send_line("@batch=r1 :srv 324 me #d +nt"));
    ASSERT_TRUE(server_.send_line("@batch=r1 :srv 329 me #d 1700000000"));
    ASSERT_TRUE(server_.send_line(":srv BATCH -r1"));
  } else {
    ASSERT_TRUE(server_.send_line("@label=" + label + " :srv 324 me #d +nt"));
  }
  // Unlabeled, as the same reply to the client's own query: it names #d and goes there.
  ASSERT_TRUE(server_.send_line(":srv 324 me #d +ntk"));
  ASSERT_TRUE(wait_for_line(u"#d"_qs, u"#d +ntk"_qs)) << text_of(u"#d"_qs).toStdString();
  EXPECT_EQ(count_in(u"#c"_qs, u"#d +nt"_qs), 1) << text_of(u"#c"_qs).toStdString();
  EXPECT_EQ(count_in(u"#d"_qs, u"#d +nt"_qs), 0) << text_of(u"#d"_qs).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, LabeledReply,
                         ::testing::Values(LabelRow{"own_tag", false}, LabelRow{"in_batch", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EchoedLines, AnOwnNoticeToAnOpenPartnerShowsThereOnceEchoed) {
  ASSERT_EQ(type(u"/msg bob first"_qs, "PRIVMSG bob"), "PRIVMSG bob :first");
  ASSERT_TRUE(server_.send_line(":me!u@h PRIVMSG bob :first"));
  select(u"#d"_qs);
  ASSERT_EQ(type(u"/notice bob psst"_qs, "NOTICE bob"), "NOTICE bob :psst");
  ASSERT_TRUE(server_.send_line(":me!u@h NOTICE bob :psst"));
  ASSERT_TRUE(wait_for_line(u"bob"_qs, u"me: psst"_qs)) << text_of(u"bob"_qs).toStdString();
  EXPECT_FALSE(text_of(u"#d"_qs).contains(u"psst"_qs)) << text_of(u"#d"_qs).toStdString();
}

}  // namespace

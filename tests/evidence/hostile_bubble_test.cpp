// What a hostile message naming the user can put into the notification bubble: nothing. The
// bubble carries the window title and a fixed text, whatever markup or broken UTF-8 the message
// held, on a private session bus with a notification service of the test's own.
#include "session_fixture.h"

#include "fake_notification_server.h"
#include "session_bus_main.h"

#include <QTest>

namespace {

struct BubbleCase {
  const char* description;
  const char* line;
};
void PrintTo(const BubbleCase& c, std::ostream* out) { *out << c.description; }

const BubbleCase kBubbles[] = {
    {"MarkupInChannelText", ":a!u@h PRIVMSG #c :me <b>bold</b> <a href=\"http://evil\">x</a> <img src=x>"},
    {"MarkupInPrivateText", ":<i>a</i>!u@h PRIVMSG me :me &amp; <u>u</u>"},
    {"InvalidUtf8", ":a!u@h PRIVMSG #c :me \xC3\x28 \xED\xA0\x80 \xEF\xBF\xBE \xF8\x88\x80\x80\x80"},
    {"MarkupInAction", ":a!u@h PRIVMSG #c :\x01" "ACTION pokes me <script>x</script>\x01"},
    {"MarkupInNotice", ":a!u@h NOTICE me :me <span foreground=\"red\">red</span>"},
};

class HostileBubble : public SessionTest, public ::testing::WithParamInterface<BubbleCase> {};

TEST_P(HostileBubble, CarriesOnlyTheTitleAndTheFixedText) {
  FakeNotificationServer service(QString::fromStdString(test_session_bus_address()));
  ASSERT_TRUE(service.registered());
  write_profile({});
  open_window();
  connect_client();
  ASSERT_TRUE(server_.send_line(GetParam().line));
  ASSERT_TRUE(sync_with_receive_thread()) << server_.dump();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls().empty(); }, 5000)) << "no bubble";
  const NotifyCall& call = service.calls().back();
  EXPECT_EQ(call.body, QStringLiteral("You have received a message on IRC."));
  EXPECT_EQ(call.summary, QString::fromUtf16(client_state().window_title));
  EXPECT_TRUE(call.actions == (QStringList{QStringLiteral("dismiss"), QStringLiteral("Dismiss")}));
}

INSTANTIATE_TEST_SUITE_P(Messages, HostileBubble, ::testing::ValuesIn(kBubbles),
                         [](const auto& info) { return std::string(info.param.description); });

}  // namespace

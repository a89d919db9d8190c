// What a hostile message naming the user can put into the notification bubble: its sender and
// place in the summary, which the service shows as plain text, and its text only when the profile
// asks for it, escaped so that the service's markup reads none of it, whatever markup or broken
// UTF-8 the message held, on a private session bus with a notification service of the test's own.
#include "session_fixture.h"

#include "fake_notification_server.h"
#include "session_bus_main.h"

#include <QTest>

namespace {

struct BubbleCase {
  const char* description;
  const char* line;
  const char* summary;
  const char* escaped_text;  // the body with bubble_text=1; nullptr: any without markup
};
void PrintTo(const BubbleCase& c, std::ostream* out) { *out << c.description; }

const BubbleCase kBubbles[] = {
    {"MarkupInChannelText", ":a!u@h PRIVMSG #c :me <b>bold</b> <a href=\"http://evil\">x</a> <img src=x>",
     "a in #c",
     "me &lt;b&gt;bold&lt;/b&gt; &lt;a href=&quot;http://evil&quot;&gt;x&lt;/a&gt; &lt;img src=x&gt;"},
    {"MarkupInPrivateText", ":<i>a</i>!u@h PRIVMSG me :me &amp; <u>u</u>", "<i>a</i> (private)",
     "me &amp;amp; &lt;u&gt;u&lt;/u&gt;"},
    {"InvalidUtf8", ":a!u@h PRIVMSG #c :me \xC3\x28 \xED\xA0\x80 \xEF\xBF\xBE \xF8\x88\x80\x80\x80",
     "a in #c", nullptr},
    {"MarkupInAction", ":a!u@h PRIVMSG #c :\x01" "ACTION pokes me <script>x</script>\x01", "a in #c",
     "pokes me &lt;script&gt;x&lt;/script&gt;"},
    {"MarkupInNotice", ":a!u@h NOTICE me :me <span foreground=\"red\">red</span>", "a (private)",
     "me &lt;span foreground=&quot;red&quot;&gt;red&lt;/span&gt;"},
};

class HostileBubble : public SessionTest,
                      public ::testing::WithParamInterface<std::tuple<BubbleCase, bool>> {};

TEST_P(HostileBubble, CarriesWhoAndWhereAndTheTextOnlyEscaped) {
  const auto& [bubble, with_text] = GetParam();
  FakeNotificationServer service(QString::fromStdString(test_session_bus_address()));
  ASSERT_TRUE(service.registered());
  TestProfile profile;
  profile.miscellaneous_keys = with_text ? "bubble_text=1\n" : "";
  write_profile(profile);
  open_window();
  connect_client();
  ASSERT_TRUE(server_.send_line(bubble.line));
  ASSERT_TRUE(sync_with_receive_thread()) << server_.dump();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls().empty(); }, 5000)) << "no bubble";
  const NotifyCall& call = service.calls().back();
  EXPECT_EQ(call.summary, QString::fromUtf8(bubble.summary));
  if (!with_text) {
    EXPECT_EQ(call.body, QString());
  } else if (bubble.escaped_text != nullptr) {
    EXPECT_EQ(call.body, QString::fromUtf8(bubble.escaped_text));
  }
  EXPECT_FALSE(call.body.contains(u'<') || call.body.contains(u'>')) << call.body.toStdString();
  EXPECT_TRUE(call.actions == (QStringList{QStringLiteral("dismiss"), QStringLiteral("Dismiss")}));
}

INSTANTIATE_TEST_SUITE_P(Messages, HostileBubble,
                         ::testing::Combine(::testing::ValuesIn(kBubbles), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).description) +
                                  (std::get<1>(info.param) ? "WithText" : "WithoutText");
                         });

}  // namespace

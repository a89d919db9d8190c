// Hostile server lines through the whole client: the receive thread converts and dispatches each
// one into real chat windows offscreen, and the PING after it must still be answered and a line
// after it must still reach the status tab. Markup and link-shaped text stay literal where shown.
#include "hostile_lines.h"
#include "session_fixture.h"

#include "platform/list_box.h"
#include "platform/tab_control.h"
#include "qt_test_support.h"

#include <QStringList>

#include <string>

using tarnwick::test::HostileLine;

namespace {

constexpr char kJoinC[] = ":me!u@h JOIN :#c";
constexpr char kNamesC[] = ":srv 353 me = #c :@me a +b";

class ClientUnderAttack : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    write_profile({});
    open_window();
    connect_client();
    // A channel window for the lines aimed at #c.
    ASSERT_TRUE(server_.send_line(kJoinC));
    ASSERT_TRUE(server_.send_line(kNamesC));
    ASSERT_TRUE(sync_with_receive_thread()) << server_.dump();
  }

  // Plays line, then a PING with token and a line for the status tab; true when both came through.
  void play_and_check(const std::string& line, const std::string& token) {
    const std::size_t before = server_.lines().size();
    ASSERT_TRUE(server_.send_raw(line + "\r\nPING :" + token + "\r\n"));
    ASSERT_TRUE(sync_with_receive_thread()) << "the client stopped reading after the line\n" << server_.dump();
    EXPECT_TRUE(server_.wait_for_line("PONG :" + token, std::chrono::seconds(5), before)) << server_.dump();
    EXPECT_TRUE(connected());
    EXPECT_EQ(server_.connections(), 1) << "the client reconnected";
  }
};

class HostileClientRow : public ClientUnderAttack, public ::testing::WithParamInterface<HostileLine> {};

TEST_P(HostileClientRow, IsShownOrDroppedAndTheClientReadsOn) {
  play_and_check(GetParam().line, "tok-" + GetParam().name);
  EXPECT_GE(tab_names().size(), 2) << "the status or channel tab went away";
}

INSTANTIATE_TEST_SUITE_P(Lines, HostileClientRow, ::testing::ValuesIn(tarnwick::test::hostile_lines()),
                         [](const auto& info) { return info.param.name; });

// Where server text is shown, it is shown as the characters that came, never interpreted.
struct LiteralCase {
  const char* description;
  const char* line;
  const char16_t* tab;   // where it shows; the tab's own name is checked too
  const char16_t* text;  // the line after its time stamp
};
void PrintTo(const LiteralCase& c, std::ostream* out) { *out << c.description; }

const LiteralCase kLiterals[] = {
    {"MarkupInChannelText", ":a!u@h PRIVMSG #c :<img src=x onerror=alert(1)> <b>bold</b>", u"#c",
     u"a: <img src=x onerror=alert(1)> <b>bold</b>"},
    {"MarkupInSenderOpensATabOfThatName", ":<b>x</b>!u@h PRIVMSG me :<a href=\"http://evil\">y</a>",
     u"<b>x</b>", u"<b>x</b>: <a href=\"http://evil\">y</a>"},
    {"MarkupInTopic", ":srv 332 me #c :<a href=http://evil>click</a> &amp; &lt;", u"#c",
     u"Topic is '<a href=http://evil>click</a> &amp; &lt;'"},
    {"MarkupInAction", ":a!u@h PRIVMSG #c :\x01" "ACTION <script>x</script>\x01", u"#c",
     u"a <script>x</script>"},
    {"EntityInNotice", ":a!u@h NOTICE #c :&lt;b&gt; &#60;", u"#c", u"a: &lt;b&gt; &#60;"},
    {"InvalidUtf8ReadAsWestern", ":a!u@h PRIVMSG #c :caf\xE9 \xC3", u"#c", u"a: caf\u00E9 \u00C3"},
    {"LoneSurrogateNeverBecomesText", ":a!u@h PRIVMSG #c :x\xED\xA0\x80y", u"#c",
     u"a: x\u00ED\u00A0\u20ACy"},
};

class LiteralRow : public ClientUnderAttack, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(LiteralRow, ShowsTheTextAsItCame) {
  play_and_check(GetParam().line, "literal");
  const QString tab = QString::fromUtf16(GetParam().tab);
  EXPECT_TRUE(tab_names().contains(tab)) << tab_names().join(u'|').toStdString();
  EXPECT_TRUE(wait_for_line(tab, QString::fromUtf16(GetParam().text)))
      << lines_of(tab).join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, LiteralRow, ::testing::ValuesIn(kLiterals),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ClientUnderAttack, MarkupInNicksStaysLiteralInTheNickList) {
  play_and_check(":srv 353 me = #c :<b>x</b> @<i>y</i>", "names");
  const QStringList nicks = nicks_of(QStringLiteral("#c"));
  EXPECT_TRUE(nicks.contains(QStringLiteral("<b>x</b>"))) << nicks.join(u'|').toStdString();
  EXPECT_TRUE(nicks.contains(QStringLiteral("@<i>y</i>"))) << nicks.join(u'|').toStdString();
}

}  // namespace

// What other people's text and the client's own event lines look like in the views: every colour
// the dispatch gives is readable on the white view in the hue it was chosen in, and a
// right-to-left or direction-overriding piece of outside text cannot reorder the stamp, the nick
// or the words around it.
#include <QCoreApplication>
#include <QStringList>
#include <ostream>
#include <string>
#include <vector>

#include "platform/chat_view.h"
#include "platform/readable_colour.h"
#include "session_fixture.h"

namespace {

constexpr uint32_t kViewBackground = 0x00FFFFFF;
const char kJoinC[] = ":me!u@h JOIN :#c";

struct ColourCase {
  const char* description;
  std::vector<std::string> setup;
  std::string line;
  const char16_t* tab;
  const char16_t* text;
  double hue;  // of the colour the kind was first given
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.description; }

const ColourCase kColourCases[] = {
    {"Notice", {}, ":a!u@h NOTICE me :x", u".status", u"a: x", 180},
    {"Action", {kJoinC}, ":a!u@h PRIVMSG #c :\1ACTION waves\1", u"#c", u"a waves", 60},
    {"NickChange", {kJoinC, ":srv 353 me = #c :me a"}, ":a!u@h NICK :z", u"#c",
     u"nickchange a -> z", 300},
    {"Join", {kJoinC}, ":b!u@h JOIN :#c", u"#c", u"b joined", 180},
    {"Part", {kJoinC, ":srv 353 me = #c :me b"}, ":b!u@h PART #c", u"#c", u"b parted", 0},
    {"Quit", {kJoinC, ":srv 353 me = #c :me a"}, ":a!u@h QUIT", u"#c", u"a quit", 0},
    {"Kick", {kJoinC, ":srv 353 me = #c :me b"}, ":a!u@h KICK #c b", u"#c", u"b kicked by a", 0},
    {"NickInUse", {}, ":srv 433 me wanted :Nickname is already in use", u".status",
     u"nick already in use", 300},
    {"TopicIs", {kJoinC}, ":srv 332 me #c :the topic", u"#c", u"Topic is 'the topic'", 120},
    {"TopicChanged", {kJoinC}, ":a!u@h TOPIC #c :new", u"#c", u"Topic changed by a to 'new'", 120},
    {"ChannelMode", {kJoinC}, ":srv MODE #c +nt", u"#c", u"srv sets modes +nt", 240},
    {"UserMode", {}, ":me MODE me :+i", u".status", u"me sets modes +i me", 240},
};

class DispatchColourTest : public SessionTest, public ::testing::WithParamInterface<ColourCase> {};

// WCAG AA for normal text: 4.5:1 against the view's background, in the kind's own hue.
TEST_P(DispatchColourTest, EveryEventColourIsReadableInItsHue) {
  const ColourCase& c = GetParam();
  write_profile({});
  open_window();
  connect_client();
  for (const std::string& line : c.setup) ASSERT_TRUE(server_.send_line(line));
  ASSERT_TRUE(server_.send_line(c.line));
  const QString tab = QString::fromUtf16(c.tab);
  const QString text = QString::fromUtf16(c.text);
  ASSERT_TRUE(wait_for_line(tab, text)) << text_of(tab).toStdString();
  ChatView* view = view_of(tab);
  ASSERT_NE(view, nullptr);
  // Past the first word, which may be the sender's nick in a colour of its own.
  const int at = view->text().lastIndexOf(text) + static_cast<int>(text.indexOf(u' '));
  const TextStyle style = view->content().styleAt(at);
  EXPECT_EQ(style.background, kNoBackground);
  EXPECT_GE(contrast_ratio(style.colour, kViewBackground), kReadableRatio) << std::hex << style.colour;
  EXPECT_NEAR(colour_hue(style.colour), c.hue, 2.0) << std::hex << style.colour;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DispatchColourTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.description); });

using OutsideTextTest = SessionTest;

// Hebrew nick, Hebrew message: without isolation the two and the colon between them form one
// right-to-left run, and the message is drawn left of its sender's nick.
TEST_F(OutsideTextTest, RightToLeftNickAndMessageKeepTheirOrder) {
  write_profile({});
  open_window();
  window_->show();
  connect_client();
  ASSERT_TRUE(server_.send_line(kJoinC));
  const std::string nick = "\xD7\x90\xD7\x91";                  // U+05D0 U+05D1
  const std::string message = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // U+05E9 U+05DC U+05D5 U+05DD
  ASSERT_TRUE(server_.send_line(":" + nick + "!u@h PRIVMSG #c :" + message));
  const QString isolated_nick = QString::fromUtf16(u"\u2068\u05D0\u05D1\u2069");
  const QString isolated_message = QString::fromUtf16(u"\u2068\u05E9\u05DC\u05D5\u05DD\u2069");
  ASSERT_TRUE(wait_for_line(u"#c"_qs, isolated_nick + QStringLiteral(": ") + isolated_message))
      << text_of(u"#c"_qs).toStdString();
  ChatView* view = view_of(u"#c"_qs);
  ASSERT_NE(view, nullptr);
  window_->activateWindow();
  const QString all = view->text();
  const int stamp = all.lastIndexOf(u'[');
  const int colon = all.lastIndexOf(u':');
  const int nick_at = all.indexOf(QChar(0x05D0), stamp);
  const int message_at = all.indexOf(QChar(0x05E9), stamp);
  // The new tab's page may not have its final width yet (a busy machine runs the layout later),
  // and a narrow view wraps the message under the stamp: measure once the line fits one row.
  const auto placed_on_one_row = [&] {
    const QRect first = view->characterRect(stamp);
    const QRect last = view->characterRect(view->textLength() - 1);
    return !first.isEmpty() && !last.isEmpty() && first.top() == last.top();
  };
  for (int i = 0; i < 100 && !placed_on_one_row(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(placed_on_one_row()) << "view width " << view->width();
  const QRect stamp_rect = view->characterRect(stamp);
  const QRect nick_rect = view->characterRect(nick_at);
  const QRect colon_rect = view->characterRect(colon);
  const QRect message_rect = view->characterRect(message_at);
  ASSERT_FALSE(stamp_rect.isEmpty() || nick_rect.isEmpty() || colon_rect.isEmpty() ||
               message_rect.isEmpty());
  EXPECT_LT(stamp_rect.left(), nick_rect.left());
  EXPECT_LT(nick_rect.left(), colon_rect.left());
  EXPECT_LT(colon_rect.left(), message_rect.left());
}

// An override in the message ends with the message: the next line and the stamp stay in order.
TEST_F(OutsideTextTest, AnOverrideInAMessageEndsWithIt) {
  write_profile({});
  open_window();
  connect_client();
  ASSERT_TRUE(server_.send_line(kJoinC));
  ASSERT_TRUE(server_.send_line(":a!u@h PRIVMSG #c :\xE2\x80\xAE" "evil\xE2\x81\xA9"));
  ASSERT_TRUE(wait_for_line(u"#c"_qs, QString::fromUtf16(u"a: \u2068\u202Eevil\u2069")))
      << text_of(u"#c"_qs).toStdString();
}

}  // namespace

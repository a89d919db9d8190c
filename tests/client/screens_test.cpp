// The session model through its subscribers: a recording subscriber stands in for the screens
// and the logs, so each event of a scripted session is seen with its fields, and the model's
// state (members with every prefix, conversations, the channels to rejoin) afterwards. Without
// a QApplication the model's signals are direct calls.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "client/client_state.h"
#include "client/dispatch.h"
#include "client/session_model.h"
#include "irc/irc.h"
#include "model_script.h"

namespace {

std::string text(const QString& s) { return s.toStdString(); }

const char* kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::Message: return "message";
    case EventKind::Action: return "action";
    case EventKind::Notice: return "notice";
    case EventKind::CtcpRequest: return "ctcp";
    case EventKind::Join: return "join";
    case EventKind::Part: return "part";
    case EventKind::Quit: return "quit";
    case EventKind::Kick: return "kick";
    case EventKind::Nick: return "nick";
    case EventKind::Topic: return "topic";
    case EventKind::TopicIs: return "topic-is";
    case EventKind::ChannelMode: return "mode";
    case EventKind::UserMode: return "user-mode";
    case EventKind::Names: return "names";
    case EventKind::NickInUse: return "nick-in-use";
    case EventKind::ServerText: return "server";
    case EventKind::ServerReply: return "reply";
    case EventKind::ServerError: return "error";
    case EventKind::JoinFailed: return "join-failed";
    case EventKind::ClientNotice: return "client";
    case EventKind::Away: return "away";
    case EventKind::Account: return "account";
    case EventKind::HostChange: return "host-change";
    case EventKind::Invited: return "invited";
    case EventKind::Connected: return "connected";
    case EventKind::Disconnected: return "disconnected";
  }
  return "?";
}

// One line per event: kind conversation source!user@host [subject] [modes] "text" flags.
std::string describe(const StoredChatEvent& e) {
  std::string line = std::string(kind_name(e.kind)) + " " + text(e.conversation) + " " +
                     text(e.nick);
  if (!e.server && !e.user.isEmpty()) line += "!" + text(e.user) + "@" + text(e.host);
  if (e.server) line += " (server)";
  if (!e.subject.isEmpty()) line += " -> " + text(e.subject);
  if (!e.modes.isEmpty()) line += " " + text(e.modes);
  if (!e.text.isEmpty()) line += " \"" + text(e.text) + "\"";
  if (e.flags & EVENT_OWN) line += " own";
  if (e.flags & EVENT_MENTIONS_ME) line += " mentions";
  if (e.flags & EVENT_HAS_REASON) line += " +reason";
  return line;
}

class Recorder {
 public:
  explicit Recorder(SessionModel& model) {
    QObject::connect(&model, &SessionModel::event, &context_, [this](const ChatEvent& e) {
      events.push_back(StoredChatEvent::from(e));
      lines.push_back(describe(events.back()));
    });
    QObject::connect(&model, &SessionModel::conversation_opened, &context_,
                     [this](const QString& name, ConversationKind) {
                       lines.push_back("opened " + text(name));
                     });
    QObject::connect(&model, &SessionModel::conversation_renamed, &context_,
                     [this](const QString& from, const QString& to) {
                       lines.push_back("renamed " + text(from) + " -> " + text(to));
                     });
  }
  std::vector<StoredChatEvent> events;
  std::vector<std::string> lines;

 private:
  QObject context_;
};

// Each members_changed announcement, as "gone, ... / came, ...".
class MembersTold {
 public:
  MembersTold() {
    QObject::connect(&session_model(), &SessionModel::members_changed, &context_,
                     [this](const QString&, const QStringList& gone, const QStringList& came) {
                       lines.push_back(text(gone.join(u',')) + " / " + text(came.join(u',')));
                     });
  }
  std::vector<std::string> lines;

 private:
  QObject context_;
};

class ModelTest : public ModelScript {
 protected:
  // The members of channel in the nick list's order, each as shown.
  std::vector<std::string> shown_members(QStringView channel) {
    std::vector<std::string> out;
    for (const Member& m : session_model().members_in_order(channel))
      out.push_back(text(session_model().shown_member(m)));
    return out;
  }

  void use_prefix(const char* modes, const char* symbols) {
    std::strcpy(client_state().session.prefix_modes, modes);
    std::strcpy(client_state().session.prefix_symbols, symbols);
  }
};

TEST_F(ModelTest, AScriptedSessionAnnouncesEachEventWithItsFields) {
  Recorder recorder(session_model());
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "@me +bob carol"});
  dispatch(IRC_RECV_JOIN, {"dave", "d", "dhost", "#c"});
  dispatch(IRC_RECV_PRIVMSG, {"bob", "b", "bhost", "#c", "hi ME"});
  dispatch(IRC_RECV_PRIVMSG, {"carol", "c", "chost", "me", "psst"});
  dispatch(IRC_RECV_CTCP, {"carol", "c", "chost", "#c", "ACTION waves"});
  dispatch(IRC_RECV_NICK, {"bob", "b", "bhost", "robert"});
  dispatch(IRC_RECV_NICK, {"carol", "c", "chost", "caroline"});
  dispatch(IRC_RECV_CHANNEL_MODE, {"me", "u", "h", "#c", "+o", "dave"});
  dispatch(IRC_RECV_TOPIC, {"dave", "d", "dhost", "#c", "new topic"});
  dispatch(IRC_RECV_PART, {"dave", "d", "dhost", "#c", "later"});
  dispatch(IRC_RECV_KICK, {"me", "u", "h", "#c", "robert"});
  dispatch(IRC_RECV_QUIT, {"caroline", "c", "chost", "gone"});
  dispatch(IRC_RECV_OTHER, {"srv", "me :- motd"});

  const std::vector<std::string> expected = {
      "opened #c",
      "join #c me!u@h own",
      "names #c srv (server) \"@me +bob carol\"",
      "join #c dave!d@dhost",
      "message #c bob!b@bhost \"hi ME\" mentions",
      "opened carol",
      "message carol carol!c@chost \"psst\"",
      "action #c carol!c@chost \"waves\"",
      "nick #c bob!b@bhost -> robert",
      "renamed carol -> caroline",
      "nick #c carol!c@chost -> caroline",
      "nick caroline carol!c@chost -> caroline",
      "mode #c me!u@h +o \"dave\" own +reason",
      "topic #c dave!d@dhost \"new topic\"",
      "part #c dave!d@dhost \"later\" +reason",
      "kick #c me!u@h -> robert own",
      "quit #c caroline!c@chost \"gone\" +reason",
      "server .status srv (server)",
  };
  EXPECT_EQ(recorder.lines, expected);
  // The time each arrived, and the words of a server line as received.
  for (const StoredChatEvent& e : recorder.events)
    EXPECT_NE(e.time.time_since_epoch().count(), 0) << describe(e);
  EXPECT_EQ(recorder.events.back().words, QStringList({"srv", "me :- motd"}));
  EXPECT_EQ(shown_members(u"#c"), (std::vector<std::string>{"@me"}));
  const Conversation* channel = session_model().find(u"#C");
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->topic, QStringLiteral("new topic"));
}

// A PREFIX of six ranks: members by their highest prefix in the server's order, then by nick;
// every prefix kept, through a nick change and a mode change.
TEST_F(ModelTest, MembersRankByTheServersPrefixAndKeepEveryPrefix) {
  use_prefix("Yqaohv", "!~&@%+");
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "~@bravo foxtrot %delta +echo &charlie @me"});
  EXPECT_EQ(shown_members(u"#c"), (std::vector<std::string>{"~bravo", "&charlie", "@me",
                                                           "%delta", "+echo", "foxtrot"}));
  dispatch(IRC_RECV_NICK, {"charlie", "c", "h", "charlie2"});
  dispatch(IRC_RECV_CHANNEL_MODE, {"srv", "#c", "-q", "bravo"});
  std::strcpy(client_state().session.nick, "me2");
  dispatch(IRC_RECV_NICK, {"me", "u", "h", "me2"});
  EXPECT_EQ(shown_members(u"#c"), (std::vector<std::string>{"&charlie2", "@bravo", "@me2",
                                                           "%delta", "+echo", "foxtrot"}));
  EXPECT_EQ(session_model().member(u"#c", u"BRAVO")->prefixes, 1u << 3);  // "@" kept under "~"
  // A channel's own modes take their arguments first: the member modes still find theirs.
  dispatch(IRC_RECV_CHANNEL_MODE, {"op", "u", "h", "#c", "+kbnv", "key *!*@spam foxtrot"});
  dispatch(IRC_RECV_CHANNEL_MODE, {"op", "u", "h", "#c", "+l-k+t", "10 key"});
  EXPECT_EQ(shown_members(u"#c").back(), "+foxtrot");
  EXPECT_EQ(session_model().find(u"#c")->modes, QStringLiteral("nlt"));
  EXPECT_EQ(session_model().own_nick(), QStringLiteral("me2"));
  // Where a line says who a member is: its JOIN, or a NAMES reply with userhost-in-names.
  dispatch(IRC_RECV_JOIN, {"golf", "g", "golf.example", "#c"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "+hotel!h@hotel.example"});
  EXPECT_EQ(session_model().member(u"#c", u"GOLF")->user_host, QStringLiteral("g@golf.example"));
  EXPECT_EQ(session_model().member(u"#c", u"hotel")->user_host, QStringLiteral("h@hotel.example"));
  EXPECT_EQ(session_model().shown_member(*session_model().member(u"#c", u"hotel")), "+hotel");
  EXPECT_TRUE(session_model().member(u"#c", u"echo")->user_host.isEmpty());
}

// What one NAMES line does to members the channel has: those it does not name stay (a reply spans
// several lines), those it names take its prefixes and the nick's case, new ones join; each member
// once, shown with its highest prefix.
struct MergeCase {
  const char* description;
  std::string before;  // a NAMES line first, or nothing
  std::string reply;
  std::vector<std::string> after;  // in the nick list's order
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.description; }

class MergeTest : public ModelTest, public testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, KeepsReplacesAndAdds) {
  const MergeCase& c = GetParam();
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  if (!c.before.empty()) dispatch(IRC_RECV_NAMES, {"srv", "#c", c.before});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", c.reply});
  EXPECT_EQ(shown_members(u"#c"), c.after);
}

const MergeCase kMergeCases[] = {
    {"AbsentMembersStayChangedOnesAreReplacedNewOnesAdded", "alice bob", "@bob carol",
     {"@bob", "alice", "carol"}},
    {"AnIdenticalReplyChangesNothing", "@bob alice", "alice @bob", {"@bob", "alice"}},
    {"IntoAnEmptyList", "", "@a +b c", {"@a", "+b", "c"}},
    {"DroppedPrefix", "@bob", "bob", {"bob"}},
    {"ANickInAnotherCaseIsTheSameMember", "Bob", "@bob", {"@bob"}},
    {"ANickNamedTwiceIsOneMember", "bob", "@bob +bob", {"+bob"}},
    {"EveryPrefixCountsTheHighestShows", "", "+@bob @+carol +dave", {"@bob", "@carol", "+dave"}},
    {"ALongNickIsAMemberLikeAnyOther", "alice", std::string(17, 'x'),
     {"alice", std::string(17, 'x')}},
    {"AFullLengthNickBehindAPrefix", "@sixteencharsnick alice", "@sixteencharsnick alice",
     {"@sixteencharsnick", "alice"}},
    {"Utf8Nicks", "jörg @zoë", "@jörg zoë", {"@jörg", "zoë"}},
    {"AnEmptyReplyChangesNothing", "alice", "", {"alice"}},
    {"RunsOfBlanksAndAWordOfPrefixesAlone", "", "  @a   +  b ", {"@a", "b"}},
    {"AWordThatBeginsWithABangIsAllNick", "", "!x +y!u@h", {"+y", "!x"}},
};

INSTANTIATE_TEST_SUITE_P(Names, MergeTest, testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.description); });

// What the nick list is told of: an identical reply nothing at all, a changed member one text
// gone and one come, a whole channel's NAMES in a batch per line.
TEST_F(ModelTest, AnnouncesOnlyWhatChanged) {
  MembersTold told;
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "@me bob carol"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "carol bob @me"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "+bob"});
  dispatch(IRC_RECV_PART, {"Carol", "u", "h", "#c"});
  dispatch(IRC_RECV_PART, {"nobody", "u", "h", "#c"});
  EXPECT_EQ(told.lines, (std::vector<std::string>{" / @me,bob,carol", "bob / +bob", "carol / "}));
}

// A channel whose nick list reads every member when it is shown follows no change until then: a
// NAMES reply into it tells nothing, yet every member is kept; followed again, it is told again.
TEST_F(ModelTest, AChannelNotFollowedIsToldNoChangeAndKeepsEveryMember) {
  MembersTold told;
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  session_model().follow_members(u"#c", false);
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "@me bob +carol!c@carol.example"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "+bob"});
  dispatch(IRC_RECV_JOIN, {"dave", "d", "h", "#c"});
  dispatch(IRC_RECV_PART, {"carol", "c", "h", "#c"});
  EXPECT_TRUE(told.lines.empty());
  EXPECT_EQ(shown_members(u"#c"), (std::vector<std::string>{"@me", "+bob", "dave"}));
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "+carol!c@carol.example"});
  EXPECT_EQ(session_model().member(u"#c", u"carol")->user_host, QStringLiteral("c@carol.example"));
  session_model().follow_members(u"#c", true);
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "@bob"});
  EXPECT_EQ(told.lines, (std::vector<std::string>{"+bob / @bob"}));
}

// The same users fill many channels: once a second channel has members, each nick is one text
// that every channel listing it shares, the first channel's members too.
TEST_F(ModelTest, ChannelsShareOneTextPerNick) {
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#a"});
  dispatch(IRC_RECV_NAMES, {"srv", "#a", "@me bob carol"});
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#b"});
  dispatch(IRC_RECV_NAMES, {"srv", "#b", "me +bob dave"});
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "dave Carol"});
  const auto nick = [](QStringView channel, QStringView name) {
    return session_model().find(channel)->members.find(name)->nick.view();
  };
  const auto shared = [](QStringView a, QStringView b) { return a.utf16() == b.utf16(); };
  EXPECT_TRUE(shared(nick(u"#a", u"bob"), nick(u"#b", u"bob")));
  EXPECT_TRUE(shared(nick(u"#b", u"dave"), nick(u"#c", u"dave")));
  EXPECT_FALSE(shared(nick(u"#a", u"bob"), nick(u"#b", u"dave")));
  EXPECT_EQ(nick(u"#c", u"carol"), u"Carol");  // each reply's case stays its channel's
  EXPECT_EQ(nick(u"#a", u"carol"), u"carol");
  EXPECT_EQ(session_model().member(u"#c", u"CAROL")->nick, QStringLiteral("Carol"));
  EXPECT_EQ(shown_members(u"#b"), (std::vector<std::string>{"+bob", "dave", "me"}));
}

// The local code page is Windows-1252: a reply's bytes are read in it.
TEST_F(ModelTest, NamesAreReadInTheConnectionsCodePage) {
  client_state().reader_settings.code_page = 0;
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "@j\xF6rg"});
  EXPECT_EQ(shown_members(u"#c"), (std::vector<std::string>{"@jörg"}));
}

// A server's new PREFIX re-ranks the members, who keep the prefixes whose symbols remain.
TEST_F(ModelTest, ANewPrefixFromTheServerReranksTheMembers) {
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "+carl @op alice"});
  use_prefix("qaohv", "~&@%+");
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "%hal"});
  EXPECT_EQ(shown_members(u"#c"), (std::vector<std::string>{"@op", "%hal", "+carl", "alice"}));
  EXPECT_EQ(session_model().member(u"#c", u"op")->prefixes, 1u << 2);
  // A symbol the next order lacks: its members show without it, and the nick list hears so.
  MembersTold told;
  use_prefix("ov", "@+");
  dispatch(IRC_RECV_NAMES, {"srv", "#c", "alice"});
  EXPECT_EQ(told.lines, (std::vector<std::string>{"%hal / hal"}));
}

// 10,000 members in 200 reply lines of 50, merged into an empty channel and again; then one line
// that gives every second member of the first line voice.
TEST_F(ModelTest, ATenThousandMemberNamesMergesLikeItsLines) {
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  std::vector<std::string> lines(200);
  for (int i = 0; i < 10000; ++i)
    lines[i / 50] += std::string(i % 7 == 0 ? "@user" : "user") + std::to_string(i) + " ";
  for (int round = 0; round < 2; ++round)
    for (const std::string& line : lines) dispatch(IRC_RECV_NAMES, {"srv", "#c", line});
  EXPECT_EQ(session_model().find(u"#c")->members.size(), 10000u);
  std::string voiced;
  for (int i = 0; i < 50; i += 2) voiced += "+user" + std::to_string(i) + " ";
  dispatch(IRC_RECV_NAMES, {"srv", "#c", voiced});
  EXPECT_EQ(session_model().find(u"#c")->members.size(), 10000u);
  const auto shown = [](const char* nick) {
    return text(session_model().shown_member(*session_model().member(u"#c", QString::fromLatin1(nick))));
  };
  EXPECT_EQ(shown("user0"), "+user0");
  EXPECT_EQ(shown("user2"), "+user2");
  EXPECT_EQ(shown("user1"), "user1");
  EXPECT_EQ(shown("user7"), "@user7");
}

// A NAMES reply grows a big channel's table four-fold at a time; the line after the reply gives
// back the room it did not fill.
TEST_F(ModelTest, TheLineAfterANamesReplyGivesBackTheRoomItsTableDidNotFill) {
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  for (int line = 0; line < 20; ++line) {
    std::string names;
    for (int i = 0; i < 50; ++i) names += "user" + std::to_string(line * 50 + i) + " ";
    dispatch(IRC_RECV_NAMES, {"srv", "#c", names});
  }
  const MemberTable& members = session_model().find(u"#c")->members;
  EXPECT_EQ(members.capacity(), 4096u);
  dispatch(IRC_RECV_OTHER, {"srv", "me #c :End of /NAMES list."});
  EXPECT_EQ(members.capacity(), 2048u);
  EXPECT_EQ(members.size(), 1000u);
  EXPECT_TRUE(session_model().member(u"#c", u"USER999").has_value());
}

// A PREFIX longer than a member's set of ranks holds: the ranks past it are no prefix at all.
TEST_F(ModelTest, ALongPrefixFromTheServerCountsOnlyTheRanksThatFit) {
  std::string modes, symbols;
  for (int i = 0; i < 40; ++i) {
    modes += static_cast<char>('A' + i);
    symbols += static_cast<char>('!' + i);
  }
  use_prefix(modes.c_str(), symbols.c_str());
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c"});
  const std::string last(1, symbols.back());
  dispatch(IRC_RECV_NAMES, {"srv", "#c", last + "far " + symbols.substr(31, 1) + "near"});
  EXPECT_EQ(shown_members(u"#c"),
            (std::vector<std::string>{symbols.substr(31, 1) + "near", last + "far"}));
  dispatch(IRC_RECV_CHANNEL_MODE, {"op", "u", "h", "#c", "+" + modes.substr(35, 1), "near"});
  EXPECT_EQ(session_model().member(u"#c", u"near")->prefixes, 1u << 31);
}

// The channels the user is in survive a disconnect with their keys, for the rejoin; a part or a
// kick of the user ends that, and a refusal after the reconnect goes to the channel itself.
TEST_F(ModelTest, JoinedChannelsWithKeysOutliveTheConnection) {
  SessionModel& model = session_model();
  model.set_state(ConnectionState::Online);
  model.note_join_request(u"#Owners", u"sekrit");
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#owners"});
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#open"});
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#left"});
  dispatch(IRC_RECV_PART, {"me", "u", "h", "#left"});
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#kicked"});
  dispatch(IRC_RECV_KICK, {"op", "u", "h", "#kicked", "me", "out"});
  model.set_state(ConnectionState::Offline);
  std::vector<std::string> joined;
  for (const JoinedChannel& c : model.joined_channels())
    joined.push_back(text(c.name) + (c.key.isEmpty() ? "" : " " + text(c.key)));
  EXPECT_EQ(joined, (std::vector<std::string>{"#owners sekrit", "#open"}));

  Recorder recorder(model);
  model.set_state(ConnectionState::Online);
  dispatch(IRC_RECV_OTHER, {"srv", "me #owners :Cannot join channel (+k)"}, "475");
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#open"});
  dispatch(IRC_RECV_OTHER, {"srv", "me #open :End of /NAMES list."}, "366");
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                "connected  ",
                                "join-failed #owners srv (server) \"Cannot join channel (+k)\"",
                                "join #open me!u@h own",
                                "reply .status srv (server) \"#open End of /NAMES list.\""}));
}

// A conversation beyond the most open at once finds no room: its join or message is dropped (not
// announced, not rejoined, no members kept), and ".status" counts the refusals in lines at least
// a second apart, the last as soon as its second is over. Once a window closes there is room.
// A channel the user asked for (/join, Join Channel) is announced once the server confirms the
// user's own join, so that its tab comes to the front; joins the server makes on its own, the
// profile's autojoin and the rejoins are not.
struct AskedJoinCase {
  const char* description;
  std::vector<std::string> asked;   // note_join_request, in order
  bool offline_between;             // the connection dropped after the asking
  std::vector<std::string> joined;  // the user's own JOINs the server sends
  std::vector<std::string> confirmed;
};

void PrintTo(const AskedJoinCase& c, std::ostream* out) { *out << c.description; }

class AskedJoinTest : public ModelTest, public testing::WithParamInterface<AskedJoinCase> {};

TEST_P(AskedJoinTest, OnlyTheAskedChannelsAreConfirmedOnce) {
  const AskedJoinCase& c = GetParam();
  SessionModel& model = session_model();
  model.set_state(ConnectionState::Online);
  std::vector<std::string> confirmed;
  QObject::connect(&model, &SessionModel::asked_join_confirmed, &model,
                   [&](const QString& channel) { confirmed.push_back(text(channel)); });
  for (const std::string& channels : c.asked) model.note_join_request(QString::fromStdString(channels), {});
  if (c.offline_between) {
    model.set_state(ConnectionState::Offline);
    model.set_state(ConnectionState::Online);
  }
  for (const std::string& channel : c.joined) dispatch(IRC_RECV_JOIN, {"me", "u", "h", channel.c_str()});
  EXPECT_EQ(confirmed, c.confirmed);
}

INSTANTIATE_TEST_SUITE_P(
    AskedJoins, AskedJoinTest,
    testing::ValuesIn(std::vector<AskedJoinCase>{
        {"AskedIsConfirmed", {"#three"}, false, {"#three"}, {"#three"}},
        {"AutojoinIsNot", {}, false, {"#a", "#b"}, {}},
        {"OnlyTheAskedOneAmongOthers", {"#three"}, false, {"#a", "#three", "#b"}, {"#three"}},
        {"InAnyCase", {"#Three"}, false, {"#three"}, {"#three"}},
        {"EachOfAList", {"#x,#y"}, false, {"#y", "#x"}, {"#y", "#x"}},
        {"OnceOnly", {"#three"}, false, {"#three", "#three"}, {"#three"}},
        {"ForgottenWhenTheConnectionDrops", {"#three"}, true, {"#three"}, {}},
        {"TheOldestGoesBeyondTheMost",
         [] {
           std::vector<std::string> many;
           for (int i = 0; i <= SessionModel::kMostAskedJoins; ++i) many.push_back("#c" + std::to_string(i));
           return many;
         }(),
         false, {"#c0", "#c1"}, {"#c1"}}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(ModelTest, ConversationsBeyondTheMostAreRefusedAndCountedOnceASecond) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);  // the late count comes from a timer
  SessionModel& model = session_model();
  model.open(kStatusConversation, ConversationKind::Status);
  for (int i = 1; i < kMostConversations; ++i)
    dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#c" + std::to_string(i)});
  std::vector<std::chrono::steady_clock::time_point> told;  // when ".status" heard of refusals
  QObject context;
  QObject::connect(&model, &SessionModel::event, &context, [&](const ChatEvent& e) {
    if (e.kind == EventKind::ClientNotice) told.push_back(std::chrono::steady_clock::now());
  });
  Recorder recorder(model);
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#full"});
  dispatch(IRC_RECV_NAMES, {"srv", "#full", "@me alice"});
  dispatch(IRC_RECV_JOIN, {"bob", "u", "h", "#full"});
  dispatch(IRC_RECV_PRIVMSG, {"alice", "u", "h", "#full", "hello"});
  dispatch(IRC_RECV_CTCP, {"alice", "u", "h", "#other", "ACTION waves"});
  dispatch(IRC_RECV_PRIVMSG, {"carol", "u", "h", "me", "psst"});
  dispatch(IRC_RECV_PRIVMSG, {"alice", "u", "h", "#c1", "still here"});
  dispatch(IRC_RECV_NOTICE, {"alice", "u", "h", "me", "to status"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (told.size() < 2 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

  ASSERT_EQ(told.size(), 2u);
  EXPECT_GE(told[1] - told[0], kRefusalReportInterval);
  EXPECT_LT(told[1] - told[0], kRefusalReportInterval + std::chrono::milliseconds(500));
  // What names the channel without opening it goes to nobody's window, as for a closed one.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                "client .status  \"Too many windows (at most 1,000): 1 join or "
                                "message not shown\"",
                                "names #full srv (server) \"@me alice\"",
                                "join #full bob!u@h",
                                "message #c1 alice!u@h \"still here\"",
                                "notice .status alice!u@h \"to status\"",
                                "client .status  \"Too many windows (at most 1,000): 3 joins and "
                                "messages not shown\"",
                            }));
  EXPECT_EQ(model.find(u"#full"), nullptr);
  EXPECT_EQ(model.find(u"carol"), nullptr);
  EXPECT_EQ(model.joined_channels().size(), static_cast<std::size_t>(kMostConversations - 1));

  model.close(u"#c1");
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#full"});
  ASSERT_NE(model.find(u"#full"), nullptr);
  EXPECT_EQ(model.joined_channels().back().name, QStringLiteral("#full"));
  EXPECT_EQ(told.size(), 2u);
}

}  // namespace

// The session model through its subscribers: a recording subscriber stands in for the screens
// and the logs, so each event of a scripted session is seen with its fields, and the model's
// state (members with every prefix, conversations, the channels to rejoin) afterwards. Without
// a QApplication the model's signals are direct calls.
#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "client/client_state.h"
#include "client/dispatch.h"
#include "client/session_model.h"
#include "irc/irc.h"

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
    case EventKind::JoinFailed: return "join-failed";
    case EventKind::ClientNotice: return "client";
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

class ModelTest : public testing::Test {
 protected:
  void SetUp() override {
    client_state_reset();
    session_model().reset();
    irc_t& session = client_state().session;
    std::strcpy(session.nick, "me");
    std::strcpy(session.chantypes, "#");
    session.channellen = 200;
    session.nicklen = 16;
    std::strcpy(session.prefix_modes, "ov");
    std::strcpy(session.prefix_symbols, "@+");
    session_model().set_own_nick(u"me");
  }
  void TearDown() override {
    session_model().reset();
    client_state_reset();
  }

  // One message as the engine hands it over: kind and parameters.
  void dispatch(int kind, std::vector<std::string> narrow) {
    std::vector<char*> params;
    for (std::string& p : narrow) params.push_back(p.data());
    params.resize(kMostParams, nullptr);
    const int count = static_cast<int>(narrow.size());
    char16_t wide_text[kWideLineSize];
    QStringView wide[kMostParams];
    convert_params(params.data(), count, wide_text, wide);
    IncomingMessage message{kind, count, params.data(), wide};
    run_messages(&message, 1);
  }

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
  dispatch(IRC_RECV_OTHER, {"srv", "me #owners :Cannot join channel (+k)"});
  dispatch(IRC_RECV_JOIN, {"me", "u", "h", "#open"});
  dispatch(IRC_RECV_OTHER, {"srv", "me #open :End of /NAMES list."});
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                "connected  ",
                                "join-failed #owners srv (server) \"Cannot join channel (+k)\"",
                                "join #open me!u@h own",
                                "server .status srv (server)"}));
}

}  // namespace

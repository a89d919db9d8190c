// The InspIRCd the client tests meet: it advertises six member ranks, an operator can give each
// of them with SAMODE, NAMES shows them (the highest only, every one with multi-prefix, and with
// the user and host under userhost-in-names), and it takes many users from one address and a
// burst of lines without throttling or dropping anyone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "inspircd_server.h"
#include "raw_user.h"

namespace tarnwick::test {
namespace {

bool has(const std::string &line, const std::string &text) { return line.find(text) != std::string::npos; }

// The value of one token of an ISUPPORT (005) line: "PREFIX" in "... PREFIX=(ov)@+ ..." gives "(ov)@+".
std::string isupport_value(const std::string &line, const std::string &name) {
  std::istringstream words(line);
  for (std::string word; words >> word;)
    if (word.starts_with(name + "=")) return word.substr(name.size() + 1);
  return {};
}

// The entries of a NAMES reply (353) line, sorted: the server lists members in no set order.
std::vector<std::string> names_of(const std::string &reply) {
  const std::size_t trailing = reply.find(" :", 1);
  std::istringstream words(trailing == std::string::npos ? std::string() : reply.substr(trailing + 2));
  std::vector<std::string> entries;
  for (std::string word; words >> word;) entries.push_back(word);
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> sorted(std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Users who begin registering together: InspIRCd welcomes them all on the same tick.
std::vector<std::unique_ptr<RawIrcUser>> register_users(const InspircdServer &server,
                                                        const std::vector<std::string> &nicks) {
  std::vector<std::unique_ptr<RawIrcUser>> users;
  for (const std::string &nick : nicks) {
    users.push_back(std::make_unique<RawIrcUser>());
    EXPECT_TRUE(users.back()->begin_as(server.port(), nick)) << nick;
  }
  for (std::size_t i = 0; i < users.size(); ++i)
    EXPECT_TRUE(users[i]->wait_for(" 001 " + nicks[i] + " ")) << nicks[i] << ":\n" << users[i]->dump() << server.log();
  return users;
}

TEST(InspircdServer, GivesSixRanksThatNamesListsAsEachViewerAsked) {
  InspircdServer server;
  auto users = register_users(server, {"alice", "bobby", "carol"});
  RawIrcUser &alice = *users[0];
  RawIrcUser &bobby = *users[1];
  RawIrcUser &carol = *users[2];

  const auto advertised = alice.wait_for_line([](const std::string &line) {
    return has(line, " 005 alice ") && has(line, " PREFIX=");
  });
  ASSERT_TRUE(advertised) << alice.dump();
  EXPECT_EQ(isupport_value(*advertised, "PREFIX"), "(Yqaohv)!~&@%+");
  EXPECT_EQ(isupport_value(*advertised, "PREFIX"), InspircdServer::kPrefix);

  alice.send_line(std::string("OPER ") + InspircdServer::kOperName + " " + InspircdServer::kOperPassword);
  ASSERT_TRUE(alice.wait_for(" 381 alice ")) << alice.dump() << server.log();
  for (RawIrcUser *user : {&alice, &bobby, &carol}) {
    user->send_line("JOIN #c");
    ASSERT_TRUE(user->wait_for(" 366 ")) << user->dump();
  }
  // alice made the channel and holds @ already; SAMODE gives her !, bobby ~ & +, carol @ %.
  alice.send_line("SAMODE #c +Yqaohv alice bobby bobby carol carol bobby");
  ASSERT_TRUE(carol.wait_for(" MODE #c +Yqaohv alice bobby bobby carol carol ")) << carol.dump() << server.log();

  struct Viewer {
    RawIrcUser *user;
    const char *nick;
    const char *caps;  // what the viewer asks for before NAMES; empty for nothing
    std::vector<std::string> names;
  };
  const Viewer viewers[] = {
      {&alice, "alice", "", {"!alice", "~bobby", "@carol"}},
      {&bobby, "bobby", "multi-prefix", {"!@alice", "~&+bobby", "@%carol"}},
      {&carol,
       "carol",
       "multi-prefix userhost-in-names",
       {"!@alice!alice@127.0.0.1", "~&+bobby!bobby@127.0.0.1", "@%carol!carol@127.0.0.1"}},
  };
  for (const Viewer &viewer : viewers) {
    SCOPED_TRACE(viewer.nick);
    const std::size_t mark = viewer.user->seen();
    const std::string caps = viewer.caps;
    if (!caps.empty()) {
      viewer.user->send_line("CAP REQ :" + caps);
      ASSERT_TRUE(viewer.user->wait_for_line(
          [&](const std::string &line) { return has(line, " CAP " + std::string(viewer.nick) + " ACK :" + caps); },
          std::chrono::seconds(5), mark))
          << viewer.user->dump();
    }
    viewer.user->send_line("NAMES #c");
    const auto reply = viewer.user->wait_for_line(
        [&](const std::string &line) { return has(line, " 353 " + std::string(viewer.nick) + " = #c :"); },
        std::chrono::seconds(5), mark);
    ASSERT_TRUE(reply) << viewer.user->dump();
    EXPECT_EQ(names_of(*reply), sorted(viewer.names)) << *reply;
  }
}

TEST(InspircdServer, TakesManyUsersFromOneAddressAndABurstOfLines) {
  InspircdServer server;
  std::vector<std::string> nicks;
  for (int i = 0; i < 12; ++i) nicks.push_back("user" + std::to_string(i));
  auto users = register_users(server, nicks);
  RawIrcUser &talker = *users.front();

  // A few thousand commands at once, far past the penalty a default class allows and past its
  // receive queue: every one is answered, at once rather than a piece each second of the
  // server's, and the talker stays connected.
  constexpr int kLines = 3000;
  std::string burst;
  for (int i = 0; i < kLines; ++i) burst += "PING :burst" + std::to_string(i) + (i + 1 < kLines ? "\r\n" : "");
  ASSERT_TRUE(talker.send_line(burst));
  EXPECT_TRUE(talker.wait_for("PONG " + std::string(InspircdServer::kServerName) + " :burst" +
                                  std::to_string(kLines - 1),
                              std::chrono::milliseconds(1500)))
      << server.log();
  EXPECT_FALSE(talker.wait_for("ERROR", std::chrono::milliseconds(0))) << talker.dump();
  for (std::size_t i = 0; i < users.size(); ++i)
    EXPECT_FALSE(users[i]->wait_for("ERROR", std::chrono::milliseconds(0))) << nicks[i];
}

}  // namespace
}  // namespace tarnwick::test

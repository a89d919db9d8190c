// Tab completion and the input line's history, as rules without a window: a scripted session goes
// through the dispatch into the session model (who is in the channel, who spoke, the server's
// case mapping), and the completion and the history are asked what the input line should show.
#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "../client/model_script.h"
#include "ui/completion.h"
#include "ui/input_history.h"

namespace {

std::vector<std::string> texts(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

class CompletionTest : public ModelScript {
 protected:
  void SetUp() override {
    ModelScript::SetUp();
    std::strcpy(client_state().session.chantypes, "#&");
    for (const char* channel : {"#c", "#alpha", "&local", "#another"})
      dispatch(IRC_RECV_JOIN, {"me", "u", "h", channel});
    dispatch(IRC_RECV_NAMES, {"srv", "#c", "@me +bob bobby Bobo carol mia {ann} ^caret"});
  }

  void says(const char* nick, const char* where = "#c") {
    dispatch(IRC_RECV_PRIVMSG, {nick, "u", "h", where, "hello"});
  }
  std::vector<std::string> nicks(const char* prefix, const char* where = "#c") {
    return texts(nick_completions(session_model(), QString::fromUtf8(where), QString::fromUtf8(prefix)));
  }
};

// Who spoke last comes first; the rest follow as the nick list shows them (ranks, then names).
TEST_F(CompletionTest, NicksComeLatestSpeakerFirstThenInTheNickListsOrder) {
  struct Case {
    const char* description;
    std::vector<std::string> speakers;  // in the order they spoke in #c
    const char* prefix;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nobody spoke", {}, "bo", {"bob", "bobby", "Bobo"}},
      {"bobby spoke last", {"bob", "bobby"}, "bo", {"bobby", "bob", "Bobo"}},
      {"bob spoke last", {"bobby", "bob"}, "bo", {"bob", "bobby", "Bobo"}},
      {"speakers not matching change nothing", {"carol", "Bobo", "carol"}, "bo", {"Bobo", "bob", "bobby"}},
      {"letters of either case", {}, "BOB", {"bob", "bobby", "Bobo"}},
      {"the own nick is never offered", {}, "m", {"mia"}},
      {"a lone match", {}, "car", {"carol"}},
      {"no match", {}, "zed", {}},
      {"rfc1459: [ is the capital of {", {}, "[a", {"{ann}"}},
      {"rfc1459: ~ is the capital of ^", {}, "~C", {"^caret"}},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const std::string& speaker : c.speakers) says(speaker.c_str());
    EXPECT_EQ(nicks(c.prefix), c.expected) << c.description;
  }
}

TEST_F(CompletionTest, PrefixesAreFoldedAsTheServersCaseMappingSays) {
  struct Case {
    int casemapping;  // IRC_CASEMAPPING_*
    const char* prefix;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {IRC_CASEMAPPING_RFC1459, "[A", {"{ann}"}},        {IRC_CASEMAPPING_RFC1459, "~", {"^caret"}},
      {IRC_CASEMAPPING_STRICT_RFC1459, "[A", {"{ann}"}}, {IRC_CASEMAPPING_STRICT_RFC1459, "~", {}},
      {IRC_CASEMAPPING_ASCII, "[A", {}},                 {IRC_CASEMAPPING_ASCII, "~", {}},
      {IRC_CASEMAPPING_ASCII, "{A", {"{ann}"}},          {IRC_CASEMAPPING_RFC7613, "[A", {}},
  };
  for (const Case& c : cases) {
    client_state().session.casemapping = c.casemapping;
    says("carol");  // a batch takes the engine's naming rules in
    EXPECT_EQ(nicks(c.prefix), c.expected) << c.casemapping << " " << c.prefix;
  }
}

// The record of who spoke follows the members: a new nick keeps it, leaving ends it.
TEST_F(CompletionTest, TheRecordOfWhoSpokeFollowsRenamesAndLeaves) {
  says("bobby");
  says("bob");
  dispatch(IRC_RECV_NICK, {"bobby", "u", "h", "bobcat"});
  says("Bobo");
  EXPECT_EQ(nicks("bo"), (std::vector<std::string>{"Bobo", "bob", "bobcat"}));
  dispatch(IRC_RECV_PART, {"Bobo", "u", "h", "#c"});
  dispatch(IRC_RECV_JOIN, {"Bobo", "u", "h", "#c"});
  EXPECT_EQ(nicks("bo"), (std::vector<std::string>{"bob", "bobcat", "Bobo"}));
  // What bob said in #c does not count in #alpha, nor does a line from outside the channel.
  dispatch(IRC_RECV_JOIN, {"bob", "u", "h", "#alpha"});
  dispatch(IRC_RECV_JOIN, {"bobby", "u", "h", "#alpha"});
  says("stranger", "#alpha");
  says("bobby", "#alpha");
  EXPECT_EQ(nicks("bo", "#alpha"), (std::vector<std::string>{"bobby", "bob"}));
  EXPECT_EQ(session_model().find(u"#alpha")->last_spoke.size(), 1);
  // A private tab offers its partner.
  says("carol", "me");
  EXPECT_EQ(nicks("CA", "carol"), (std::vector<std::string>{"carol"}));
  EXPECT_EQ(nicks("b", "carol"), (std::vector<std::string>{}));
}

// Each row: the line and caret, the keys (+ for Tab, - for Shift+Tab), and the line after each,
// "|" standing for the caret; "=" for a key that completes nothing.
TEST_F(CompletionTest, TabCompletesTheWordBeforeTheCaretAndCycles) {
  says("bob");
  says("bobby");
  struct Case {
    const char* line;  // with "|" at the caret
    const char* keys;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"bo|", "++++", {"bobby: |", "bob: |", "Bobo: |", "bobby: |"}},
      {"bo|", "-", {"Bobo: |"}},
      {"bo|", "+-", {"bobby: |", "Bobo: |"}},
      {"hi bo|", "++", {"hi bobby |", "hi bob |"}},
      {"hi bo| there", "+", {"hi bobby| there"}},
      {"bo| there", "+", {"bobby:| there"}},
      {"|bo", "+", {"="}},
      {"hi |", "+", {"="}},
      {"zed|", "+", {"="}},
      {"/jo|", "+", {"/join |"}},
      {"/Q|", "+++", {"/query |", "/quit |", "/quote |"}},
      {"x /jo|", "+", {"="}},
      {"#a|", "++", {"#alpha |", "#another |"}},
      {"join #AL|", "+", {"join #alpha |"}},
      {"&l|", "+", {"&local |"}},
      {"#zzz|", "+", {"="}},
  };
  for (const Case& c : cases) {
    Completer completer = make_input_completer([] { return QStringLiteral("#c"); });
    QString line = QString::fromUtf8(c.line);
    int caret = static_cast<int>(line.indexOf(u'|'));
    line.remove(caret, 1);
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      const auto edit = completer.complete(line, caret, c.keys[i] == '-' ? -1 : 1);
      std::string shown = "=";
      if (edit) {
        line = edit->text;
        caret = edit->caret;
        shown = QString(line).insert(caret, u'|').toStdString();
      }
      EXPECT_EQ(shown, c.after[i]) << c.line << " key " << i;
    }
  }
}

// A line the user changed after a completion is completed anew, not cycled.
TEST_F(CompletionTest, AnEditedLineStartsANewCompletion) {
  Completer completer = make_input_completer([] { return QStringLiteral("#c"); });
  auto edit = completer.complete(QStringLiteral("bo"), 2, 1);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text, QStringLiteral("bob: "));
  edit = completer.complete(QStringLiteral("bob: ca"), 7, 1);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text, QStringLiteral("bob: carol "));
  edit = completer.complete(edit->text, edit->caret, 1);
  EXPECT_EQ(edit->text, QStringLiteral("bob: carol ")) << "one candidate cycles to itself";
}

// Each step: Up (-1) or Down (1) with the line showing shown, and what the line shows then
// ("=" for a key that changes nothing).
TEST_F(CompletionTest, HistoryWalksBackAndForthToTheDraft) {
  struct Step {
    int key;
    const char* shown;
    const char* expected;
  };
  struct Case {
    const char* description;
    std::vector<std::string> sent_in_c;
    const char* tab;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"up twice, down twice to the draft",
       {"first", "second"},
       "#c",
       {{-1, "draft", "second"}, {-1, "second", "first"}, {-1, "first", "="},
        {1, "first", "second"}, {1, "second", "draft"}, {1, "draft", "="}}},
      {"down without a walk", {"first"}, "#c", {{1, "draft", "="}}},
      {"another tab has its own", {"first"}, "#alpha", {{-1, "", "="}}},
      {"names in either case are one tab", {"first"}, "#C", {{-1, "", "first"}}},
      {"an edited line starts the walk again with the edit as the draft",
       {"first", "second"},
       "#c",
       {{-1, "", "second"}, {-1, "second!", "second"}, {1, "second", "second!"}}},
  };
  for (const Case& c : cases) {
    InputHistory history;
    for (const std::string& line : c.sent_in_c) history.note_sent(u"#c", QString::fromStdString(line));
    for (const Step& step : c.steps) {
      const auto shown = history.step(QString::fromUtf8(c.tab), QString::fromUtf8(step.shown), step.key);
      EXPECT_EQ(shown ? shown->toStdString() : std::string("="), step.expected)
          << c.description << ": " << step.key << " on " << step.shown;
    }
  }
}

TEST_F(CompletionTest, HistoryKeepsTheLastLinesAndForgetsAClosedTab) {
  InputHistory& history = input_history();
  for (int i = 0; i < kInputHistoryLines + 5; ++i) history.note_sent(u"#alpha", QString::number(i));
  ASSERT_NE(history.lines(u"#alpha"), nullptr);
  EXPECT_EQ(history.lines(u"#alpha")->size(), static_cast<std::size_t>(kInputHistoryLines));
  EXPECT_EQ(history.lines(u"#alpha")->front(), QStringLiteral("5"));
  EXPECT_EQ(history.step(u"#alpha", QString(), -1), QString::number(kInputHistoryLines + 4));

  history.note_sent(u"carol", QStringLiteral("psst"));
  says("carol", "me");
  dispatch(IRC_RECV_NICK, {"carol", "u", "h", "caroline"});
  EXPECT_EQ(history.lines(u"carol"), nullptr);
  ASSERT_NE(history.lines(u"caroline"), nullptr) << "the history follows a renamed private tab";
  session_model().close(u"#alpha");
  EXPECT_EQ(history.lines(u"#alpha"), nullptr);
  EXPECT_EQ(history.step(u"#alpha", QString(), -1), std::nullopt);
}

}  // namespace

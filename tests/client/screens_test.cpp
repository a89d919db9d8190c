// The dispatch rules through the session layer's own interface to the screens: a recording
// ClientScreens stands in for the chat windows, so what each message asks of the screens is seen
// without a widget. Without a QApplication the window-thread hand-over is a direct call.
#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "client/client_state.h"
#include "client/dispatch.h"
#include "client/screens.h"
#include "irc/irc.h"

namespace {

std::string text_of(QStringView view) { return view.toString().toStdString(); }

std::string describe(const char* call, std::initializer_list<std::string> args,
                     const ColourRecord* colour, int brk) {
  std::string line = std::string(call) + "(";
  for (const std::string& arg : args) line += arg + ", ";
  // The exact colours are the dispatch tests' business; here only whether one is given.
  line += colour != nullptr ? "coloured" : "default";
  line += brk == BREAK_STAMPED ? ", stamped)" : brk == BREAK_PLAIN ? ", plain)" : ", none)";
  return line;
}

// Records every call; the chat calls report success.
class RecordingScreens final : public ClientScreens {
 public:
  std::vector<std::string> calls;

  void create_controls(QWidget*) override { calls.push_back("create_controls"); }
  void destroy_controls() override { calls.push_back("destroy_controls"); }
  TabControl* tabs() override { return nullptr; }
  void show_connection_bar(ConnectionBar bar) override {
    calls.push_back("show_connection_bar(" + std::to_string(static_cast<int>(bar)) + ")");
  }
  QObject* cancel_key() override { return nullptr; }
  int open_chat(QWidget*, TabControl*, QStringView name, int kind) override {
    calls.push_back("open_chat(" + text_of(name) + ", " + std::to_string(kind) + ")");
    return 0;
  }
  int append_to(TabControl*, QStringView tab, QStringView text, const ColourRecord* colour,
                int brk) override {
    calls.push_back(describe("append_to", {text_of(tab), text_of(text)}, colour, brk));
    return 0;
  }
  int append_current(TabControl*, QStringView text, const ColourRecord* colour, int brk) override {
    calls.push_back(describe("append_current", {text_of(text)}, colour, brk));
    return 0;
  }
  void append_all(TabControl*, QStringView text, const ColourRecord* colour, int brk) override {
    calls.push_back(describe("append_all", {text_of(text)}, colour, brk));
  }
  void append_all_reset(TabControl*, QStringView text, const ColourRecord* colour,
                        int brk) override {
    calls.push_back(describe("append_all_reset", {text_of(text)}, colour, brk));
  }
  void nick_renamed(TabControl*, QStringView old_nick, QStringView new_nick, QStringView text,
                    const ColourRecord* colour, int brk) override {
    calls.push_back(describe("nick_renamed", {text_of(old_nick), text_of(new_nick), text_of(text)},
                             colour, brk));
  }
  void nick_left(TabControl*, QStringView nick, QStringView text, const ColourRecord* colour,
                 int brk) override {
    calls.push_back(describe("nick_left", {text_of(nick), text_of(text)}, colour, brk));
  }
  int edit_nick_list(TabControl*, QStringView channel, std::optional<QStringView> nick,
                     int mode) override {
    const std::string who = nick ? text_of(*nick) : std::string("(all)");
    calls.push_back("edit_nick_list(" + text_of(channel) + ", " + who + ", " +
                    (mode == NICK_ADD ? "add" : "remove") + ")");
    return 0;
  }
  void merge_names(TabControl*, QStringView channel, char* const* names, int count) override {
    std::string line = "merge_names(" + text_of(channel);
    for (int i = 0; i < count; ++i) line += std::string(", ") + names[i];
    calls.push_back(line + ")");
  }
  void tell_error(const QString& text) override {
    calls.push_back("tell_error(" + text.toStdString() + ")");
  }
  bool ask(const QString& question, const QString&, QuestionDefault) override {
    calls.push_back("ask(" + question.toStdString() + ")");
    return false;
  }
  void dismiss_messages() override { calls.push_back("dismiss_messages"); }
  void queue_for_window(std::function<void()>) override { calls.push_back("queue_for_window"); }
  void ask_for_attention(QWidget*, int) override { calls.push_back("ask_for_attention"); }
  void show_bubble_unless_active(QWidget*, const NotificationBubble&) override {
    calls.push_back("show_bubble_unless_active");
  }
};

struct SeamCase {
  const char* description;
  int kind;
  std::vector<std::string> params;  // P as the engine hands them over
  std::vector<std::string> calls;   // what the screens are asked, in order
};

const SeamCase kCases[] = {
    {"NickChangeRenamesInEveryChannel", IRC_RECV_NICK, {"old", "u", "h", "new"},
     {"nick_renamed(old, new, nickchange old -> new, coloured, stamped)"}},
    {"QuitLeavesEveryChannel", IRC_RECV_QUIT, {"a", "u", "h", "bye"},
     {"nick_left(a, a quit (bye), coloured, stamped)"}},
    {"NickInUseGoesToTheSelectedTab", IRC_RECV_NICK_IN_USE, {"srv", "me", "wanted", "in use"},
     {"append_current(nick already in use, coloured, stamped)"}},
    {"OthersJoinShowsAndAddsToTheNickList", IRC_RECV_JOIN, {"a", "u", "h", "#c"},
     {"append_to(#c, a joined, coloured, stamped)", "edit_nick_list(#c, a, add)"}},
    {"OthersPartShowsAndRemovesFromTheNickList", IRC_RECV_PART, {"a", "u", "h", "#c", "later"},
     {"append_to(#c, a parted (later), coloured, stamped)", "edit_nick_list(#c, a, remove)"}},
    {"OwnPartEmptiesTheNickListFirst", IRC_RECV_PART, {"me", "u", "h", "#c"},
     {"edit_nick_list(#c, (all), remove)", "append_to(#c, me parted, coloured, stamped)",
      "edit_nick_list(#c, me, remove)"}},
    {"TopicIsGoesToItsChannelUnstamped", IRC_RECV_TOPIC_IS, {"srv", "me", "#c", "hello"},
     {"append_to(#c, Topic is 'hello', coloured, plain)"}},
    {"TooFewParametersAskNothing", IRC_RECV_KICK, {"a", "u", "h", "#c"}, {}},
};

void PrintTo(const SeamCase& c, std::ostream* out) { *out << c.description; }

class Seam : public testing::TestWithParam<SeamCase> {
 protected:
  void SetUp() override {
    client_state_reset();
    std::strcpy(client_state().session.nick, "me");
    client_screens_set(screens);
  }
  void TearDown() override { client_state_reset(); }

  void dispatch(const SeamCase& c) {
    std::vector<std::string> narrow = c.params;
    std::vector<char*> params;
    for (std::string& p : narrow) params.push_back(p.data());
    params.resize(kMostParams, nullptr);
    const int count = static_cast<int>(c.params.size());
    char16_t text[kWideLineSize];
    QStringView wide[kMostParams];
    convert_params(params.data(), count, text, wide);
    IncomingMessage message{c.kind, count, params.data(), wide};
    run_messages(nullptr, &message, 1);
  }

  RecordingScreens screens;
};

TEST_P(Seam, AsksTheScreensForExactlyThis) {
  dispatch(GetParam());
  EXPECT_EQ(screens.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Dispatch, Seam, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SeamCase>& info) {
                           return std::string(info.param.description);
                         });

}  // namespace

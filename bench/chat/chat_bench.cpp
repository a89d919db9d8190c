// The chat layer's hot paths: stamped lines (plain and formatted) appended through
// chat_view_append to a visible view that trims, and a 10,000-member NAMES taken in by the
// session model and shown by its nick list, into an empty list and again into the full one;
// channel messages and floods of joins and parts through the model to the view, which folds a run
// of joins and parts into one line (its cost per event must not grow with the run); and Tab
// completion of a nick in the big channel.
// Run: build-dir/bench/chat/chat_bench
#include "client/client_state.h"
#include "client/session_model.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/client_widgets.h"
#include "ui/completion.h"
#include "ui/layout.h"
#include "ui/nick_list.h"
#include "ui/message_view.h"
#include "ui/nick_colour.h"
#include "ui/session_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "chat_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own statics may be gone by the time a static QApplication would be.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A client window with a status tab and one channel tab, on screen at 480 x 640.
struct Client {
  QApplication& app = application();
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  TabControl* tabs = new TabControl(window.get());

  explicit Client(int selected = 1) {
    ClientState& state = client_state();
    state.dpi_x = state.dpi_y = 96;
    client_layout_update(480, 640);
    irc_init(&state.session, "localhost", "6667", "", "user", "Real Name", "me", "", "", 0);
    state.settings.code_page = 65001;
    window->resize(480, 640);
    client_widgets().tab_control = tabs;
    session_model().reset();
    session_view_attach(window.get(), session_model(), [this](const QString& name, int kind) {
      chat_window_create(window.get(), tabs, name, kind);
    });
    session_model().open(u".status", ConversationKind::Status);
    ChatEvent join;
    join.kind = EventKind::Join;
    join.conversation = u"#bench";
    join.source.nick = u"me";
    join.flags = EVENT_OWN;
    session_model().set_own_nick(u"me");
    session_model().apply(join);
    chat_window_select(tabs, selected);
    window->show();
    QApplication::processEvents();
  }
  ~Client() {
    session_model().reset();
    while (tabs->itemCount() > 0) chat_window_close(tabs, tabs->itemCount() - 1);
    window.reset();
    irc_destroy(&client_state().session);
  }
};

// Stamped lines through chat_view_append; the event loop paints every paint_every lines, as a
// busy channel leaves about one frame per thousand lines at these rates.
// With nicks, each line's sender is drawn in its colour as the screens draw a message's.
void append_lines(benchmark::State& state, const std::vector<QString>& lines, bool nicks = false) {
  Client client;
  const int paint_every = static_cast<int>(state.range(0));
  const ColourRecord colour{0, 0x000080};
  std::vector<NickRun> runs;
  for (const QString& line : lines) runs.push_back(nick_run(QStringView(line).left(line.indexOf(u':')), false));
  std::int64_t appended = 0;
  for (auto _ : state) {
    const std::size_t at = static_cast<std::size_t>(appended) % lines.size();
    chat_view_append(client.tabs, 1, lines[at], &colour, BREAK_STAMPED, nicks ? &runs[at] : nullptr);
    if (++appended % paint_every == 0) QApplication::processEvents();
  }
  state.SetItemsProcessed(appended);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(appended),
                                                 benchmark::Counter::kIsRate);
}

// Plain 80-character lines, nearly every line of a channel.
std::vector<QString> plain_lines() {
  std::vector<QString> lines;
  for (int i = 0; i < 64; ++i)
    lines.push_back(QString("nick%1: ").arg(i).leftJustified(80, QChar(u'a' + i % 26)));
  return lines;
}

void BM_AppendStampedLinesWithTrimming(benchmark::State& state) { append_lines(state, plain_lines()); }
BENCHMARK(BM_AppendStampedLinesWithTrimming)->Arg(1000)->Arg(100);

// The same lines with their senders' nicks in colour: one insertion more per line.
void BM_AppendStampedLinesWithNicks(benchmark::State& state) {
  append_lines(state, plain_lines(), true);
}
BENCHMARK(BM_AppendStampedLinesWithNicks)->Arg(1000)->Arg(100);

// 80-character lines as a bot formats them: bold, a colour on a background, a colour, reset.
void BM_AppendFormattedLinesWithTrimming(benchmark::State& state) {
  std::vector<QString> lines;
  for (int i = 0; i < 64; ++i)
    lines.push_back(QString("nick%1: \x02build\x02 \x03" "03,01 ok \x03 \x03" "04%2\x0F tail ")
                        .arg(i)
                        .arg(i * 7)
                        .leftJustified(90, QChar(u'a' + i % 26)));
  append_lines(state, lines);
}
BENCHMARK(BM_AppendFormattedLinesWithTrimming)->Arg(1000)->Arg(100);

// 200 reply lines of 50 names, one in seven an operator.
QStringList names_reply(int members) {
  QStringList lines((members + 49) / 50);
  for (int i = 0; i < members; ++i)
    lines[i / 50] += QString(i % 7 == 0 ? "@member%1 " : "member%1 ").arg(i);
  return lines;
}

void merge_all(const QStringList& lines) {
  for (const QString& line : lines) {
    ChatEvent names;
    names.kind = EventKind::Names;
    names.conversation = u"#bench";
    names.text = line;
    session_model().apply(names);
  }
}

// Argument 1: the channel's tab is selected, its nick list on screen; 0: the status tab is.
void BM_MergeNamesIntoEmptyList(benchmark::State& state) {
  Client client(static_cast<int>(state.range(0)));
  const auto lines = names_reply(10000);
  for (auto _ : state) {
    state.PauseTiming();
    session_model().find(u"#bench")->members.clear();
    nick_list_clear(client.tabs, u"#bench");
    state.ResumeTiming();
    merge_all(lines);
  }
}
BENCHMARK(BM_MergeNamesIntoEmptyList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MergeNamesIntoFullList(benchmark::State& state) {
  Client client(static_cast<int>(state.range(0)));
  const auto lines = names_reply(10000);
  merge_all(lines);
  for (auto _ : state) merge_all(lines);
}
BENCHMARK(BM_MergeNamesIntoFullList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// An event of a user of #bench applied to the model, which shows it in the channel's view.
void apply_in_channel(EventKind kind, const QString& nick, QStringView text = {}) {
  ChatEvent event;
  event.kind = kind;
  event.conversation = u"#bench";
  event.conversation_kind = ConversationKind::Channel;
  event.source.nick = nick;
  event.text = text;
  session_model().apply(event);
}

std::vector<QString> numbered(const char* stem, int count) {
  std::vector<QString> nicks;
  for (int i = 0; i < count; ++i) nicks.push_back(QString("%1%2").arg(stem).arg(i));
  return nicks;
}

// A busy channel: 80-character messages from 64 members, painted every 1000 lines.
void BM_ChannelMessagesThroughTheModel(benchmark::State& state) {
  Client client;
  const std::vector<QString> nicks = numbered("nick", 64);
  const QString text = QString(72, QChar(u'a'));
  std::int64_t shown = 0;
  for (auto _ : state) {
    apply_in_channel(EventKind::Message, nicks[shown % nicks.size()], text);
    if (++shown % 1000 == 0) QApplication::processEvents();
  }
  state.SetItemsProcessed(shown);
}
BENCHMARK(BM_ChannelMessagesThroughTheModel);

// Argument: joins in the run; each iteration is that many joins, then as many parts, then one
// message that ends the run. The time per event (items) is the same for a short run and a long
// one when folding costs the same per line however long the run is.
void BM_JoinAndPartFlood(benchmark::State& state) {
  Client client;
  const std::vector<QString> nicks = numbered("joiner", static_cast<int>(state.range(0)));
  std::int64_t events = 0;
  for (auto _ : state) {
    for (const QString& nick : nicks) apply_in_channel(EventKind::Join, nick);
    QApplication::processEvents();
    for (const QString& nick : nicks) apply_in_channel(EventKind::Part, nick);
    apply_in_channel(EventKind::Message, nicks.front(), u"end of the run");
    QApplication::processEvents();
    events += 2 * static_cast<std::int64_t>(nicks.size()) + 1;
  }
  state.SetItemsProcessed(events);
}
BENCHMARK(BM_JoinAndPartFlood)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// One Tab in the 10,000-member channel where 1,000 members have spoken, each a completion begun
// anew: the members filtered by the word, the speakers first, the rest in the nick list's order.
// Argument: the length of the word typed from "member12345": 1 matches every member, 7
// ("member1") 1,111 of them, 9 eleven.
void BM_CompleteNickInLargeChannel(benchmark::State& state) {
  Client client(1);
  merge_all(names_reply(10000));
  for (int i = 0; i < 1000; ++i) {
    apply_in_channel(EventKind::Message, QStringLiteral("member%1").arg(i * 7), u"hello");
  }
  const QString word = QStringLiteral("member12345").left(state.range(0));
  Completer completer = make_input_completer([] { return QStringLiteral("#bench"); });
  for (auto _ : state) {
    const auto edit = completer.complete(word, static_cast<int>(word.size()), 1);
    if (!edit) state.SkipWithError("nothing completed");
    benchmark::DoNotOptimize(edit);
  }
}
BENCHMARK(BM_CompleteNickInLargeChannel)->Arg(1)->Arg(7)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

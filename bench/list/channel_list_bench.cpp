// The channel list's hot paths for a big network's 50,000 channels: one 322 reply classified,
// converted and taken by the listing (what every line of the flood costs the window thread); the
// whole list taken into the window's rows in batches while a view shows them sorted by users;
// the filter narrowing all of them at a keystroke; and a sort by channel name.
// Run: build-dir/bench/list/channel_list_bench
#include "base/codepage.h"
#include "client/channel_list.h"
#include "client/client_state.h"
#include "irc/parse.h"
#include "ui/channel_list_model.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kChannels = 50'000;
constexpr int kBatch = 640;  // about what arrives between two of the window's batches

QApplication& application() {
  static int argc = 1;
  static char name[] = "channel_list_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::string entry(int i) {
  return ":irc.example 322 me #channel-" + std::to_string(i) + " " + std::to_string(i % 997) +
         " :[+nt] the topic of channel " + std::to_string(i) + " with \x02" "bold\x02 words";
}

// The line as the receive thread hands it over, then taken.
bool take_line(std::string line) {
  char* params[kMostParams] = {};
  char16_t text[kWideLineSize];
  QStringView wide[kMostParams];
  int count = 0;
  char* ping = nullptr;
  const int kind = tarnwick::irc::classify_line(&client_state().session, line.data(), params, &count, &ping);
  convert_params(params, count, text, wide);
  return channel_listing().take(IncomingMessage{kind, count, params, wide, other_message_command(kind, params, count), {}, false, {}, 0});
}

void fill_listing() {
  channel_listing().ask();
  for (int i = 0; i < kChannels; ++i) take_line(entry(i));
}

void BM_TakeOneReply(benchmark::State& state) {
  application();
  client_state().reader_settings.code_page = CODE_PAGE_UTF8;
  const std::string line = entry(12345);
  channel_listing().ask();
  for (auto _ : state) {
    if (channel_listing().channels().size() >= kMostListedChannels) channel_listing().ask();
    benchmark::DoNotOptimize(take_line(line));
  }
  channel_listing().abandon();
}
BENCHMARK(BM_TakeOneReply);

// The whole list into a shown, sorted view, batch after batch as the window takes them.
void BM_ArrivalsIntoASortedView(benchmark::State& state) {
  application();
  client_state().reader_settings.code_page = CODE_PAGE_UTF8;
  fill_listing();
  for (auto _ : state) {
    ChannelListModel model(channel_listing());
    QTreeView view;
    view.resize(480, 640);
    view.setModel(&model);
    view.setSortingEnabled(true);
    view.sortByColumn(LIST_COLUMN_USERS, Qt::DescendingOrder);
    view.show();
    channel_listing().ask();
    model.clear();
    for (int i = 0; i < kChannels; i += kBatch) {
      state.PauseTiming();
      for (int j = i; j < std::min(i + kBatch, kChannels); ++j) take_line(entry(j));
      state.ResumeTiming();
      model.take_arrivals();
      QApplication::processEvents();
    }
    benchmark::DoNotOptimize(model.rowCount());
  }
  channel_listing().abandon();
}
BENCHMARK(BM_ArrivalsIntoASortedView)->Unit(benchmark::kMillisecond);

// Every channel listed and taken into the rows.
struct FullList {
  FullList() {
    application();
    client_state().reader_settings.code_page = CODE_PAGE_UTF8;
    fill_listing();
    model.take_arrivals();
  }
  ~FullList() { channel_listing().abandon(); }
  ChannelListModel model{channel_listing()};
};

void BM_FilterAKeystroke(benchmark::State& state) {
  FullList list;
  bool narrow = false;
  for (auto _ : state) {
    list.model.set_filter(narrow ? QStringLiteral("channel-4") : QStringLiteral("channel-"));
    narrow = !narrow;
    benchmark::DoNotOptimize(list.model.rowCount());
  }
}
BENCHMARK(BM_FilterAKeystroke)->Unit(benchmark::kMillisecond);

void BM_SortByChannel(benchmark::State& state) {
  FullList list;
  bool up = false;
  for (auto _ : state) {
    list.model.sort(LIST_COLUMN_CHANNEL, up ? Qt::AscendingOrder : Qt::DescendingOrder);
    up = !up;
  }
}
BENCHMARK(BM_SortByChannel)->Unit(benchmark::kMillisecond);

}  // namespace

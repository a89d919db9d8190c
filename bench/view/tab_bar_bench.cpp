// The tab bar alone with many tabs, shown and scrolled: opening tabs that each get a line (and so
// a highlight) at once, moving the selection across a bar full of highlighted tabs, and a change
// of padding. The time per tab or per change must stay flat as the tabs grow (Complexity: oN
// for the openings, o1 for the rest). Run: build-dir/bench/view/tab_bar_bench
#include "platform/tab_control.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "tab_bar_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// The receive thread hands the window thread up to 64 messages per turn of its event loop.
constexpr int kMessagesPerTurn = 64;

// A bar as wide as the handheld's screen, shown, with the first tab selected: every later tab
// opens out of view.
struct ShownBar {
  TabControl tabs;
  ShownBar() {
    tabs.resize(240, tabs.rowHeight());
    tabs.show();
    QApplication::processEvents();
  }
  void open(int count, bool highlight) {
    for (int i = 0; i < count; ++i) {
      const QString nick = QStringLiteral("stranger%1").arg(i);
      const int at = tabs.insertItem(tabs.itemCount(), nick, nullptr);
      if (highlight) tabs.setHighlighted(at, true);
      if (i % kMessagesPerTurn == kMessagesPerTurn - 1) QApplication::processEvents();
    }
    QApplication::processEvents();
  }
};

// N private messages from distinct nicks: a new tab each, highlighted by its first line.
void BM_TabBarOpenHighlightedTabs(benchmark::State& state) {
  application();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ShownBar bar;
    bar.open(count, true);
    benchmark::DoNotOptimize(bar.tabs.highlightedOutOfView());
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TabBarOpenHighlightedTabs)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Iterations(1)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// With N tabs open and every other one highlighted, the user selects tabs far apart: each
// selection scrolls the bar and moves tabs in and out of view.
void BM_TabBarSelectAcrossHighlightedTabs(benchmark::State& state) {
  application();
  const int count = static_cast<int>(state.range(0));
  ShownBar bar;
  bar.open(count, false);
  for (int i = 0; i < count; i += 2) bar.tabs.setHighlighted(i, true);
  QApplication::processEvents();
  int next = 0;
  for (auto _ : state) {
    next = (next + count / 3 + 1) % count;
    bar.tabs.setSelection(next);
    QApplication::processEvents();
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabBarSelectAcrossHighlightedTabs)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Complexity(benchmark::o1)
    ->Unit(benchmark::kMicrosecond);

// The layout's padding set again (a change of screen resolution) with N tabs open.
void BM_TabBarSetPadding(benchmark::State& state) {
  application();
  const int count = static_cast<int>(state.range(0));
  ShownBar bar;
  bar.open(count, true);
  int padding = 0;
  for (auto _ : state) {
    padding = 4 - padding;
    bar.tabs.setPadding(padding, 1);
    QApplication::processEvents();
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_TabBarSetPadding)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Message view appends on screen and in a background tab with trimming, the tab bar's work per
// line for a background tab, list box filling (one by one and in batches), and link scanning of
// hostile text. Run: build-dir/bench/view/view_bench
#include "platform/chat_view.h"
#include "platform/link_scan.h"
#include "platform/list_box.h"
#include "platform/tab_control.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "view_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

void insert_at_end(ChatView& view, const QString& text, Colour colour) {
  view.setSelection(65536, 65536);
  view.setSelectionColour(colour);
  view.replaceSelection(text);
}

// One stamped line as the chat layer appends it: trim when past 64512 characters, the break with
// its stamp, the text, then scroll to the end.
void append_stamped(ChatView& view, const QString& text) {
  if (view.textLength() > 0xFC00) {
    view.setSelection(0, 0x4000);
    view.replaceSelection(QString());
  }
  insert_at_end(view, QStringLiteral("\r\n[12:34:56] "), 0x000080);
  insert_at_end(view, text, 0x000080);
  view.scrollToBottom();
  view.scrollCaretIntoView();
}

// 64 lines of 80 characters from different nicks.
std::vector<QString> channel_lines() {
  std::vector<QString> lines;
  for (int i = 0; i < 64; ++i)
    lines.push_back(QString("nick%1: ").arg(i).leftJustified(80, QChar(u'a' + i % 26)));
  return lines;
}

// The view is on screen and is painted every paint_every lines, or with paint_every 0 once per
// 16 ms frame by the clock, as the event loop of a window busy with appends would.
void BM_AppendStampedLinesOnScreen(benchmark::State& state) {
  application();
  const int paint_every = static_cast<int>(state.range(0));
  using clock = std::chrono::steady_clock;
  auto next_frame = clock::now() + std::chrono::milliseconds(16);
  ChatView view;
  view.resize(480, 640);
  view.show();
  QApplication::processEvents();
  const std::vector<QString> lines = channel_lines();
  std::int64_t appended = 0;
  for (auto _ : state) {
    append_stamped(view, lines[appended % lines.size()]);
    ++appended;
    bool paint = paint_every > 0 ? appended % paint_every == 0 : clock::now() >= next_frame;
    if (paint) {
      view.viewport()->repaint();
      QApplication::processEvents();
      next_frame = clock::now() + std::chrono::milliseconds(16);
    }
  }
  state.SetItemsProcessed(appended);
}
BENCHMARK(BM_AppendStampedLinesOnScreen)->Arg(0)->Arg(1000)->Arg(100)->ArgName("paint_every");

// The view of a background tab: hidden inside a shown window, with a turn of the event loop
// every turn_every lines (1: one turn per line, as a client fed line by line has).
void BM_AppendStampedLinesHidden(benchmark::State& state) {
  application();
  const int turn_every = static_cast<int>(state.range(0));
  QWidget window;
  window.resize(480, 640);
  auto* view = new ChatView(&window);
  view->resize(480, 640);
  window.show();
  view->hide();
  QApplication::processEvents();
  const std::vector<QString> lines = channel_lines();
  std::int64_t appended = 0;
  for (auto _ : state) {
    append_stamped(*view, lines[appended % lines.size()]);
    if (++appended % turn_every == 0)
      QApplication::processEvents();
  }
  state.SetItemsProcessed(appended);
}
BENCHMARK(BM_AppendStampedLinesHidden)->Arg(1)->Arg(100)->ArgName("turn_every");

// What the tab bar does for each line routed to a background tab: the lookup of the tab by name,
// the highlight (already on after the first line), one turn of the event loop.
void BM_TabBarLineForBackgroundTab(benchmark::State& state) {
  application();
  TabControl tabs;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i)
    tabs.insertItem(i, QString("#chan&%1").arg(i), nullptr);
  tabs.resize(480, 40);
  tabs.show();
  QApplication::processEvents();
  // The first tab: the lookup goes backwards, so it compares every name.
  const QString wanted = QStringLiteral("#chan&0");
  for (auto _ : state) {
    int found = -1;
    for (int i = tabs.itemCount() - 1; i >= 0 && found < 0; --i)
      if (tabs.itemText(i).compare(wanted, Qt::CaseInsensitive) == 0)
        found = i;
    tabs.setHighlighted(found, true);
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabBarLineForBackgroundTab)->Arg(3)->Arg(100)->ArgName("tabs");

std::vector<QString> shuffled_names(int count) {
  std::vector<QString> names;
  for (int i = 0; i < count; ++i)
    names.push_back(QString("%1nick%2").arg(i % 5 == 0 ? "@" : "").arg(i));
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  return names;
}

void BM_ListBoxAddTenThousandNames(benchmark::State& state) {
  application();
  const auto names = shuffled_names(10000);
  for (auto _ : state) {
    ListBox list;
    list.resize(150, 400);
    list.show();
    for (const QString& name : names)
      list.addSorted(name);
    QApplication::processEvents();
    benchmark::DoNotOptimize(list.count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_ListBoxAddTenThousandNames)->Unit(benchmark::kMillisecond);

// The same names in batches of state.range(0), as a NAMES merge hands them over.
void BM_ListBoxAddTenThousandNamesInBatches(benchmark::State& state) {
  application();
  const auto names = shuffled_names(10000);
  const auto batch_size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    ListBox list;
    list.resize(150, 400);
    list.show();
    for (std::size_t first = 0; first < names.size(); first += batch_size) {
      const std::size_t last = std::min(names.size(), first + batch_size);
      list.addSortedBatch(QStringList(names.begin() + first, names.begin() + last));
    }
    QApplication::processEvents();
    benchmark::DoNotOptimize(list.count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_ListBoxAddTenThousandNamesInBatches)->Arg(50)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LinkScanHostileText(benchmark::State& state) {
  std::u16string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += u"a@b.c a.b ";
  for (auto _ : state)
    benchmark::DoNotOptimize(find_links(text));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_LinkScanHostileText)->RangeMultiplier(2)->Range(8 << 10, 64 << 10)->Complexity(benchmark::oN);

} // namespace

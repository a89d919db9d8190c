// Heap bytes a hidden chat window holds, by part: the channel window as chat_window_create makes
// it (view, nick list of 200 members), and the view and the list box made bare. Live bytes by
// mallinfo2 before and after making 100 of each, so one-off caches fall out. Run:
// build-dir/bench/view/window_heap_probe
#include "client/client_state.h"
#include "ui/client_widgets.h"
#include "ui/chat_lines.h"
#include "platform/chat_view.h"
#include "platform/list_box.h"
#include "platform/tab_control.h"
#include "ui/chat_window.h"
#include "ui/layout.h"
#include "ui/nick_list.h"

#include <QApplication>
#include <QWidget>

#include <malloc.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int kWindows = 100;
constexpr int kMembers = 200;

std::size_t live_heap() { return mallinfo2().uordblks; }

// Live heap per call of make, over kWindows calls after one to warm the caches.
double bytes_each(const std::function<void(int)>& make) {
  make(-1);
  QApplication::processEvents();
  const std::size_t before = live_heap();
  for (int i = 0; i < kWindows; ++i) make(i);
  QApplication::processEvents();
  return static_cast<double>(live_heap() - before) / kWindows;
}

// A hidden child of parent, freed with it.
template <typename Widget>
Widget* hidden(QWidget& parent) {
  auto* widget = new Widget(&parent);
  widget->hide();
  return widget;
}

QStringList members() {
  QStringList names;
  for (int i = 0; i < kMembers; ++i) names << QString("nick%1").arg(i);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  client_state_reset();
  client_widgets_reset();
  ClientState& state = client_state();
  state.dpi_x = 96;
  state.dpi_y = 96;
  client_layout_update(240, 268);
  QWidget window;
  window.resize(240, 268);
  auto* tabs = new TabControl(&window);
  client_widgets().tab_control = tabs;
  window.show();
  chat_window_create(&window, tabs, u"#first", CHAT_CHANNEL);
  const QStringList names = members();

  const double channel = bytes_each([&](int i) {
    const QString name = QString("#c%1").arg(i);
    chat_window_create(&window, tabs, name, CHAT_CHANNEL);
    nick_list_change(tabs, name, {}, names);
  });
  const double empty_channel = bytes_each([&](int i) {
    chat_window_create(&window, tabs, QString("#e%1").arg(i), CHAT_CHANNEL);
  });
  const double plain = bytes_each([&](int i) {
    chat_window_create(&window, tabs, QString("p%1").arg(i), CHAT_PLAIN);
  });
  const double view = bytes_each([&](int) { hidden<ChatView>(window); });
  const double list = bytes_each([&](int) { hidden<ListBox>(window)->addSortedBatch(names); });
  const double empty_list = bytes_each([&](int) { hidden<ListBox>(window); });
  const double bare = bytes_each([&](int) { hidden<QWidget>(window); });
  std::printf("hidden channel window, %d members: %8.0f bytes\n", kMembers, channel);
  std::printf("hidden channel window, empty:       %8.0f bytes\n", empty_channel);
  std::printf("hidden private window:              %8.0f bytes\n", plain);
  std::printf("bare ChatView:                      %8.0f bytes\n", view);
  std::printf("bare ListBox, %d entries:          %8.0f bytes\n", kMembers, list);
  std::printf("bare ListBox, empty:                %8.0f bytes\n", empty_list);
  std::printf("bare QWidget:                       %8.0f bytes\n", bare);
  return 0;
}

// A chat window in the background gets line after line and is never painted: its memory must
// stay flat once its view is full, because trimming bounds the text and nothing may keep what was
// trimmed (regression: the layouts of every line ever shown were kept until the view was painted).
#include "chat_fixture.h"

#include <QCoreApplication>

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of live heap bytes (GCC ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on the heap now (freed blocks in the sanitizer's quarantine excluded).
std::size_t live_heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

class BackgroundView : public ChatFixture {
 protected:
  // Appends n stamped lines of 80 characters to the tab, letting the event loop turn every few
  // lines as it does between the receive thread's appends.
  void append_lines(int index, int n) {
    const QString text = QString(80, u'x');
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(chat_view_append(tabs_, index, text, nullptr, BREAK_STAMPED), 0);
      if (i % 10 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
  }
};

TEST_F(BackgroundView, MemoryStaysFlatOnceTheViewIsFull) {
  ASSERT_EQ(create(QStringLiteral(".status"), CHAT_PLAIN), 0);
  ASSERT_EQ(create(QStringLiteral("#background"), CHAT_CHANNEL), 0);
  const int channel = chat_window_find(tabs_, QStringLiteral("#background"));
  ASSERT_GE(channel, 0);
  chat_window_select(tabs_, chat_window_find(tabs_, QStringLiteral(".status")));
  window_->show();
  // 64 KiB of text holds about 700 such lines: after 3,000 the view trims at every append.
  append_lines(channel, 3000);
  const std::size_t full = live_heap_bytes();
  append_lines(channel, 20000);
  const std::size_t later = live_heap_bytes();
  const double grown_mib = (static_cast<double>(later) - static_cast<double>(full)) / (1024.0 * 1024.0);
  EXPECT_LT(grown_mib, 8.0) << "20,000 more lines in a full background view kept " << grown_mib << " MiB";
  EXPECT_LE(view(channel)->textLength(), view(channel)->textLimit());
}

// Many background tabs, none full: each may keep the layouts of about a screen of lines, not of
// every line it holds.
TEST_F(BackgroundView, ManyBackgroundTabsKeepLittleEach) {
  ASSERT_EQ(create(QStringLiteral(".status"), CHAT_PLAIN), 0);
  window_->show();
  constexpr int kTabs = 40;
  for (int t = 0; t < kTabs; ++t)
    ASSERT_EQ(create(QStringLiteral("#tab%1").arg(t), CHAT_CHANNEL), 0);
  chat_window_select(tabs_, chat_window_find(tabs_, QStringLiteral(".status")));
  const std::size_t before = live_heap_bytes();
  for (int t = 0; t < kTabs; ++t) append_lines(chat_window_find(tabs_, QStringLiteral("#tab%1").arg(t)), 250);
  const double per_tab_kib =
      (static_cast<double>(live_heap_bytes()) - static_cast<double>(before)) / kTabs / 1024.0;
  // 250 lines of text are about 45 KiB; their layouts would be several times that.
  EXPECT_LT(per_tab_kib, 400.0) << "each background tab holds " << per_tab_kib << " KiB";
}

}  // namespace

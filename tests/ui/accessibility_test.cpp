// What a screen reader is told about the message views, with Qt's AT-SPI bridge really on: the
// test runs on a private X display with a private session bus that carries an accessibility bus
// (at-spi-bus-launcher), as a desktop with a screen reader has one. Off that bridge (offscreen)
// Qt tells assistive technology nothing at all, so only here can an announcement be seen.
#include "chat_fixture.h"

#include "platform/chat_view.h"
#include "platform/list_box.h"
#include "accessibility_bus.h"
#include "private_bus.h"
#include "xvfb_display.h"

#include <QAccessible>
#include <QListView>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

// Qt's X11 platform runs in this very process; its known quirks under AddressSanitizer are
// suppressed as for the real program on Xvfb.
extern "C" const char* __asan_default_options() {
  return "suppressions=" XCB_ASAN_SUPPRESSIONS;
}

namespace {

struct Inserted {
  QObject* object;
  int position;
  QString text;
};

std::vector<Inserted>* recorded = nullptr;

void record(QAccessibleEvent* event) {
  if (recorded != nullptr && event->type() == QAccessible::TextInserted) {
    auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
    recorded->push_back({event->object(), inserted->changePosition(), inserted->textInserted()});
  }
}

// Tabs: .status and #c, the channel selected.
class Announcement : public ChatFixture {
protected:
  void SetUp() override {
    ChatFixture::SetUp();
    ASSERT_EQ(create(".status", CHAT_PLAIN), 0);
    ASSERT_EQ(create("#c", CHAT_CHANNEL), 0);
    chat_window_select(tabs_, 1);
    window_->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "Qt's AT-SPI bridge did not come on";
    recorded = &events_;
    QAccessible::installUpdateHandler(record);
  }
  void TearDown() override {
    QAccessible::installUpdateHandler(nullptr);
    recorded = nullptr;
    ChatFixture::TearDown();
  }
  // The texts announced as inserted into view, in order.
  QString announced_into(const QObject* view) const {
    QString text;
    for (const Inserted& e : events_)
      if (e.object == view) text += e.text;
    return text;
  }
  std::vector<Inserted> events_;
};

TEST_F(Announcement, AnAppendedLineIsAnnouncedAsInsertedTextOfItsView) {
  ASSERT_EQ(chat_view_append(tabs_, 1, u"alice: hello", nullptr, BREAK_STAMPED), 0);
  EXPECT_EQ(announced_into(view(1)), "\r\n[09:05:09] alice: hello");
  EXPECT_TRUE(announced_into(view(0)).isEmpty());
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.front().position, 0);

  events_.clear();
  ASSERT_EQ(chat_view_append(tabs_, 1, u"bob: hi", nullptr, BREAK_STAMPED), 0);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.front().position, static_cast<int>(QString("\r\n[09:05:09] alice: hello").size()));
  EXPECT_EQ(announced_into(view(1)), "\r\n[09:05:09] bob: hi");
}

// With the bridge on, the view and the list are still named after their conversation.
TEST_F(Announcement, TheBridgeSeesTheConversationsNames) {
  QAccessibleInterface* view_access = QAccessible::queryAccessibleInterface(view(1));
  ASSERT_NE(view_access, nullptr);
  EXPECT_EQ(view_access->text(QAccessible::Name), "#c");
  QAccessibleInterface* list_access = QAccessible::queryAccessibleInterface(list(1)->view());
  ASSERT_NE(list_access, nullptr);
  EXPECT_EQ(list_access->text(QAccessible::Name), "#c members");
}

bool listing_only(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery only lists the names; it needs no display.
  if (listing_only(argc, argv)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
  }
  std::optional<tarnwick::test::XvfbDisplay> display;
  try {
    display.emplace();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  PrivateBus session_bus;
  if (session_bus.address().empty()) return 1;
  AccessibilityBus accessibility(session_bus.address());
  setenv("DBUS_SESSION_BUS_ADDRESS", session_bus.address().c_str(), 1);
  if (!accessibility.started()) {
    std::fprintf(stderr, "cannot start %s (Debian package at-spi2-core)\n", AccessibilityBus::kLauncher);
    return 1;
  }
  setenv("DISPLAY", display->name().c_str(), 1);
  setenv("XAUTHORITY", display->authority().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The bridge comes on when a screen reader says so on the bus; this says it for one.
  setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}

/*
 * Plays mouse input on a real, shown widget and checks how often HoldGesture::recognized fires and
 * with what arguments. Each case picks one action, and the event loop runs in real time between
 * the mouse events, so the waits are set against GESTURE_HOLD_MS. A hold and a right click must
 * give one signal, a short tap and a moving hold none.
 */
#include "platform/gesture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "qt_test_support.h"

namespace {

enum class Action { Hold, ShortTap, HoldWhileMoving, RightClick };

struct GestureCase {
  const char* name;
  Action action;
  bool recognised;
};

void PrintTo(const GestureCase& c, std::ostream* out) { *out << c.name; }

class HoldGestureTest : public ::testing::TestWithParam<GestureCase> {};

TEST_P(HoldGestureTest, ReportsTheContextMenuGestureOnlyForAHoldOrRightClick) {
  const GestureCase& c = GetParam();
  QWidget target;
  target.resize(200, 200);
  target.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
  HoldGesture* gesture = watch_hold_gesture(&target);
  QSignalSpy spy(gesture, &HoldGesture::recognized);
  const QPoint at(40, 60);
  switch (c.action) {
    case Action::Hold:
      QTest::mousePress(&target, Qt::LeftButton, {}, at);
      spin_for(GESTURE_HOLD_MS + 150);
      QTest::mouseRelease(&target, Qt::LeftButton, {}, at);
      break;
    case Action::ShortTap:
      QTest::mousePress(&target, Qt::LeftButton, {}, at);
      spin_for(100);
      QTest::mouseRelease(&target, Qt::LeftButton, {}, at);
      // The wait goes on after the release, so a hold timer that the release left running would
      // still fire and be counted.
      spin_for(GESTURE_HOLD_MS + 150);
      break;
    case Action::HoldWhileMoving:
      QTest::mousePress(&target, Qt::LeftButton, {}, at);
      spin_for(100);
      // The pointer moves 30 pixels after 100 ms and then rests longer than the hold time: keeping
      // still after a move must not count as a hold.
      QTest::mouseMove(&target, at + QPoint(30, 0));
      spin_for(GESTURE_HOLD_MS + 150);
      QTest::mouseRelease(&target, Qt::LeftButton, {}, at + QPoint(30, 0));
      break;
    case Action::RightClick:
      QTest::mouseClick(&target, Qt::RightButton, {}, at);
      break;
  }
  // A wrong count stops the test here, because spy.at(0) needs a recorded signal.
  ASSERT_EQ(spy.count(), c.recognised ? 1 : 0);
  if (c.recognised) {
    EXPECT_EQ(spy.at(0).at(0).toInt(), GESTURE_CONTEXT_MENU);
    EXPECT_EQ(spy.at(0).at(1).toPoint(), at);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldGestureTest,
    ::testing::Values(GestureCase{"HoldWithoutMoving", Action::Hold, true},
                      GestureCase{"ShortTap", Action::ShortTap, false},
                      GestureCase{"HoldWhileMoving", Action::HoldWhileMoving, false},
                      GestureCase{"RightClick", Action::RightClick, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Repaints held back: a window marked for repainting paints when the hold ends or at its limit,
// and only then; a widget destroyed meanwhile is passed over.
#include "platform/paint_hold.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

class PaintHoldTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<PaintCounter>();
    window_->resize(120, 80);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->paints > 0; }, 2000));
    window_->paints = 0;
  }
  void TearDown() override { paint_hold_end(); }

  // Runs the event loop for a while, so that a paint not held would have happened.
  static void spin(std::chrono::milliseconds how_long) { QTest::qWait(static_cast<int>(how_long.count())); }

  std::unique_ptr<PaintCounter> window_;
};

TEST_F(PaintHoldTest, AWindowMarkedDuringTheHoldPaintsWhenItEnds) {
  paint_hold_begin(10s);
  ASSERT_TRUE(paint_held());
  window_->update();
  spin(100ms);
  EXPECT_EQ(window_->paints, 0);
  paint_hold_end();
  EXPECT_FALSE(paint_held());
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->paints == 1; }, 2000));
  // With no hold, a paint follows the mark as usual.
  window_->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->paints == 2; }, 2000));
}

TEST_F(PaintHoldTest, AHoldEndsByItselfAtItsLimitAndASecondBeginDoesNotExtendIt) {
  QElapsedTimer clock;
  clock.start();
  paint_hold_begin(150ms);
  window_->update();
  spin(60ms);
  paint_hold_begin(10s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->paints == 1; }, 5000));
  EXPECT_GE(clock.elapsed(), 150);
  EXPECT_FALSE(paint_held());
}

TEST_F(PaintHoldTest, AWindowDestroyedDuringTheHoldIsPassedOver) {
  paint_hold_begin(10s);
  auto other = std::make_unique<PaintCounter>();
  other->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
  other->update();
  window_->update();
  spin(50ms);
  EXPECT_EQ(window_->paints, 0);
  other.reset();
  paint_hold_end();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->paints == 1; }, 2000));
}

}  // namespace

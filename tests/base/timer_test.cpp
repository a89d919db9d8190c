// One-shot timers and the auto-reset event, with real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/event.h"
#include "base/timer.h"

namespace tarnwick::platform {
namespace {

using namespace std::chrono_literals;

TEST(OneShotTimer, RunsOnceAfterTheDelayOnAnotherThreadWithItsId) {
  AutoResetEvent ran;
  std::atomic<int> runs{0};
  std::atomic<TimerId> seen{0};
  std::thread::id runner;
  // Taken before timer_start, so the measured span covers the whole 60 ms delay and the lower
  // bound below holds however slowly the thread starts.
  const auto start = std::chrono::steady_clock::now();
  const TimerId id = timer_start(60ms, [&](TimerId own) {
    seen = own;
    // runner is a plain variable: it is written before ran.set() and read after wait_for() has
    // returned, so the event orders the two threads.
    runner = std::this_thread::get_id();
    ++runs;
    ran.set();
  });
  ASSERT_NE(id, 0);
  ASSERT_TRUE(ran.wait_for(2s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  EXPECT_EQ(seen, id);
  EXPECT_NE(runner, std::this_thread::get_id());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(timer_cancel(id));  // finished: unknown
}

TEST(OneShotTimer, CancelledBeforeItsTimeNeverRuns) {
  std::atomic<bool> ran{false};
  const TimerId id = timer_start(100ms, [&](TimerId) { ran = true; });
  EXPECT_TRUE(timer_cancel(id));
  EXPECT_FALSE(timer_cancel(id));
  // Twice the 100 ms delay, so a timer that survived the cancel would have set ran by now.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(ran);
}

TEST(OneShotTimer, CancelWaitsForARunningRoutine) {
  AutoResetEvent started;
  std::atomic<bool> finished{false};
  const TimerId id = timer_start(0ms, [&](TimerId) {
    started.set();
    std::this_thread::sleep_for(150ms);
    finished = true;
  });
  // Cancelling before the routine has begun would merely drop the timer, so the test holds back
  // until started proves it is running.
  ASSERT_TRUE(started.wait_for(2s));
  EXPECT_FALSE(timer_cancel(id));
  // The cancel comes early in the routine's 150 ms sleep; finished can be true here because
  // timer_cancel returned after the routine had set it.
  EXPECT_TRUE(finished);
}

TEST(OneShotTimer, IdIsRecordedBeforeTheRoutineCanClearIt) {
  for (int i = 0; i < 50; ++i) {
    TimerId recorded = -1;
    AutoResetEvent cleared;
    timer_start(0ms, [&](TimerId own) {
      // The routine clears the record only when it holds its own id, as an LED switch-off does.
      int expected = own;
      // recorded is a plain variable that timer_start fills through the pointer while this routine
      // may run on another thread, hence atomic_ref. If -1 were still there, the exchange would
      // fail and the id stored later would stay.
      std::atomic_ref<TimerId>(recorded).compare_exchange_strong(expected, 0);
      cleared.set();
    }, &recorded);
    ASSERT_TRUE(cleared.wait_for(2s));
    EXPECT_EQ(std::atomic_ref<TimerId>(recorded).load(), 0) << "stale id left behind on round " << i;
  }
}

TEST(OneShotTimer, RoutineMayCancelItsOwnTimer) {
  AutoResetEvent done;
  std::atomic<bool> cancelled{true};
  TimerId id = 0;
  timer_start(0ms, [&](TimerId own) {
    // A cancel that waited for the running routine would here wait for itself, and done would
    // never be set.
    cancelled = timer_cancel(own);
    done.set();
  }, &id);
  ASSERT_TRUE(done.wait_for(2s));
  EXPECT_FALSE(cancelled);
}

TEST(AutoResetEvent, SetBeforeWaitLetsOneWaitThroughAndResets) {
  AutoResetEvent event;
  event.set();
  event.set();  // already set: no second release
  EXPECT_TRUE(event.wait_for(0ms));
  EXPECT_FALSE(event.wait_for(30ms));
}

TEST(AutoResetEvent, EachSetWakesOneWaiter) {
  AutoResetEvent event;
  std::atomic<int> woken{0};
  std::thread first([&] { event.wait(); ++woken; });
  std::thread second([&] { event.wait(); ++woken; });
  std::this_thread::sleep_for(50ms);
  event.set();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(woken, 1);
  event.set();
  first.join();
  second.join();
  EXPECT_EQ(woken, 2);
}

TEST(AutoResetEvent, WaitForTimesOutWithoutASet) {
  AutoResetEvent event;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.wait_for(50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

}  // namespace
}  // namespace tarnwick::platform

namespace tarnwick::platform {
namespace {

TEST(AutoResetEvent, TwoQuickSetsReleaseTwoWaiters) {
  AutoResetEvent event;
  std::atomic<int> woken{0};
  std::thread first([&] { event.wait(); ++woken; });
  std::thread second([&] { event.wait(); ++woken; });
  std::this_thread::sleep_for(50ms);
  event.set();
  // Both sets can come before either thread has woken; a lone flag would merge them and leave one
  // join() hanging.
  event.set();
  first.join();
  second.join();
  EXPECT_EQ(woken, 2);
  EXPECT_FALSE(event.wait_for(0ms));
}

}  // namespace
}  // namespace tarnwick::platform

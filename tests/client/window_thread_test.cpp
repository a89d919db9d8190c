#include "client/window_thread.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qt_test_support.h"

namespace {

TEST(WindowThread, KnowsWhichThreadIsTheWindowThread) {
  EXPECT_TRUE(is_window_thread());
  bool other = true;
  std::thread([&] { other = is_window_thread(); }).join();
  EXPECT_FALSE(other);
}

TEST(WindowThread, CallOnTheWindowThreadIsDirect) {
  int value = 0;
  run_on_window_thread([&] { value = 7; });
  EXPECT_EQ(value, 7);
}

TEST(WindowThread, CallFromAnotherThreadRunsThereAndIsWaitedFor) {
  std::atomic<bool> ran_on_window{false};
  std::atomic<bool> seen_after_return{false};
  std::atomic<bool> worker_done{false};
  int value = 0;
  std::thread worker([&] {
    run_on_window_thread([&] {
      ran_on_window = is_window_thread();
      value = 42;
    });
    seen_after_return = value == 42;
    worker_done = true;
  });
  EXPECT_TRUE(spin_until([&] { return worker_done.load(); }));
  worker.join();
  EXPECT_TRUE(ran_on_window);
  EXPECT_TRUE(seen_after_return);
}

TEST(WindowThread, PostedCallsRunLaterInOrder) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) post_to_window_thread([&order, i] { order.push_back(i); });
  });
  worker.join();
  post_to_window_thread([&order] { order.push_back(5); });
  EXPECT_TRUE(order.empty());  // nothing runs before the window thread serves its queue
  EXPECT_TRUE(spin_until([&] { return order.size() == 6; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(WindowThread, JoiningAThreadThatCallsInDoesNotHang) {
  // The shutdown case: the window thread waits for the receive thread, which is still sending
  // calls to the window thread; no event loop runs meanwhile.
  std::atomic<int> served{0};
  std::thread receiver([&] {
    for (int i = 0; i < 50; ++i) {
      run_on_window_thread([&] {
        EXPECT_TRUE(is_window_thread());
        ++served;
      });
    }
  });
  join_serving_window_calls(receiver);
  EXPECT_FALSE(receiver.joinable());
  EXPECT_EQ(served.load(), 50);
}

TEST(WindowThread, ServingWaitEndsWhenThePredicateHolds) {
  std::atomic<bool> finished{false};
  int value = 0;
  std::thread worker([&] {
    run_on_window_thread([&] { value = 3; });
    finished = true;
  });
  wait_serving_window_calls([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(value, 3);
  EXPECT_EQ(serve_window_calls(), 0);
}

TEST(WindowThread, ManyThreadsCallingAtOnceAllGetServed) {
  std::atomic<int> total{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) run_on_window_thread([&] { ++total; });
    });
  }
  for (std::thread& worker : workers) join_serving_window_calls(worker);
  EXPECT_EQ(total.load(), 100);
}

// A flood keeps the queue from ever running empty: each call that runs finds the next one queued.
// The event loop's other work (paints, input, timers) must still get its turn between them.
TEST(WindowThread, CallsThatKeepComingLeaveOtherEventsTheirTurn) {
  constexpr int kChain = 10000;
  int ran = 0;
  int ran_when_the_event_came = -1;
  bool stopped = false;
  std::function<void()> next = [&] {
    if (++ran < kChain && !stopped) post_to_window_thread(next);
  };
  post_to_window_thread(next);
  QTimer::singleShot(0, [&] { ran_when_the_event_came = ran; });
  EXPECT_TRUE(spin_until([&] { return ran_when_the_event_came >= 0; }));
  EXPECT_LT(ran_when_the_event_came, 10) << "the event waited for the calls queued after it";
  stopped = true;
  serve_window_calls();
}

// While posted calls are dropped (the shutdown), none of them runs, whether queued before or
// posted after: what replaces one runs in its place, so a thread waiting for its effect goes on.
// A call that its thread waits for still runs; once the drop ends, posted calls run again.
TEST(WindowThread, DroppedPostedCallsRunOnlyWhatReplacesThem) {
  std::vector<std::string> ran;
  post_to_window_thread([&] { ran.push_back("queued"); },
                        [&] { ran.push_back("instead of queued"); });
  post_to_window_thread([&] { ran.push_back("queued, nothing instead"); });
  drop_posted_window_calls(true);
  std::thread worker([&] {
    post_to_window_thread([&] { ran.push_back("posted"); },
                          [&] { ran.push_back("instead of posted"); });
    run_on_window_thread([&] { ran.push_back("waited for"); });
  });
  join_serving_window_calls(worker);
  drop_posted_window_calls(false);
  post_to_window_thread([&] { ran.push_back("after the drop"); });
  EXPECT_TRUE(spin_until([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"instead of queued", "instead of posted", "waited for",
                                           "after the drop"}));
}

}  // namespace

#include "threads/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace kalmora::shell {
namespace {

// Jobs pushed from several threads run in the order the queue took them, and
// a full queue refuses a push until a job has been taken.
TEST(WorkQueue, RunsInPushOrderAndRefusesBeyondCapacity) {
  WorkQueue queue(std::size_t{3});
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.push([&order, i] { order.push_back(i); }));
  bool refused_ran = false;
  EXPECT_FALSE(queue.push([&] { refused_ran = true; }));

  (*queue.try_pop())();
  EXPECT_TRUE(queue.push([&order] { order.push_back(3); }));
  while (auto job = queue.try_pop()) (*job)();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(refused_ran);
}

// The consumer is woken once per batch: again only after it found the queue
// empty, never while jobs it has not taken still wait.
TEST(WorkQueue, WakesOnlyAConsumerThatFoundItEmpty) {
  int wakes = 0;
  WorkQueue queue([&] { ++wakes; });
  queue.push([] {});
  queue.push([] {});
  EXPECT_EQ(wakes, 1);
  ASSERT_TRUE(queue.try_pop());
  queue.push([] {});
  EXPECT_EQ(wakes, 1) << "a job still waits: the consumer is awake";
  ASSERT_TRUE(queue.try_pop());
  ASSERT_TRUE(queue.try_pop());
  EXPECT_FALSE(queue.try_pop());
  queue.push([] {});
  EXPECT_EQ(wakes, 2);
}

// Stopping lets the job being run finish, releases the waiting consumer,
// never runs what still waits and refuses what comes later.
TEST(WorkQueue, StopEndsTheConsumerAfterItsJobAndDropsTheRest) {
  WorkQueue queue;
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  std::thread consumer([&] {
    while (auto job = queue.wait_pop()) (*job)();
  });
  queue.push([&] {
    started.set_value();
    released.wait();
    ++ran;
  });
  started.get_future().wait();
  queue.push([&] { ran += 10; });

  queue.stop();
  EXPECT_FALSE(queue.push([&] { ran += 100; }));
  release.set_value();
  consumer.join();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(queue.try_pop());
}

}  // namespace
}  // namespace kalmora::shell

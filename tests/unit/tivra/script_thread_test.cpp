#include "tivra/script_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kalmora {
namespace {

// While one script runs, up to kMaxWaitingScripts wait their turn and run in
// the order they came; one more is refused at once. Scripts never run on the
// thread that posts them.
TEST(ScriptThread, QueuesABoundedNumberAndRunsThemInOrder) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> started;
  ASSERT_TRUE(post_to_script_thread([&] {
    started.set_value(std::this_thread::get_id());
    released.wait();
  }));
  EXPECT_NE(started.get_future().get(), std::this_thread::get_id());

  std::mutex mutex;
  std::vector<std::size_t> order;
  std::promise<void> all_ran;
  for (std::size_t i = 0; i < kMaxWaitingScripts; ++i) {
    ASSERT_TRUE(post_to_script_thread([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
      if (order.size() == kMaxWaitingScripts) all_ran.set_value();
    })) << i;
  }
  bool ran_refused = false;
  EXPECT_FALSE(post_to_script_thread([&] { ran_refused = true; }));

  release.set_value();
  all_ran.get_future().wait();
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < kMaxWaitingScripts; ++i) expected.push_back(i);
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(ran_refused);
  // Room again once the queue has drained.
  std::promise<void> later;
  EXPECT_TRUE(post_to_script_thread([&] { later.set_value(); }));
  later.get_future().wait();
}

}  // namespace
}  // namespace kalmora

// The thread rules of the shell and the core, checked where they stand: a
// function for the main thread called from another one, or one that must
// not block the main thread called on it, ends the process at once.

#include "threads/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tabs/tabs.h"
#include "window/window_registry.h"

namespace kalmora {
namespace {

using shell::main_thread::assert_current;
using shell::main_thread::assert_not_current;

void on_other_thread(void (*f)()) { std::thread(f).join(); }

TEST(MainThreadRule, NothingIsTheMainThreadBeforeItIsClaimed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test runs this test anew in a process of its own, where
  // nothing has claimed the main thread yet.
  EXPECT_DEATH(assert_current("build_window"), "build_window: called off the main thread");
}

TEST(MainThreadRule, OnlyTheClaimingThreadIsTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  shell::main_thread::claim();
  assert_current("here");
  EXPECT_DEATH(on_other_thread([] { assert_current("native"); }),
               "native: called off the main thread");
  EXPECT_DEATH(assert_not_current("lock_tab_rebuild"),
               "lock_tab_rebuild: called on the main thread");
  on_other_thread([] { assert_not_current("lock_tab_rebuild"); });
}

// The rules as the functions that carry them check them.
TEST(MainThreadRule, FunctionsCheckTheirOwnRule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  shell::main_thread::claim();
  EXPECT_EQ(shell::WindowRegistry::instance().native("main"), nullptr);
  EXPECT_DEATH(on_other_thread([] { (void)shell::WindowRegistry::instance().native("main"); }),
               "native: called off the main thread");
  EXPECT_DEATH((void)lock_tab_visibility(), "lock_tab_visibility: called on the main thread");
  EXPECT_DEATH((void)lock_tab_rebuild("tab-1"), "lock_tab_rebuild: called on the main thread");
}

// What holds the web engine's objects is let go on the main thread, whichever
// thread drops it last (a worker answering a page's call, say).
struct Witness {
  std::atomic<int>* let_go_on;  // 1: the main thread, 2: another
  ~Witness() { let_go_on->store(shell::main_thread::is_current() ? 1 : 2); }
};

TEST(MainThreadRelease, TheLastShareDroppedOnAWorkerIsLetGoOnTheMainThread) {
  shell::main_thread::claim();
  std::atomic<int> let_go_on{0};
  auto share = shell::main_thread::released_on_main_thread(new Witness{&let_go_on});
  std::thread([share = std::move(share)]() mutable { share.reset(); }).join();
  EXPECT_EQ(let_go_on, 0) << "let go before the main loop ran";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (let_go_on == 0 && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(let_go_on, 1);
}

TEST(MainThreadRelease, TheLastShareDroppedOnTheMainThreadIsLetGoAtOnce) {
  shell::main_thread::claim();
  std::atomic<int> let_go_on{0};
  shell::main_thread::released_on_main_thread(new Witness{&let_go_on}).reset();
  EXPECT_EQ(let_go_on, 1);
}

}  // namespace
}  // namespace kalmora

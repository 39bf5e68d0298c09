// The thread rules of the shell and the core, checked where they stand: a
// function for the main thread called from another one, or one that must
// not block the main thread called on it, ends the process at once.

#include "threads/main_thread.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kalmora

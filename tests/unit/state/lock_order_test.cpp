// The order of the core's locks, checked as each is taken: a path that takes
// two of them the wrong way round stops the process the first time it runs,
// rather than deadlocking in some run that happens to interleave badly.

#include "state/lock_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "state/app_state.h"
#include "tabs/tabs.h"

namespace kalmora {
namespace {

// The tab locks are the tasks': these run on a thread that is not the main
// thread, whichever thread has claimed that role in this process.
void as_task(const std::function<void()>& body) { std::thread(body).join(); }

TEST(LockOrder, LocksTakenInTheirOrderAreAdmitted) {
  as_task([] {
    AppState state;
    RankedLock rebuild = lock_tab_rebuild("tab-1");
    RankedLock visibility = lock_tab_visibility();
    Guard counter(state.tab_counter);
    Guard tabs(state.tabs);
    EXPECT_EQ(state.active_tab.copy(), std::nullopt);
    // Locks without a rank are not part of the order.
    Guard bookmarks(state.bookmarks);
    EXPECT_TRUE(state.history.copy().empty());
  });
}

TEST(LockOrder, AReleasedLockNoLongerCounts) {
  as_task([] {
    AppState state;
    // As an activation does: the visibility lock, then the tabs, then the
    // visibility lock released and the tabs taken again on their own.
    RankedLock visibility = lock_tab_visibility();
    { Guard tabs(state.tabs); }
    *Guard(state.active_tab) = "tab-1";
    visibility.unlock();
    { Guard tabs(state.tabs); }
    RankedLock again = lock_tab_visibility();
    RankedLock moved = std::move(again);
    moved.unlock();
    Guard counter(state.tab_counter);
  });
}

struct Reversal {
  const char* name;
  std::function<void(AppState&)> take;
  const char* message;
};

TEST(LockOrder, ALockTakenAfterALaterOneEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Clang's analysis refuses the first and the third at compile time
  // already; the bodies opt out of it so that the check at run time is seen.
  const Reversal cases[] = {
      {"counter after tabs",
       [](AppState& s) KALMORA_NO_THREAD_SAFETY_ANALYSIS {
         Guard tabs(s.tabs);
         Guard counter(s.tab_counter);
       },
       "the tab counter lock taken while the tabs lock is held"},
      {"tabs after the active tab, in another function",
       [](AppState& s) KALMORA_NO_THREAD_SAFETY_ANALYSIS {
         Guard active(s.active_tab);
         (void)s.tabs.copy();
       },
       "the tabs lock taken while the active tab lock is held"},
      {"the same lock twice, which would never return",
       [](AppState& s) KALMORA_NO_THREAD_SAFETY_ANALYSIS {
         Guard tabs(s.tabs);
         (void)s.tabs.copy();
       },
       "the tabs lock taken while the tabs lock is held"},
      {"visibility while holding the state",
       [](AppState& s) KALMORA_NO_THREAD_SAFETY_ANALYSIS {
         Guard tabs(s.tabs);
         (void)lock_tab_visibility();
       },
       "the tab visibility lock taken while the tabs lock is held"},
      {"a rebuild inside the visibility lock",
       [](AppState&) KALMORA_NO_THREAD_SAFETY_ANALYSIS {
         RankedLock visibility = lock_tab_visibility();
         (void)lock_tab_rebuild("tab-1");
       },
       "the tab rebuild lock taken while the tab visibility lock is held"},
  };
  for (const Reversal& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(as_task([&] {
                   AppState state;
                   c.take(state);
                 }),
                 c.message);
  }
}

}  // namespace
}  // namespace kalmora

#pragma once
// The one order in which a thread takes the core's locks that it may hold
// together: a lock of a later rank only while it holds none of the same or a
// later one. Checked as each lock is taken, so that a path that could
// deadlock stops the process the first time it runs, not in some later run
// that happens to interleave badly. Clang's -Wthread-safety sees the order of
// the state's locks within one function; this sees it across calls, and for
// the locks that no declaration can name (one per tab).

#include <mutex>

namespace kalmora {

enum class LockRank : unsigned {
  unordered = 0,   // never held with another: not checked
  tab_rebuild,     // one tab's rebuild (tabs.h)
  tab_visibility,  // the tab windows' visibility (tabs.h)
  tab_counter,     // AppState::tab_counter
  tabs,            // AppState::tabs
  active_tab,      // AppState::active_tab
};

namespace lock_order {

// Before a lock of `rank` is taken: ends the process when the calling thread
// already holds one of the same or a later rank.
void taking(LockRank rank);
// After that lock is released.
void released(LockRank rank);

}  // namespace lock_order

// A plain mutex held in its place in the order, until destroyed or unlocked.
class RankedLock {
 public:
  RankedLock(std::mutex& mutex, LockRank rank);
  RankedLock(RankedLock&& other) noexcept;
  RankedLock& operator=(RankedLock&&) = delete;
  ~RankedLock();
  void unlock();

 private:
  std::unique_lock<std::mutex> lock_;
  LockRank rank_;
};

}  // namespace kalmora

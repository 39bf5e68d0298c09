/*
 * Tracks which ranked locks each thread holds, as bits in a thread-local word, and ends the
 * process when one is taken out of order. RankedLock reports to taking before it locks and to
 * released after it unlocks; both must run on the same thread, since the word belongs to that
 * thread.
 */
#include "state/lock_order.h"

#include <array>
#include <bit>
#include <string>

#include "fatal/fatal.h"

namespace kalmora {
namespace {

constexpr std::array<const char*, 6> kRankNames = {"unordered",   "tab rebuild", "tab visibility",
                                                   "tab counter", "tabs",        "active tab"};

// Bit r set: the thread holds a lock of rank r.
thread_local unsigned t_held = 0;

unsigned bit(LockRank rank) { return 1u << static_cast<unsigned>(rank); }

}  // namespace

namespace lock_order {

void taking(LockRank rank) {
  if (rank == LockRank::unordered) return;
  // Any held rank at or above this one.
  const unsigned later = t_held & ~(bit(rank) - 1);
  // Taking tabs (rank 4) ignores bits 0 to 3, so a held tab counter (3) passes. A held active tab
  // (5) leaves 32, whose bit width 6 less one gives rank 5 for the message.
  if (later != 0) {
    const int held = std::bit_width(later) - 1;
    kalmora::fatal((std::string("lock order broken: the ") + kRankNames[unsigned(rank)] +
                    " lock taken while the " + kRankNames[held] + " lock is held")
                       .c_str());
  }
  t_held |= bit(rank);
}

void released(LockRank rank) {
  if (rank == LockRank::unordered) return;
  t_held &= ~bit(rank);
}

}  // namespace lock_order

RankedLock::RankedLock(std::mutex& mutex, LockRank rank)
    : lock_(mutex, std::defer_lock), rank_(rank) {
  // Checked before blocking on the mutex, so a wrong order is reported instead of hanging in a
  // deadlock.
  lock_order::taking(rank_);
  lock_.lock();
}

// The moved-from object no longer owns the mutex, so its unlock returns early and the rank's bit
// stays set for the new owner.
RankedLock::RankedLock(RankedLock&& other) noexcept
    : lock_(std::move(other.lock_)), rank_(other.rank_) {}

RankedLock::~RankedLock() { unlock(); }

void RankedLock::unlock() {
  if (!lock_.owns_lock()) return;
  lock_.unlock();
  lock_order::released(rank_);
}

}  // namespace kalmora

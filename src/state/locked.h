#pragma once
// A value guarded by a lock of its own: the only way to reach it is through a
// Guard, which holds the lock for its scope, or a copy taken under the lock.
// With a rank, the lock takes its place in the order of lock_order.h; clang's
// -Wthread-safety knows a Locked as a lock, so members of a struct can
// declare their order with KALMORA_ACQUIRED_AFTER.

#include <mutex>

#include "state/lock_order.h"
#include "threads/thread_annotations.h"

namespace kalmora {

template <class T>
class Guard;

template <class T>
class KALMORA_CAPABILITY("mutex") Locked {
 public:
  explicit Locked(T initial = T{}, LockRank rank = LockRank::unordered)
      : rank_(rank), value_(std::move(initial)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  // A copy taken under the lock.
  T copy() KALMORA_EXCLUDES(this);

 private:
  friend class Guard<T>;
  void acquire() KALMORA_ACQUIRE() {
    lock_order::taking(rank_);
    mutex_.lock();
  }
  void release() KALMORA_RELEASE() {
    mutex_.unlock();
    lock_order::released(rank_);
  }

  std::mutex mutex_;
  const LockRank rank_;
  T value_ KALMORA_GUARDED_BY(this);
};

// Holds a Locked's lock for its scope: `Guard tabs(state.tabs); tabs->...`.
// Made in place rather than returned by a method of Locked: clang's analysis
// cannot follow a lock held by a returned object.
template <class T>
class KALMORA_SCOPED_CAPABILITY Guard {
 public:
  explicit Guard(Locked<T>& owner) KALMORA_ACQUIRE(owner) : owner_(owner) { owner_.acquire(); }
  ~Guard() KALMORA_RELEASE() { owner_.release(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  T& operator*() const KALMORA_NO_THREAD_SAFETY_ANALYSIS { return owner_.value_; }
  T* operator->() const KALMORA_NO_THREAD_SAFETY_ANALYSIS { return &owner_.value_; }

 private:
  Locked<T>& owner_;
};

template <class T>
T Locked<T>::copy() {
  Guard<T> guard(*this);
  return *guard;
}

}  // namespace kalmora

#pragma once
// A mutex that clang's thread-safety analysis knows (see
// thread_annotations.h), and the guard that holds it for a scope. Waits on a
// condition go through the guard, with the mutex released while they wait.

#include <mutex>
#include <utility>

#include "threads/thread_annotations.h"

namespace kalmora::shell {

class KALMORA_CAPABILITY("mutex") Mutex {
 private:
  friend class MutexLock;
  std::mutex mutex_;
};

class KALMORA_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) KALMORA_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() KALMORA_RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // `condition.wait(lock, args...)`: a predicate that reads guarded values is
  // a lambda marked KALMORA_REQUIRES(the mutex), since it runs under it.
  template <class Condition, class... Args>
  auto wait(Condition& condition, Args&&... args) {
    return condition.wait(lock_, std::forward<Args>(args)...);
  }
  template <class Condition, class... Args>
  auto wait_for(Condition& condition, Args&&... args) {
    return condition.wait_for(lock_, std::forward<Args>(args)...);
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace kalmora::shell

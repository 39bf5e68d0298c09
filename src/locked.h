#pragma once
// A value guarded by a lock of its own: the only way to reach it is under
// the lock, which is released when the returned guard goes out of scope.

#include <mutex>

namespace kalmora {

template <class T>
class Locked {
 public:
  class Guard {
   public:
    explicit Guard(Locked& owner) : lock_(owner.mutex_), value_(owner.value_) {}
    T& operator*() { return value_; }
    T* operator->() { return &value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T& value_;
  };

  explicit Locked(T initial = T{}) : value_(std::move(initial)) {}
  Guard lock() { return Guard(*this); }
  // A copy taken under the lock.
  T copy() { return *lock(); }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace kalmora

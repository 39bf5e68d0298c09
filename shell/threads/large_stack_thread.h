#pragma once
// A joinable thread with a stack of a chosen size, whatever the system's
// default thread stack is, for work that recurses deeply.

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace kalmora {

class LargeStackThread {
 public:
  // Starts `body` on a thread named `name` (15 characters at the most) with a
  // stack of `stack_bytes`. Ends the process when no such thread can start.
  LargeStackThread(const char* name, std::size_t stack_bytes, std::function<void()> body);
  // Joins the thread if `join` has not.
  ~LargeStackThread();
  LargeStackThread(const LargeStackThread&) = delete;
  LargeStackThread& operator=(const LargeStackThread&) = delete;

  // Waits for `body` to return.
  void join();

 private:
  struct Start;
  pthread_t thread_;
  bool joined_ = false;
};

}  // namespace kalmora

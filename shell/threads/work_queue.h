#pragma once
// A first-in, first-out queue of closures shared by the threads that post
// them and the consumer that runs them, one after another, in the order they
// came. The consumer is either a thread that waits (`wait_pop`) or an event
// loop that is woken when work arrives (`wake`) and then empties the queue
// with `try_pop`.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "threads/mutex.h"

namespace kalmora::shell {

class WorkQueue {
 public:
  using Job = std::function<void()>;

  // Unbounded, for consumers that wait.
  WorkQueue() = default;
  // At most `capacity` jobs wait at once; a push beyond that is refused.
  explicit WorkQueue(std::size_t capacity) : capacity_(capacity) {}
  // For an event loop: `wake` is called, outside the queue's lock, by the
  // push that finds the consumer not yet woken; it is woken again only once
  // `try_pop` has found the queue empty.
  explicit WorkQueue(std::function<void()> wake) : wake_(std::move(wake)) {}
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Adds `job` at the back. Returns false, dropping it unrun, when the queue
  // is full or stopped.
  bool push(Job job);

  // The next job; blocks while none waits. None once the queue is stopped,
  // even if jobs were still waiting.
  std::optional<Job> wait_pop();

  // The next job, or none when none waits (or the queue is stopped).
  std::optional<Job> try_pop();

  // Refuses later jobs and releases every `wait_pop`. A job already taken
  // runs to its end; those that wait never run, and are destroyed only with
  // the queue, since what they hold may be torn down already at exit.
  void stop();

 private:
  const std::size_t capacity_ = std::numeric_limits<std::size_t>::max();
  const std::function<void()> wake_;
  Mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_ KALMORA_GUARDED_BY(mutex_);
  bool woken_ KALMORA_GUARDED_BY(mutex_) = false;
  bool stopped_ KALMORA_GUARDED_BY(mutex_) = false;
};

}  // namespace kalmora::shell

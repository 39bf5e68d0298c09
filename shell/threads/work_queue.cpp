/*
 * One mutex guards the job list and both flags, while the wake callback and the jobs themselves
 * run outside it, so either may push again without deadlock.
 */
#include "threads/work_queue.h"

namespace kalmora::shell {

bool WorkQueue::push(Job job) {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    if (stopped_ || jobs_.size() >= capacity_) return false;
    jobs_.push_back(std::move(job));
    // Three pushes before the loop runs wake it once: the first sets the flag, which stays set
    // until try_pop comes up empty.
    if (wake_ && !woken_) wake = woken_ = true;
  }
  ready_.notify_one();
  if (wake) wake_();
  return true;
}

std::optional<WorkQueue::Job> WorkQueue::wait_pop() {
  MutexLock lock(mutex_);
  lock.wait(ready_, [this]() KALMORA_REQUIRES(mutex_) { return stopped_ || !jobs_.empty(); });
  if (stopped_) return std::nullopt;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

std::optional<WorkQueue::Job> WorkQueue::try_pop() {
  MutexLock lock(mutex_);
  if (stopped_ || jobs_.empty()) {
    woken_ = false;
    return std::nullopt;
  }
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void WorkQueue::stop() {
  {
    MutexLock lock(mutex_);
    stopped_ = true;
  }
  ready_.notify_all();
}

}  // namespace kalmora::shell

#include "threads/task_runtime.h"

#include <algorithm>
#include <thread>

#include "threads/work_queue.h"

namespace kalmora::shell::tasks {
namespace {

WorkQueue& pool() {
  // Tasks wait on timers and on the main thread, so keep more workers than
  // cores would suggest. Never destroyed: workers run until the process ends.
  static WorkQueue* queue = [] {
    auto* q = new WorkQueue;
    const unsigned workers = std::max(8u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < workers; ++i)
      std::thread([q] {
        while (auto task = q->wait_pop()) (*task)();
      }).detach();
    return q;
  }();
  return *queue;
}

}  // namespace

void spawn(std::function<void()> task) { pool().push(std::move(task)); }

void sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace kalmora::shell::tasks

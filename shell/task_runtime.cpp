#include "shell/task_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kalmora::shell::tasks {
namespace {

class Pool {
 public:
  explicit Pool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) std::thread([this] { run(); }).detach();
  }
  void push(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

Pool& pool() {
  // Tasks wait on timers and on the main thread, so keep more workers than
  // cores would suggest. Never destroyed: workers run until the process ends.
  static Pool* p = new Pool(std::max(8u, std::thread::hardware_concurrency()));
  return *p;
}

}  // namespace

void spawn(std::function<void()> task) { pool().push(std::move(task)); }

void sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace kalmora::shell::tasks

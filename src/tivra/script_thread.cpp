#include "src/tivra/script_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace kalmora {
namespace {

// The interpreter keeps its own recursion check well inside this.
constexpr std::size_t kStackSize = std::size_t{8} << 20;

class ScriptThread {
 public:
  ScriptThread() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackSize);
    pthread_t thread;
    const int rc = pthread_create(&thread_, &attr, &ScriptThread::main, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
      std::fprintf(stderr, "cannot start the script thread: %s\n", std::strerror(rc));
      std::abort();
    }
  }

  // Ends the thread after the script it is running, dropping those that
  // wait, so that the interpreter is torn down on its own thread before the
  // process ends. A stopped built-in gives the thread back when it returns.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    pthread_join(thread_, nullptr);
  }

  bool post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (waiting_.size() >= kMaxWaitingScripts) return false;
      waiting_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
  }

 private:
  static void* main(void* self) {
    pthread_setname_np(pthread_self(), "tivra");
    static_cast<ScriptThread*>(self)->run();
    return nullptr;
  }

  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        job = std::move(waiting_.front());
        waiting_.pop_front();
      }
      job();
    }
  }

  pthread_t thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
};

ScriptThread* the_thread = nullptr;

}  // namespace

bool post_to_script_thread(std::function<void()> job) {
  // Never destroyed: what still waits at exit is dropped unanswered.
  static ScriptThread* thread = [] {
    the_thread = new ScriptThread;
    std::atexit([] { the_thread->stop(); });
    return the_thread;
  }();
  return thread->post(std::move(job));
}

}  // namespace kalmora

#include "tivra/script_thread.h"

#include <cstdlib>

#include "threads/large_stack_thread.h"
#include "threads/work_queue.h"

namespace kalmora {
namespace {

// The interpreter keeps its own recursion check well inside this.
constexpr std::size_t kStackSize = std::size_t{8} << 20;

class ScriptThread {
 public:
  // Ends the thread after the script it is running, dropping those that
  // wait, so that the interpreter is torn down on its own thread before the
  // process ends. A stopped built-in gives the thread back when it returns.
  void stop() {
    waiting_.stop();
    thread_.join();
  }

  bool post(std::function<void()> job) { return waiting_.push(std::move(job)); }

 private:
  shell::WorkQueue waiting_{kMaxWaitingScripts};
  LargeStackThread thread_{"tivra", kStackSize, [this] {
                             while (auto job = waiting_.wait_pop()) (*job)();
                           }};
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

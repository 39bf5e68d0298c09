#include "threads/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

#include "threads/work_queue.h"

namespace kalmora::shell::main_thread {
namespace {

std::atomic<std::thread::id> g_main_id{};

gboolean drain(gpointer);

// One FIFO queue drained by one idle source keeps posts in request order.
WorkQueue& queue() {
  // Lives until exit: workers may post late.
  static WorkQueue* q =
      new WorkQueue([] { g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr); });
  return *q;
}

gboolean drain(gpointer) {
  while (auto work = queue().try_pop()) (*work)();
  return G_SOURCE_REMOVE;
}

}  // namespace

void claim() { g_main_id = std::this_thread::get_id(); }

bool is_current() { return g_main_id.load() == std::this_thread::get_id(); }

void post(std::function<void()> work) {
  if (is_current()) {
    work();
    return;
  }
  queue().push(std::move(work));
}

}  // namespace kalmora::shell::main_thread

/*
 * Runs work on the thread that called claim(): post() runs it at once there, while work from other
 * threads joins a queue that drain() empties in the GLib main loop. Until claim() is called no
 * thread counts as current, so all work is queued.
 */
#include "shell/main_thread.h"

#include <glib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace kalmora::shell::main_thread {
namespace {

std::atomic<std::thread::id> g_main_id{};

// One FIFO queue drained by one idle source keeps posts in request order.
struct Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> items;
  bool scheduled = false;
};

Queue& queue() {
  static Queue* q = new Queue;  // lives until exit: workers may post late
  return *q;
}

gboolean drain(gpointer) {
  auto& q = queue();
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(q.mutex);
      if (q.items.empty()) {
        // Cleared under the same lock that saw the queue empty, so a later post() schedules a new
        // drain and no item is stranded.
        q.scheduled = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(q.items.front());
      q.items.pop_front();
    }
    // Runs unlocked, so other threads can post meanwhile.
    work();
  }
}

}  // namespace

void claim() { g_main_id = std::this_thread::get_id(); }

bool is_current() { return g_main_id.load() == std::this_thread::get_id(); }

void post(std::function<void()> work) {
  if (is_current()) {
    work();
    return;
  }
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  q.items.push_back(std::move(work));
  if (!q.scheduled) {
    q.scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

}  // namespace kalmora::shell::main_thread

/*
 * Keeps one record for each window label under a mutex. Any thread may reserve or look up labels,
 * while records are handed out and removed only on the main thread; removal wakes the threads
 * waiting for a label to come free.
 */
#include "window/window_registry.h"

#include "threads/main_thread.h"

namespace kalmora::shell {

WindowRegistry& WindowRegistry::instance() {
  static WindowRegistry* r = new WindowRegistry;  // workers may look up labels until exit
  return *r;
}

Status WindowRegistry::reserve(const std::string& label) {
  MutexLock lock(mutex_);
  if (label.empty()) return Error{"a window label must not be empty"};
  // Checking and inserting are one step under the lock, so of two threads reserving the same label
  // one gets the error.
  auto [it, inserted] = entries_.try_emplace(label, nullptr);
  if (!inserted) return Error{"a window with the label `" + label + "` already exists"};
  it->second = std::make_unique<NativeWindow>();
  return ok_status();
}

bool WindowRegistry::contains(const std::string& label) const {
  MutexLock lock(mutex_);
  return entries_.count(label) != 0;
}

std::vector<std::string> WindowRegistry::labels() const {
  MutexLock lock(mutex_);
  std::vector<std::string> out;
  for (auto& [label, _] : entries_) out.push_back(label);
  return out;
}

NativeWindow* WindowRegistry::native(const std::string& label) {
  main_thread::assert_current(__func__);
  MutexLock lock(mutex_);
  auto it = entries_.find(label);
  return it == entries_.end() ? nullptr : it->second.get();
}

std::size_t WindowRegistry::remove(const std::string& label) {
  main_thread::assert_current(__func__);
  MutexLock lock(mutex_);
  entries_.erase(label);
  freed_.notify_all();
  return entries_.size();
}

void WindowRegistry::wait_until_free(const std::string& label) const {
  // Waiting on the main thread would never end, since remove has to run there.
  main_thread::assert_not_current(__func__);
  MutexLock lock(mutex_);
  while (entries_.count(label) != 0) lock.wait(freed_);
}

}  // namespace kalmora::shell

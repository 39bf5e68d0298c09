#pragma once
// Handing work to the GTK main thread.
//
// `post` queues a closure for the main thread and returns at once; closures
// run in the order they were posted. `query` runs a closure there and waits
// for its value. Called on the main thread itself, both run inline.
// The caller of `query` must not hold a lock that main-thread code may take.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include "fatal/fatal.h"

namespace kalmora::shell::main_thread {

// Records the calling thread as the main thread. Called once by the app before
// anything is posted.
void claim();
bool is_current();

// Where a function's rule says which thread it runs on: ends the process,
// naming `function`, when called from the wrong one. A function that touches
// GTK or the windows' state runs on the main thread (after `claim`); one that
// takes a lock held across waits for the main thread runs anywhere else.
inline void assert_current(const char* function) {
  if (!is_current()) fatal((std::string(function) + ": called off the main thread").c_str());
}
inline void assert_not_current(const char* function) {
  if (is_current())
    fatal((std::string(function) + ": called on the main thread, which it could block").c_str());
}

void post(std::function<void()> work);

template <class F>
auto query(F&& f) -> std::invoke_result_t<F> {
  using T = std::invoke_result_t<F>;
  if (is_current()) return f();
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  post([promise, fn = std::forward<F>(f)]() mutable {
    if constexpr (std::is_void_v<T>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  return future.get();
}

// Shares `value`, which is let go on the main thread whichever thread drops
// the last share: for what holds objects of the toolkit or the web engine,
// which may be touched, and finalised, only there.
template <class T>
std::shared_ptr<T> released_on_main_thread(T* value) {
  return std::shared_ptr<T>(value, [](T* held) { post([held] { delete held; }); });
}

}  // namespace kalmora::shell::main_thread

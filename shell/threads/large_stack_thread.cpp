/*
 * Starts a pthread with a chosen stack size and hands it a heap-allocated start record. The
 * constructor owns the record until creation succeeds, then the thread does; the destructor joins,
 * so destruction blocks until the body returns.
 */
#include "threads/large_stack_thread.h"

#include <cstring>
#include <memory>
#include <string>

#include "fatal/fatal.h"

namespace kalmora {

struct LargeStackThread::Start {
  // Only the pointer is kept, so the text must stay valid until the new thread has named itself.
  const char* name;
  std::function<void()> body;

  static void* run(void* p) {
    std::unique_ptr<Start> start(static_cast<Start*>(p));
    pthread_setname_np(pthread_self(), start->name);
    start->body();
    return nullptr;
  }
};

LargeStackThread::LargeStackThread(const char* name, std::size_t stack_bytes,
                                   std::function<void()> body) {
  auto start = std::make_unique<Start>(Start{name, std::move(body)});
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  const int rc = pthread_create(&thread_, &attr, &Start::run, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    kalmora::fatal((std::string("cannot start the thread ") + name + " with a stack of " +
                    std::to_string(stack_bytes >> 20) + " MiB: " + std::strerror(rc))
                       .c_str());
  }
  // Merely forgets the pointer: the thread may already have finished and deleted the record.
  start.release();  // the thread owns it now
}

LargeStackThread::~LargeStackThread() { join(); }

void LargeStackThread::join() {
  if (joined_) return;
  joined_ = true;
  pthread_join(thread_, nullptr);
}

}  // namespace kalmora

#pragma once
// The shared multi-thread task runtime: a pool of worker threads created on
// first use and kept until the process exits. A task is a plain function run
// to its end on one worker; it may block (sleep, wait for the main thread).

#include <chrono>
#include <functional>

namespace kalmora::shell::tasks {

// Runs `task` on a worker thread; never blocks the caller. Detached: nothing
// waits for it.
void spawn(std::function<void()> task);

// Blocks the calling worker for `duration`.
void sleep(std::chrono::milliseconds duration);

}  // namespace kalmora::shell::tasks

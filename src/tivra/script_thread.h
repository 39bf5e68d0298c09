#pragma once
// The script interpreter's own thread. Scripts run there one after another,
// away from the event loop, so that a built-in that ignores the evaluation
// bound holds up only later scripts and never the windows.

#include <cstddef>
#include <functional>

namespace kalmora {

// How many scripts may wait while one runs; a call beyond that is refused.
inline constexpr std::size_t kMaxWaitingScripts = 8;

// Queues `job` for the script thread (started on first use; at exit it ends
// after the job it is running, and jobs still waiting never run) and returns
// at once. Returns false, dropping the job
// unrun, when kMaxWaitingScripts jobs are already waiting.
bool post_to_script_thread(std::function<void()> job);

}  // namespace kalmora

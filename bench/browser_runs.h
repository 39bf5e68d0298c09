#pragma once
// The browser's side of each benchmark: the real application driven
// in-process, as the end-to-end tests drive it, one mode per process.

#include <cstdint>
#include <string>

namespace kalmora::bench {

// Runs `mode` ("startup", "calls", "navigation" or "memory"), writes its
// figures to standard output and ends the process. `spawn_ns` is when the
// driver started this process, on the monotonic clock.
[[noreturn]] void run_browser_mode(const std::string& mode, std::int64_t spawn_ns);

}  // namespace kalmora::bench

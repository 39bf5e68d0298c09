#pragma once
// The helper programs a test process starts for itself (its X server,
// window manager and session bus): each ends with the test process, so a
// test killed at its time-out leaves nothing running.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kalmora::testing {

struct HelperProcess {
  pid_t pid = -1;  // -1 when it could not be started
  std::string line;  // what it reported, see start_helper
};

// Starts the program `argv[0]` with `argv`. Each "{fd}" in an argument is
// replaced by a descriptor the program writes one line to (a display number,
// a bus address), and that line is given back once written. A `quiet` helper
// runs in a process group of its own, so what it starts ends with it, and its
// output is discarded: nothing it leaves behind holds the test's output,
// which the test runner waits to see closed.
HelperProcess start_helper(std::vector<std::string> argv, bool quiet = false);

}  // namespace kalmora::testing

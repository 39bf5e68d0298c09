#pragma once
// One benchmark run: a child process on a fresh profile, started at a time
// it is told, whose figure lines are collected.

#include <map>
#include <string>
#include <vector>

namespace kalmora::bench {

struct RunResult {
  bool ok = false;
  std::map<std::string, std::vector<double>> figures;
};

// Starts `argv` plus the spawn time (monotonic nanoseconds) as its last
// argument, with HOME and the XDG directories in a new temporary directory.
// Waits for it and for every process it left behind, then removes the
// directory. A run that outlives the time-out is killed and fails.
RunResult spawn_run(std::vector<std::string> argv);

}  // namespace kalmora::bench

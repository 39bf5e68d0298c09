#pragma once
// One benchmark run: a child process on a fresh profile, started at a time
// it is told, whose figure lines are collected.

#include <sys/types.h>

#include <functional>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kalmora::bench {

struct RunResult {
  bool ok = false;
  std::map<std::string, std::vector<double>> figures;
};

// Starts `argv` plus the spawn time (monotonic nanoseconds) as its last
// argument, with HOME and the XDG directories in a new temporary directory
// and `extra_env` added. Waits for it and for every process it left behind,
// then removes the directory. A run that outlives the time-out is killed and
// fails.
RunResult spawn_run(std::vector<std::string> argv, const std::vector<std::string>& extra_env = {});

// Starts `argv` as it stands, with the same fresh profile and `extra_env`
// added, its output discarded; calls `measure` with its process id and the
// time it was started while it runs, then ends it and all it started.
void spawn_measured(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                    const std::function<void(pid_t, std::int64_t)>& measure);

}  // namespace kalmora::bench

/*
 * Supplies benchmark runs with a clock, waits on the default GLib main context, printed figures
 * and the arithmetic on recorded times, and sums memory over a process tree. Waiting dispatches
 * whatever is attached to that context, so callbacks run while the caller is blocked. Both memory
 * sums take one snapshot of /proc, walk it from the root down, and differ in where a process's
 * number comes from: the status file already parsed, or a second file read per process.
 */
#include "measure.h"

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace kalmora::bench {

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ms_between(std::int64_t from_ns, std::int64_t to_ns) { return (to_ns - from_ns) / 1e6; }

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  bool expired = false;
  // The timer writes through a pointer to this stack frame's flag, so it must not outlive the
  // call. Its firing also wakes the blocking iteration below, which could otherwise sleep past the
  // deadline.
  guint timer = g_timeout_add(
      guint(timeout.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  // Blocking iterations: polling would add up to a sleep's length to every
  // figure.
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  // A timer that has fired removed itself by its return value, so its id is valid here only if it
  // did not expire.
  if (!expired) g_source_remove(timer);
  // Asked once more, so a condition that came true in the same iteration as the timeout still
  // counts as met.
  return done();
}

void run_for(std::chrono::milliseconds duration) {
  run_until([] { return false; }, duration);
}

void report(const std::string& name, double value) {
  std::printf("%s %.6g\n", name.c_str(), value);
  std::fflush(stdout);
}

void give_up(const std::string& reason) {
  std::fprintf(stderr, "benchmark run failed: %s\n", reason.c_str());
  // _Exit runs no destructors or exit handlers and need not flush stdio, so figures still buffered
  // are pushed out first.
  std::fflush(stdout);
  std::_Exit(1);
}

namespace {

struct ProcInfo {
  int parent = 0;
  double rss_kib = 0;
};

// Parent and VmRSS of every process we may read.
std::map<int, ProcInfo> read_processes() {
  std::map<int, ProcInfo> procs;
  DIR* dir = opendir("/proc");
  if (!dir) return procs;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Entries such as "self" stop the parse at a letter and are skipped; "123" is consumed to its
    // end.
    if (*end != '\0' || pid <= 0) continue;
    std::ifstream status("/proc/" + std::string(entry->d_name) + "/status");
    ProcInfo info;
    for (std::string line; std::getline(status, line);) {
      std::istringstream fields(line);
      std::string key;
      fields >> key;
      if (key == "PPid:") fields >> info.parent;
      if (key == "VmRSS:") fields >> info.rss_kib;
    }
    procs[int(pid)] = info;
  }
  closedir(dir);
  return procs;
}

// Process `root` (0: this one) and every descendant of it.
std::vector<int> process_tree(int root, const std::map<int, ProcInfo>& procs) {
  std::vector<int> tree{root ? root : int(getpid())};
  // The list grows while it is walked, which reaches grandchildren too. Indexing stays valid when
  // push_back reallocates, where an iterator would not.
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (auto& [pid, info] : procs)
      if (info.parent == tree[i]) tree.push_back(pid);
  return tree;
}

double pss_kib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string key; rollup >> key;) {
    if (key == "Pss:") {
      double kib = 0;
      rollup >> kib;
      return kib;
    }
    rollup.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  // A process that has exited or may not be read adds nothing to the sum.
  return 0;
}

}  // namespace

double tree_rss_mib(int root) {
  auto procs = read_processes();
  double kib = 0;
  for (int pid : process_tree(root, procs)) kib += procs[pid].rss_kib;
  return kib / 1024;
}

double tree_pss_mib(int root) {
  double kib = 0;
  for (int pid : process_tree(root, read_processes())) kib += pss_kib(pid);
  return kib / 1024;
}

std::vector<double> intervals_us(const std::vector<std::int64_t>& arrivals) {
  std::vector<double> out;
  for (std::size_t i = 1; i < arrivals.size(); ++i)
    out.push_back((arrivals[i] - arrivals[i - 1]) / 1e3);
  return out;
}

double longest_gap_ms(const std::vector<std::int64_t>& arrivals, std::int64_t from,
                      std::int64_t to) {
  double longest = 0;
  // A gap that only overlaps the window counts in full: with arrivals at 0 and 50 ms and a window
  // of 20 to 30 ms the result is 50.
  for (std::size_t i = 1; i < arrivals.size(); ++i)
    if (arrivals[i] >= from && arrivals[i - 1] <= to)
      longest = std::max(longest, ms_between(arrivals[i - 1], arrivals[i]));
  return longest;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  // Seven values at p = 50 give ceil(3.5) = 4, the fourth smallest. The clamp makes p = 0 yield
  // the minimum.
  auto rank = std::size_t(std::ceil(p / 100 * double(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void report_round_trips(const std::string& figure, const std::vector<double>& trips) {
  report(figure + "_median", percentile(trips, 50));
  report(figure + "_p99", percentile(trips, 99));
}

}  // namespace kalmora::bench

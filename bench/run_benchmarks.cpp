// make bench: runs the browser and the floor side by side, one process per
// run, and prints one table of medians, ranges and ratios.
//
//   run-benchmarks [--runs N]          the whole table (N >= 7, default 7)
//   run-benchmarks --browser MODE NS   one browser run (what the driver starts)

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/browser_runs.h"
#include "bench/measure.h"
#include "bench/peers.h"
#include "bench/spawn_run.h"

namespace kalmora::bench {
namespace {

constexpr int kMinRuns = 7;

enum class Side { Browser, Floor };

// What one round starts. The browser's start-up run gives both start-up
// figures; the floor's first-tab run is its own, with its second window.
struct Job {
  Side side;
  const char* mode;
};
constexpr Job kJobs[] = {
    {Side::Browser, "startup"},  {Side::Floor, "startup"},  {Side::Floor, "first_tab"},
    {Side::Floor, "own_documents"},
    {Side::Browser, "calls"},    {Side::Floor, "calls"},    {Side::Browser, "navigation"},
    {Side::Floor, "navigation"}, {Side::Browser, "memory"}, {Side::Floor, "memory"},
    {Side::Browser, "builtin_tabs"}, {Side::Floor, "builtin_tabs"}, {Side::Browser, "menu"},
    {Side::Browser, "selftest"},
};

// A figure of the table; the floor's side is read under `floor_key` when
// it measures the figure another way.
struct Row {
  const char* key;
  const char* title;
  const char* unit;
  const char* floor_key = nullptr;
};
constexpr Row kRows[] = {
    {"startup", "start-up: process start to chrome page loaded", "ms"},
    {"first_tab", "first tab: process start to its page loaded", "ms"},
    {"startup", "  the same, floor on the chrome's document", "ms", "startup_docs"},
    {"first_tab", "  the same, floor on the terms document", "ms", "first_tab_docs"},
    {"ipc_median", "IPC round trip, get_tabs: median", "µs"},
    {"ipc_p99", "IPC round trip, get_tabs: p99", "µs"},
    {"navigation", "navigation: navigate_tab to load finished", "ms"},
    {"memory_1", "memory (RSS), 1 tab", "MiB"},
    {"memory_5", "memory (RSS), 5 tabs", "MiB"},
    {"memory_10", "memory (RSS), 10 tabs", "MiB"},
    {"memory_pss_1", "memory (PSS), 1 tab", "MiB"},
    {"memory_pss_5", "memory (PSS), 5 tabs", "MiB"},
    {"memory_pss_10", "memory (PSS), 10 tabs", "MiB"},
    {"builtin_rss", "memory (RSS), 10 tabs on built-in pages", "MiB"},
    {"builtin_pss", "memory (PSS), 10 tabs on built-in pages", "MiB"},
    {"menu_ai", "menu entry to the AI page loaded", "ms"},
    {"menu_games", "menu entry to the games hub loaded", "ms"},
    {"selftest_run", "self-test page: Run All to its summary", "ms"},
    {"tivra_median", "tivra_execute \"2 + 2\": median", "ms"},
    {"tivra_loop", "tivra_execute endless loop to rejection", "ms"},
};

using Figures = std::map<std::string, std::vector<double>>;

std::string own_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::vector<std::string> command_of(const Job& job) {
  if (job.side == Side::Browser)
    return {std::filesystem::read_symlink("/proc/self/exe"), "--browser", job.mode};
  return {own_dir() + "/webkit-floor", job.mode};
}

// Pads to `width` columns, counting characters rather than bytes.
std::string pad(std::string text, std::size_t width) {
  std::size_t columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  if (columns < width) text.append(width - columns, ' ');
  return text;
}

std::string cell(const std::vector<double>& values) {
  if (values.empty()) return "—";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.1f (%.1f–%.1f)", percentile(values, 50), percentile(values, 0),
                percentile(values, 100));
  return buf;
}

std::string ratio(const std::vector<double>& browser, const std::vector<double>& floor) {
  if (browser.empty() || floor.empty()) return "—";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f×", percentile(browser, 50) / percentile(floor, 50));
  return buf;
}

void print_table(int runs, const Figures& browser, const Figures& floor,
                 const std::map<std::string, int>& failures) {
  auto of = [](const Figures& f, const char* key) {
    auto it = f.find(key);
    return it == f.end() ? std::vector<double>{} : it->second;
  };
  std::printf("\nKalmoraAI Browser against the bare WebKitGTK floor: %d runs, %ld cores\n", runs,
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("median (min–max) over the runs; ratio = browser median / floor median\n\n");
  std::printf("%s%s%s%sratio\n", pad("figure", 48).c_str(), pad("unit", 6).c_str(),
              pad("browser", 28).c_str(), pad("floor", 28).c_str());
  for (const Row& row : kRows) {
    auto b = of(browser, row.key), f = of(floor, row.floor_key ? row.floor_key : row.key);
    std::printf("%s%s%s%s%s\n", pad(row.title, 48).c_str(), pad(row.unit, 6).c_str(),
                pad(cell(b), 28).c_str(), pad(cell(f), 28).c_str(), ratio(b, f).c_str());
  }
  std::printf(
      "\nEach run is a new process on a fresh profile. IPC and \"2 + 2\": median or p99 of one "
      "run's\n%d and %d sequential calls, timed natively from one call's arrival to the next's. "
      "Navigation:\n%d a run, each one sample. The first tab includes the browser's 300 ms wait. "
      "Memory: VmRSS of\nthe process and all its descendants; the floor has the main web view "
      "besides one per tab,\neach tab shown until loaded, then hidden. \"The same, floor on ...\": "
      "the floor's two windows\nshow the browser's own chrome and terms documents instead of an "
      "empty page.\n",
      kIpcCalls, kScriptCalls, kNavigations);
  for (auto& [job, count] : failures)
    std::printf("failed runs of %s: %d (their figures are missing)\n", job.c_str(), count);
}

int run_all(int runs) {
  Figures browser, floor;
  std::map<std::string, int> failures;
  for (int round = 1; round <= runs; ++round) {
    std::fprintf(stderr, "bench: round %d of %d\n", round, runs);
    for (const Job& job : kJobs) {
      RunResult run = spawn_run(command_of(job));
      std::string name = std::string(job.side == Side::Browser ? "browser " : "floor ") + job.mode;
      if (!run.ok) ++failures[name];
      Figures& into = job.side == Side::Browser ? browser : floor;
      for (auto& [key, values] : run.figures)
        into[key].insert(into[key].end(), values.begin(), values.end());
    }
  }
  print_table(runs, browser, floor, failures);
  PeerTable peers;
  for (int round = 1; round <= runs; ++round) {
    std::fprintf(stderr, "bench: peers, round %d of %d\n", round, runs);
    run_peers_round(peers);
  }
  print_peers(peers);
  return failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace kalmora::bench

int main(int argc, char** argv) {
  using namespace kalmora::bench;
  if (argc == 4 && std::strcmp(argv[1], "--browser") == 0)
    run_browser_mode(argv[2], std::strtoll(argv[3], nullptr, 10));
  int runs = kMinRuns;
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::atoi(argv[2]);
  if ((argc != 1 && argc != 3) || runs < kMinRuns) {
    std::fprintf(stderr, "usage: run-benchmarks [--runs N], N >= %d\n", kMinRuns);
    return 2;
  }
  return run_all(runs);
}

// make bench: runs the browser and the floor side by side, one process per
// run, and prints one table of medians, ranges and ratios.
//
//   run-benchmarks [--runs N] [--only MODE,...]   both tables, or the rows of
//                                                 the runs named (kUsage)
//   run-benchmarks --browser MODE NS              one browser run (what the
//                                                 driver starts)

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "browser_runs.h"
#include "measure.h"
#include "peers/peers.h"
#include "spawn_run.h"

namespace kalmora::bench {
namespace {

// Both the default number of rounds and the smallest one accepted.
constexpr int kMinRuns = 7;
constexpr const char* kUsage =
    "usage: run-benchmarks [--runs N] [--only MODE,...]\n"
    "  N >= 7 rounds (default 7). MODE: a run of the first table (startup, first_tab,\n"
    "  own_documents, calls, large_call, navigation, memory, builtin_tabs, menu,\n"
    "  selftest), ipc for calls and large_call with and without an accessibility bus,\n"
    "  or peers for the second table; the browser's first tab is timed in its startup.\n";

enum class Side { Browser, Floor };

// What one round starts. The browser's start-up run gives both start-up
// figures; the floor's first-tab run is its own, with its second window.
// The IPC runs go twice: in the session as it is, where the session bus may
// start an accessibility bus and registry for the toolkit (a desktop always
// has them), and with neither the toolkit nor WebKit's web processes on one.
struct Job {
  Side side;
  const char* mode;
  // Selects the extra environment for the run and the suffix its figures are stored under.
  bool without_a11y = false;
  bool ipc = false;  // one of the IPC rows' runs
};
// One round goes through this list once from top to bottom, so the repeats of a run are spread
// over the session instead of following each other. In the longer entries the third value is
// without_a11y and the fourth ipc: false, true is an IPC run in the session as it is.
constexpr Job kJobs[] = {
    {Side::Browser, "startup"},  {Side::Floor, "startup"},  {Side::Floor, "first_tab"},
    {Side::Floor, "own_documents"},
    {Side::Browser, "calls", false, true},    {Side::Floor, "calls", false, true},
    {Side::Browser, "calls", true, true},     {Side::Floor, "calls", true, true},
    {Side::Browser, "large_call", false, true}, {Side::Floor, "large_call", false, true},
    {Side::Browser, "navigation"},
    {Side::Floor, "navigation"}, {Side::Browser, "memory"}, {Side::Floor, "memory"},
    {Side::Browser, "builtin_tabs"}, {Side::Floor, "builtin_tabs"}, {Side::Browser, "menu"},
    {Side::Browser, "selftest"},
};

// A figure of the table; the floor's side is read under `floor_key` when
// it measures the figure another way.
struct Row {
  // The name a run reports the figure under, plus the suffix for runs without an accessibility
  // bus. It has to match exactly, since a figure that no row names is collected but not printed.
  const char* key;
  const char* title;
  const char* unit;
  // Null means the floor uses the same key as the browser.
  const char* floor_key = nullptr;
};
// Printed in this order. A key may occur twice: both start-up rows show the same browser values,
// set against the floor's "startup" in one and its "startup_docs" in the other. No run reports the
// keys ending in _no_a11y itself; run_all forms them, as ipc_median becomes ipc_median_no_a11y.
constexpr Row kRows[] = {
    {"startup", "start-up: process start to chrome page loaded", "ms"},
    {"first_tab", "first tab: process start to its page loaded", "ms"},
    {"startup", "  the same, floor on the chrome's document", "ms", "startup_docs"},
    {"first_tab", "  the same, floor on the terms document", "ms", "first_tab_docs"},
    {"ipc_median", "IPC round trip, get_tabs: median", "µs"},
    {"ipc_p99", "IPC round trip, get_tabs: p99", "µs"},
    {"ipc_first_median", "  the same, a page's first calls: median", "µs"},
    {"ipc_first_p99", "  the same, a page's first calls: p99", "µs"},
    {"ipc_median_no_a11y", "  the same, no accessibility bus: median", "µs"},
    {"ipc_p99_no_a11y", "  the same, no accessibility bus: p99", "µs"},
    {"ipc_bridge_world_median", "  posted from the relay's world: median", "µs"},
    {"ipc_bridge_world_p99", "  posted from the relay's world: p99", "µs"},
    {"ipc_bridge_world_median_no_a11y", "  relay's world, no accessibility bus: median", "µs"},
    {"ipc_bridge_world_p99_no_a11y", "  relay's world, no accessibility bus: p99", "µs"},
    {"hold_large_call", "main thread held by a tab's 60 MiB call", "ms"},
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

constexpr const char* kWithoutA11y[] = {"NO_AT_BRIDGE=1", "WEBKIT_A11Y_BUS_ADDRESS="};
// The row keys above spell this ending out, so a change here must be made there too.
constexpr const char* kA11ySuffix = "_no_a11y";

// Whether the session bus gives the toolkit an accessibility bus.
bool session_has_a11y_bus() {
  // The variable counts as soon as it is set, whatever its value.
  if (std::getenv("NO_AT_BRIDGE")) return false;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  // A reply of the right type is enough and the address in it is not read. An error or five
  // seconds without an answer gives null, which counts as no bus.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus",
                                                "org.a11y.Bus", "GetAddress", nullptr,
                                                G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                                                5000, nullptr, nullptr);
  // Released before the reply is looked at, so both ways out have given the connection back.
  g_object_unref(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Taken from the running executable rather than from argv[0], so the floor is found whatever the
// working directory.
std::string own_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// The browser's side is this same executable started again in its --browser form. The NS argument
// that main expects after the mode is not part of this list.
std::vector<std::string> command_of(const Job& job) {
  if (job.side == Side::Browser)
    return {std::filesystem::read_symlink("/proc/self/exe"), "--browser", job.mode};
  return {own_dir() + "/webkit-floor", job.mode};
}

// Pads to `width` columns, counting characters rather than bytes.
std::string pad(std::string text, std::size_t width) {
  std::size_t columns = 0;
  // In UTF-8 every byte of a character after its first has 10 as its top bits, so those are not
  // counted. "µs" is three bytes but two columns, and padding it to 6 adds four spaces. A text
  // already wider than its column is left whole.
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  if (columns < width) text.append(width - columns, ' ');
  return text;
}

std::string cell(const std::vector<double>& values) {
  if (values.empty()) return "—";
  char buf[96];
  // The percentiles 0 and 100 are the smallest and largest value. The values 3, 1 and 2 come out
  // as "2.0 (1.0–3.0)".
  std::snprintf(buf, sizeof buf, "%.1f (%.1f–%.1f)", percentile(values, 50), percentile(values, 0),
                percentile(values, 100));
  return buf;
}

std::string ratio(const std::vector<double>& browser, const std::vector<double>& floor) {
  // Without values on both sides there is nothing to compare. Medians of 30 for the browser and 20
  // for the floor give "1.50×", so above 1 the browser's figure is the larger.
  if (browser.empty() || floor.empty()) return "—";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f×", percentile(browser, 50) / percentile(floor, 50));
  return buf;
}

void print_table(int runs, const Figures& browser, const Figures& floor,
                 const std::map<std::string, int>& failures, bool every_row) {
  // The maps are const and a figure may be absent, so a missing key gives an empty list, which the
  // cells show as a dash.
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
    // In a full run a row without values still appears, as dashes, so a figure that went missing
    // can be noticed. With --only, rows that neither side filled are dropped.
    if (!every_row && b.empty() && f.empty()) continue;
    std::printf("%s%s%s%s%s\n", pad(row.title, 48).c_str(), pad(row.unit, 6).c_str(),
                pad(cell(b), 28).c_str(), pad(cell(f), 28).c_str(), ratio(b, f).c_str());
  }
  std::printf(
      "\nEach run is a new process on a fresh profile. IPC and \"2 + 2\": median or p99 of one "
      "run's\n%d and %d sequential calls, timed natively from one call's arrival to the next's; "
      "the IPC\ncalls come after as many others, which give \"a page's first calls\". "
      "Navigation:\n%d a run, each one sample. The first tab includes the browser's 300 ms wait. "
      "Memory: VmRSS of\nthe process and all its descendants; the floor has the main web view "
      "besides one per tab,\neach tab shown until loaded and drawn, then hidden. \"The same, floor "
      "on ...\": the floor's\ntwo windows show the browser's own chrome and terms documents "
      "instead of an empty page.\n",
      kIpcCalls, kScriptCalls, kNavigations);
  // The session is asked about its bus here, after the rounds are over, and not at the time of
  // each run.
  std::printf(
      "Accessibility: %s\n\"No accessibility bus\": the same runs with NO_AT_BRIDGE=1 and "
      "WEBKIT_A11Y_BUS_ADDRESS empty.\n\"Posted from the relay's world\": as many get_tabs "
      "posted straight to the bridge's handler\nfrom the isolated world the relay runs in, in "
      "its form: the page API without its hop to the relay.\nThe hold: the longest gap "
      "between the chrome's get_tabs calls, one after the other, while\na built-in tab's call "
      "of %d MiB of text is read; the floor: a second page's message to a\nbare handler that "
      "reads it.\n",
      session_has_a11y_bus()
          ? "this session's bus gives the toolkit an accessibility bus; the first IPC rows ran "
            "with it."
          : "this session has no accessibility bus: both IPC rows ran without one.",
      kLargeCallMiB);
  for (auto& [job, count] : failures)
    std::printf("failed runs of %s: %d (their figures are missing)\n", job.c_str(), count);
}

// Runs every job, or those whose mode `only` names.
int run_all(int runs, const std::set<std::string>& only) {
  // With no filter everything is wanted, "peers" included.
  auto wanted = [&](const std::string& mode) { return only.empty() || only.count(mode) > 0; };
  Figures browser, floor;
  std::map<std::string, int> failures;
  for (int round = 1; round <= runs; ++round) {
    std::fprintf(stderr, "bench: round %d of %d\n", round, runs);
    for (const Job& job : kJobs) {
      // "ipc" is not a mode but a group, so it is matched by the job's flag: --only ipc starts the
      // calls and large_call jobs, while --only calls starts just the four calls jobs.
      if (!wanted(job.mode) && !(job.ipc && only.count("ipc"))) continue;
      std::vector<std::string> env;
      if (job.without_a11y) env.assign(std::begin(kWithoutA11y), std::end(kWithoutA11y));
      RunResult run = spawn_run(command_of(job), env);
      // Failures are counted under this name, for example "floor calls (no accessibility bus)", so
      // the two environments of one mode are kept apart.
      std::string name = std::string(job.side == Side::Browser ? "browser " : "floor ") + job.mode +
                         (job.without_a11y ? " (no accessibility bus)" : "");
      if (!run.ok) ++failures[name];
      Figures& into = job.side == Side::Browser ? browser : floor;
      for (auto& [key, values] : run.figures) {
        // The suffix keeps the two environments from mixing in one median, as both report the same
        // keys.
        auto& to = into[job.without_a11y ? key + kA11ySuffix : key];
        // Values are appended, not averaged per run, so a figure reported several times in a run
        // weighs as that many samples in the median.
        to.insert(to.end(), values.begin(), values.end());
      }
    }
  }
  // With --only peers no job has run, all three maps are empty, and the first table is left out
  // altogether.
  if (!browser.empty() || !floor.empty() || !failures.empty())
    print_table(runs, browser, floor, failures, only.empty());
  // The exit status reflects failed runs of the first table alone; a peer that is absent or never
  // loads does not change it.
  if (!wanted("peers")) return failures.empty() ? 0 : 1;
  PeerTable peers;
  // The peers get rounds of their own, after all jobs are done, so the other browsers do not run
  // between the runs of the first table.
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
  // This has to come before the options are parsed, because the loop below does not know --browser
  // and would answer with the usage text. NS is parsed as 64 bits wide, the width of the clock's
  // nanoseconds.
  if (argc == 4 && std::strcmp(argv[1], "--browser") == 0)
    run_browser_mode(argv[2], std::strtoll(argv[3], nullptr, 10));
  int runs = kMinRuns;
  std::set<std::string> only;
  bool usage = false;
  // Options are read in pairs of name and value. --help takes no value, so it is tested before the
  // check that one follows.
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s", kUsage);
      return 0;
    } else if (i + 1 >= argc) {
      usage = true;
    } else if (std::strcmp(argv[i], "--runs") == 0) {
      // Text that is not a number gives 0, which the minimum below turns down along with values
      // that are too small.
      runs = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--only") == 0) {
      std::istringstream modes(argv[i + 1]);
      // Repeated --only options add up, and a mode named twice is held once. The empty item in
      // "calls,,menu" is kept too, and refused below because no job has an empty mode.
      for (std::string mode; std::getline(modes, mode, ',');) only.insert(mode);
    } else {
      usage = true;
    }
  }
  // A misspelt mode is caught here, before anything is started; otherwise it would match no job
  // and simply run nothing. One unknown name is enough to refuse the whole command line.
  for (const std::string& mode : only)
    usage |= mode != "peers" && mode != "ipc" && std::none_of(std::begin(kJobs), std::end(kJobs),
                                             [&](const Job& job) { return mode == job.mode; });
  if (usage || runs < kMinRuns) {
    std::fprintf(stderr, "%s", kUsage);
    // Distinct from 1, which means that the benchmarks ran but some of the runs failed.
    return 2;
  }
  return run_all(runs, only);
}

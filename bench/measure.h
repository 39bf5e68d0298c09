#pragma once
// What the browser's runs and the floor's runs share: one clock that every
// process of a benchmark agrees on, a main loop that sleeps until something
// happens, figures written to standard output, and the memory of a process
// tree. Knows GLib, nothing of the browser.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalmora::bench {

using namespace std::chrono_literals;

// Nanoseconds on the monotonic clock, comparable across the processes of a run.
std::int64_t now_ns();
double ms_between(std::int64_t from_ns, std::int64_t to_ns);

// Iterates the default main context, sleeping until it has work, until `done`
// holds or the time runs out. Gives whether `done` holds.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);
void run_for(std::chrono::milliseconds duration);

// One figure of this run, as the line "name value" on standard output.
void report(const std::string& name, double value);
// Ends a run that could not measure what it set out to: the reason on
// standard error, a failing exit status.
[[noreturn]] void give_up(const std::string& reason);

// VmRSS summed over process `root` (this one by default) and all its
// descendants, in MiB: libraries shared between the processes count once
// for each.
double tree_rss_mib(int root = 0);
// The proportional set size of the same tree, in MiB: each shared page is
// split between the processes that map it, so the sum is what the tree costs.
double tree_pss_mib(int root = 0);

// The times between consecutive arrivals of sequential calls, in µs: each is
// one full round trip (answer out, next request in).
std::vector<double> intervals_us(const std::vector<std::int64_t>& arrivals);
// The longest time between consecutive arrivals while [from, to] lasted, in
// ms: how long the main thread that notes them was held at the most.
double longest_gap_ms(const std::vector<std::int64_t>& arrivals, std::int64_t from,
                      std::int64_t to);
// Nearest-rank percentile, `p` in (0, 100]; NaN for no values.
double percentile(std::vector<double> values, double p);
// Reports the median and p99 of round trips as `figure`_median and `figure`_p99.
void report_round_trips(const std::string& figure, const std::vector<double>& trips);

// How many calls one run makes for the sequential-call figures.
inline constexpr int kIpcCalls = 1000;
inline constexpr int kScriptCalls = 50;
// The large call of the hold figure, from a second page while the first
// calls the native side in a loop: this many MiB of text.
inline constexpr int kLargeCallMiB = 60;
// How many navigations one run makes.
inline constexpr int kNavigations = 3;
// Tab counts of the memory figures.
inline constexpr int kMemoryTabs[] = {1, 5, 10};
// Tabs of the built-in-page memory figure.
inline constexpr int kBuiltinTabs = 10;
// Left to the processes after the last load, before memory is read.
inline constexpr auto kMemorySettle = 1000ms;

// The outside page of the navigation and memory figures, for both sides.
inline constexpr const char* kLoopbackPath = "/page.html";
inline constexpr const char* kLoopbackPage =
    "<!doctype html><html><head><title>Loopback</title></head><body>"
    "<h1>A loopback page</h1><p>Plain text on a plain page, served from 127.0.0.1.</p>"
    "</body></html>";

}  // namespace kalmora::bench

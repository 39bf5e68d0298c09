/*
 * Starts each program that is installed, one after another, against a single loopback server, and
 * collects load time and memory under the program's name. The server stamps the moment the page
 * calls back, so a load time is the difference between that stamp and the start time handed to the
 * callback. Samples pile up in the caller's table over repeated rounds, and printing reduces them
 * to medians. A program that is missing or never calls back leaves no sample for that round.
 */
#include "peers/peers.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "peers/beacon_server.h"
#include "measure.h"
#include "spawn_run.h"

namespace kalmora::bench {
namespace {

constexpr auto kBeaconTimeout = 60s;

struct Peer {
  std::string name;
  // Builds the command line for a page address; its first element is also what decides whether the
  // program can be run.
  std::function<std::vector<std::string>(const std::string& url)> argv;
  std::vector<std::string> env;
};

std::string self() { return std::filesystem::read_symlink("/proc/self/exe"); }

const std::vector<Peer>& peers() {
  // GNOME Web's web processes refuse to start sandboxed as root; only then
  // is the sandbox turned off, as Chromium needs --no-sandbox as root.
  static const std::vector<Peer> list = {
      {"browser", [](auto&) { return std::vector<std::string>{self(), "--browser", "beacon", "0"}; },
       {}},
      {"floor",
       [](auto&) {
         return std::vector<std::string>{
             std::filesystem::path(self()).parent_path() / "webkit-floor", "beacon", "0"};
       },
       {}},
      {"surf", [](auto& url) { return std::vector<std::string>{"surf", url}; }, {}},
      {"GNOME Web",
       [](auto& url) { return std::vector<std::string>{"epiphany", "--private-instance", url}; },
       geteuid() == 0 ? std::vector<std::string>{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"}
                      : std::vector<std::string>{}},
  };
  return list;
}

bool on_path(const std::string& program) {
  // A name with a slash is a path already and is tested as it stands, which covers the browser and
  // the floor; the bare names go through PATH.
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  // For "/bin:/usr/bin", 13 characters long, start goes 0, 5, 14 and the loop ends. The last
  // directory has no colon after it, so its end is set to the length of the string.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& peer_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (auto& p : peers()) out.push_back(p.name);
    return out;
  }();
  return names;
}

void run_peers_round(PeerTable& table) {
  BeaconServer server;
  const std::string url = server.page_url();
  for (const Peer& peer : peers()) {
    auto argv = peer.argv(url);
    if (!on_path(argv[0])) continue;
    auto env = peer.env;
    env.push_back("KALMORA_BENCH_URL=" + url);
    // The server keeps only the first beacon since a reset, so without this the previous program's
    // time would be taken for this one's.
    server.reset();
    spawn_measured(argv, env, [&](pid_t pid, std::int64_t started) {
      auto deadline = std::chrono::steady_clock::now() + kBeaconTimeout;
      // Sleeping between looks does not blur the figure, because the time was noted when the
      // request arrived, not when this loop sees it.
      while (!server.beacon_at() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
      if (!server.beacon_at()) {
        std::fprintf(stderr, "bench: %s never loaded the beacon page\n", peer.name.c_str());
        return;
      }
      table[peer.name].load_ms.push_back(ms_between(started, server.beacon_at()));
      std::this_thread::sleep_for(kMemorySettle);
      // Read from the started process down, so helper processes descended from it are included.
      table[peer.name].pss_mib.push_back(tree_pss_mib(pid));
    });
  }
}

void print_peers(const PeerTable& table) {
  // The pointer to member picks which of the two sample lists to reduce, so one helper serves both
  // rows.
  auto median = [&](const std::string& name, auto member) {
    auto it = table.find(name);
    if (it == table.end() || (it->second.*member).empty()) return std::string("—");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", percentile(it->second.*member, 50));
    return std::string(buf);
  };
  std::printf("\nPeers: the same loopback page in each program, medians over the runs\n\n");
  std::printf("%-44s", "figure");
  for (auto& name : peer_names()) std::printf("%-14s", name.c_str());
  std::printf("\n%-44s", "process start to the page's load beacon, ms");
  for (auto& name : peer_names()) std::printf("%-14s", median(name, &PeerFigures::load_ms).c_str());
  std::printf("\n%-44s", "memory (PSS) on that page, MiB");
  for (auto& name : peer_names()) std::printf("%-14s", median(name, &PeerFigures::pss_mib).c_str());
  std::printf(
      "\n\nThe browser opens its first tab 300 ms after start, on its terms page, and then "
      "loads the\npage as a navigation; the others are given the address at start. A "
      "program that is not\ninstalled shows —.\n");
}

}  // namespace kalmora::bench

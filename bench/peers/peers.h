#pragma once
// The browser beside other browsers on this machine: the floor, surf and
// GNOME Web, each started as a new process on a fresh profile and timed by
// one method, process start to the beacon of a loopback page that has
// loaded, then its memory on that page.

#include <map>
#include <string>
#include <vector>

namespace kalmora::bench {

struct PeerFigures {
  std::vector<double> load_ms, pss_mib;
};
using PeerTable = std::map<std::string, PeerFigures>;

// The programs in the order of the table's columns.
const std::vector<std::string>& peer_names();
// One run of each program that can be found, into `table` by name.
void run_peers_round(PeerTable& table);
void print_peers(const PeerTable& table);

}  // namespace kalmora::bench

#pragma once
// A loopback HTTP server for the peer figures: it serves one page that calls
// back when it has loaded, and notes when that call arrived. The same page
// and the same moment for every browser measured, ours included.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace kalmora::bench {

class BeaconServer {
 public:
  BeaconServer();  // listens on a free port of 127.0.0.1 at once
  ~BeaconServer();
  BeaconServer(const BeaconServer&) = delete;
  BeaconServer& operator=(const BeaconServer&) = delete;

  std::string page_url() const;
  // now_ns() when the page's beacon first arrived since the last reset, or 0.
  std::int64_t beacon_at() const { return beacon_at_; }
  void reset() { beacon_at_ = 0; }

 private:
  void run();
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> beacon_at_{0};
  std::thread thread_;
};

}  // namespace kalmora::bench

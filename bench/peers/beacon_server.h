#pragma once
// The loopback page of the peer figures: it calls back when it has loaded,
// and the server notes when that call arrived. The same page and the same
// moment for every browser measured, ours included.

#include <atomic>
#include <cstdint>
#include <string>

#include "e2e/loopback/loopback_server.h"

namespace kalmora::bench {

class BeaconServer {
 public:
  BeaconServer();
  std::string page_url() const { return server_.url("/page.html"); }
  // now_ns() when the page's beacon first arrived since the last reset, or 0.
  std::int64_t beacon_at() const { return beacon_at_; }
  void reset() { beacon_at_ = 0; }

 private:
  std::atomic<std::int64_t> beacon_at_{0};
  testing::LoopbackServer server_;  // last: its thread notes into beacon_at_
};

}  // namespace kalmora::bench

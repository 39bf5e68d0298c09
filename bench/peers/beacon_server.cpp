#include "peers/beacon_server.h"

#include "measure.h"

namespace kalmora::bench {

BeaconServer::BeaconServer() {
  // The same outside page as the navigation and memory figures, plus the
  // call back once it has loaded.
  std::string page = kLoopbackPage;
  page.insert(page.rfind("</body>"),
              "<script>addEventListener('load', () => fetch('/beacon'));</script>");
  server_.serve("/page.html", page);
  server_.serve("/beacon", "");
  server_.observe([this](const std::string& path) {
    std::int64_t none = 0;
    if (path == "/beacon") beacon_at_.compare_exchange_strong(none, now_ns());
  });
}

}  // namespace kalmora::bench

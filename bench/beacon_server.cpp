/*
 * Serves one page from a background thread, one connection at a time, on a loopback socket the
 * constructor opens. The page's script requests /beacon after its load event, and the first such
 * request stores its time in an atomic that the owner reads and resets from its own thread. Any
 * other request gets the page.
 */
#include "bench/beacon_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/measure.h"

namespace kalmora::bench {
namespace {

// The same outside page as the navigation and memory figures, plus the call
// back once it has loaded.
std::string beacon_page() {
  std::string page = kLoopbackPage;
  page.insert(page.rfind("</body>"),
              "<script>addEventListener('load', () => fetch('/beacon'));</script>");
  return page;
}

void answer(int client, const std::string& body) {
  std::string response = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                         "Content-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  for (std::size_t sent = 0; sent < response.size();) {
    ssize_t n = write(client, response.data() + sent, response.size() - sent);
    if (n <= 0) break;
    sent += std::size_t(n);
  }
}

}  // namespace

BeaconServer::BeaconServer() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd_, 16);
  socklen_t len = sizeof addr;
  // The port was left at 0, so the kernel picked one; it is read back before the thread starts.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

BeaconServer::~BeaconServer() {
  stop_ = true;
  // An idle run() sees the flag within its 50 ms poll; joining first keeps it from using a closed
  // descriptor.
  thread_.join();
  close(fd_);
}

std::string BeaconServer::page_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/page.html";
}

void BeaconServer::run() {
  const std::string page = beacon_page();
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int client = accept(fd_, nullptr, nullptr);
    if (client < 0) continue;
    timeval timeout{0, 200000};
    // A client that sends nothing holds the only serving thread for 200 ms per read, not forever.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buf[4096];
    while (request.find("\r\n") == std::string::npos) {
      ssize_t n = read(client, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, std::size_t(n));
    }
    if (request.starts_with("GET /beacon")) {
      std::int64_t none = 0;
      // Swaps only while the value is 0, so a repeated beacon keeps the first time.
      beacon_at_.compare_exchange_strong(none, now_ns());
      answer(client, "");
    } else {
      answer(client, page);
    }
    close(client);
  }
}

}  // namespace kalmora::bench

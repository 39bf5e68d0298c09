#pragma once
// A tiny HTTP server on 127.0.0.1 for outside pages in tests.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kalmora::testing {

class LoopbackServer {
 public:
  LoopbackServer();  // listens on a free port at once
  ~LoopbackServer();
  // Serves `body` as text/html (or `type`) at `path`.
  void serve(const std::string& path, std::string body, std::string type = "text/html");
  // Answers `path` with a redirect (`status`, e.g. 302) to `location`.
  void redirect(const std::string& path, std::string location, int status = 302);
  // Calls `observer` with the path of each request as it arrives, on the
  // server's thread.
  void observe(std::function<void(const std::string& path)> observer);
  std::string url(const std::string& path) const;
  int port() const { return port_; }

 private:
  void run();
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  std::map<std::string, std::pair<int, std::string>> redirects_;
  std::function<void(const std::string&)> observer_;
  std::thread thread_;
};

}  // namespace kalmora::testing

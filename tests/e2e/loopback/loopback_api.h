#pragma once
// A stub HTTP API on 127.0.0.1 for pages that call outside services from a
// script: answers POST requests by path with a status and a JSON body, allows
// any origin (CORS, preflight included), can leave a path unanswered, and
// keeps every request it was sent.

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace kalmora::testing {

struct ApiRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // as sent, without "?"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class LoopbackApi {
 public:
  LoopbackApi();  // listens on a free port at once
  ~LoopbackApi();
  // Answers `path` with `status` and `body` (JSON text).
  void answer(const std::string& path, int status, std::string body);
  // Accepts requests for `path` and never answers them.
  void never_answer(const std::string& path);
  std::string url(const std::string& path) const;
  // The requests other than preflights, oldest first.
  std::vector<ApiRequest> requests() const;
  void clear_requests();

 private:
  struct Route {
    int status = 200;
    std::string body;
    bool hang = false;
  };
  void run();
  void serve(int client);
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<ApiRequest> requests_;
  std::vector<std::thread> clients_;
  std::thread thread_;
};

}  // namespace kalmora::testing

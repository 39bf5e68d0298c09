#include "e2e/loopback/loopback_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "e2e/loopback/loopback_socket.h"

namespace kalmora::testing {
namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// One write may take only part of the text, so this loops until all is sent. On an error it gives
// up silently, as the client has probably gone.
void write_all(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n <= 0) return;
    sent += std::size_t(n);
  }
}

// Reads one request: head, then as much body as Content-Length says.
bool read_request(int fd, ApiRequest& req) {
  std::string data;
  char buf[4096];
  std::size_t head_end;
  // The head may arrive in pieces, so the search covers all the data so far and finds a blank line
  // split between two reads. A closed connection or a read timeout ends the attempt.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, std::size_t(n));
  }
  std::string head = data.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  auto sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
  req.method = first.substr(0, sp1);
  std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  // "/a?b=1" becomes path "/a" and query "b=1". Routes are matched on the path alone.
  auto q = target.find('?');
  req.path = target.substr(0, q);
  req.query = q == std::string::npos ? "" : target.substr(q + 1);
  // Here pos stands on the line break before the next header, hence the step of 2. The last header
  // has no break after it, so end is npos and the loop stops.
  for (std::size_t pos = line_end; pos != std::string::npos && pos < head.size();) {
    std::size_t start = pos + 2, end = head.find("\r\n", start);
    std::string line = head.substr(start, end == std::string::npos ? end : end - start);
    if (auto colon = line.find(':'); colon != std::string::npos)
      req.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
    pos = end;
  }
  std::size_t length = 0;
  if (auto it = req.headers.find("content-length"); it != req.headers.end())
    length = std::stoul(it->second);
  // The reads for the head may already have brought part of the body, so only the rest is read
  // below.
  req.body = data.substr(head_end + 4);
  while (req.body.size() < length) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    req.body.append(buf, std::size_t(n));
  }
  return true;
}

}  // namespace

LoopbackApi::LoopbackApi() {
  // The socket must exist before the thread starts, because run() polls it at once.
  fd_ = listen_on_loopback(port_);
  thread_ = std::thread([this] { run(); });
}

LoopbackApi::~LoopbackApi() {
  stop_ = true;
  // The accepting thread is joined first, since it is the one that adds to clients_; after that
  // the list can be walked. The socket is closed last, when nothing polls it any more.
  thread_.join();
  for (auto& t : clients_) t.join();
  close(fd_);
}

void LoopbackApi::answer(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  routes_[path] = {status, std::move(body), false};
}

void LoopbackApi::never_answer(const std::string& path) {
  std::lock_guard lock(mutex_);
  // The last field marks the route as hanging, so the status and body are not used.
  routes_[path] = {0, "", true};
}

std::string LoopbackApi::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ApiRequest> LoopbackApi::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackApi::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void LoopbackApi::run() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // Wakes every 50 ms even without a connection, so that the stop flag is noticed.
    if (poll(&p, 1, 50) <= 0) continue;
    int client = accept(fd_, nullptr, nullptr);
    if (client < 0) continue;
    clients_.emplace_back([this, client] { serve(client); });
  }
}

void LoopbackApi::serve(int client) {
  // A web view may open a connection and send nothing on it.
  timeval timeout{2, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ApiRequest req;
  if (!read_request(client, req)) {
    close(client);
    return;
  }
  const std::string cors = "Access-Control-Allow-Origin: *\r\n";
  // A browser's preflight is answered for every path and not recorded, so requests() lists only
  // the real calls. It allows whatever headers were asked for.
  if (req.method == "OPTIONS") {
    std::string asked = req.headers.count("access-control-request-headers")
                            ? req.headers["access-control-request-headers"]
                            : "content-type";
    write_all(client, "HTTP/1.1 204 No Content\r\n" + cors +
                          "Access-Control-Allow-Methods: POST, GET, OPTIONS\r\n"
                          "Access-Control-Allow-Headers: " +
                          asked +
                          "\r\nAccess-Control-Max-Age: 0\r\nContent-Length: 0\r\n"
                          "Connection: close\r\n\r\n");
    close(client);
    return;
  }
  Route route{404, R"({"error":"no such path"})", false};
  {
    // The route is copied so that the lock is not held while replying or hanging. The request is
    // recorded before the reply goes out, so a test that has seen the reply will find it, even for
    // an unknown path.
    std::lock_guard lock(mutex_);
    requests_.push_back(req);
    if (auto it = routes_.find(req.path); it != routes_.end()) route = it->second;
  }
  // Holds the connection open without a byte sent until the destructor sets the flag.
  if (route.hang) {
    while (!stop_) usleep(20000);
    close(client);
    return;
  }
  write_all(client, "HTTP/1.1 " + std::to_string(route.status) + " Stub\r\n" + cors +
                        "Content-Type: application/json\r\nContent-Length: " +
                        std::to_string(route.body.size()) + "\r\nConnection: close\r\n\r\n" +
                        route.body);
  close(client);
}

}  // namespace kalmora::testing

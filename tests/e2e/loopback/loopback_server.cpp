/*
 * Answers HTTP requests from one background thread, one connection at a time. The constructor
 * binds the socket before starting that thread, so the port is fixed by the time url() can be
 * called. Callers may change pages, redirects and the observer while run() looks them up, so one
 * mutex guards all three.
 */
#include "e2e/loopback/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "e2e/loopback/loopback_socket.h"

namespace kalmora::testing {

LoopbackServer::LoopbackServer() {
  fd_ = listen_on_loopback(port_);
  thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
  // The accept loop sees the flag within about 50 ms when idle; the socket is closed only after
  // the join, while no thread can still be polling it.
  stop_ = true;
  thread_.join();
  close(fd_);
}

void LoopbackServer::serve(const std::string& path, std::string body, std::string type) {
  std::lock_guard lock(mutex_);
  pages_[path] = {std::move(type), std::move(body)};
}

void LoopbackServer::redirect(const std::string& path, std::string location, int status) {
  std::lock_guard lock(mutex_);
  redirects_[path] = {status, std::move(location)};
}

void LoopbackServer::observe(std::function<void(const std::string& path)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::run() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int client = accept(fd_, nullptr, nullptr);
    if (client < 0) continue;
    // A web view may open a connection and send nothing on it.
    timeval timeout{0, 200000};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buf[4096];
    // Reads up to the blank line that ends the headers; a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(client, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, std::size_t(n));
    }
    std::string path = "/";
    // "GET /a?x=1 HTTP/1.1" gives "/a?x=1", then "/a" below; a silent connection keeps "/".
    if (auto sp = request.find(' '); sp != std::string::npos)
      path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    if (auto q = path.find('?'); q != std::string::npos) path.resize(q);
    std::string status = "200 OK", type = "text/plain", body = "not found", extra;
    {
      std::lock_guard lock(mutex_);
      // Runs with the mutex held, so an observer must not call serve(), redirect() or observe().
      if (observer_) observer_(path);
      auto it = pages_.find(path);
      auto moved = redirects_.find(path);
      // A redirect wins over a page registered at the same path.
      if (moved != redirects_.end()) {
        status = std::to_string(moved->second.first) + " Redirect";
        extra = "Location: " + moved->second.second + "\r\n";
        body.clear();
      } else if (it == pages_.end()) {
        status = "404 Not Found";
      } else {
        std::tie(type, body) = it->second;
      }
    }
    std::string response = "HTTP/1.0 " + status + "\r\n" + extra + "Content-Type: " + type +
                           "; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
    // write() may take only part of the response, so the rest is sent from where it stopped.
    for (std::size_t sent = 0; sent < response.size();) {
      ssize_t n = write(client, response.data() + sent, response.size() - sent);
      if (n <= 0) break;
      sent += std::size_t(n);
    }
    close(client);
  }
}

}  // namespace kalmora::testing

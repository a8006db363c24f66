#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the web client and the promotion panel: one
// thread accepts, one thread per connection answers from a table of routes, and every request
// target is recorded. Replies can be slowed, left without a length, or made endless.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/scoped_env.h"

namespace jade::testing {

class HttpTestServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::string extraHeaders;  // full lines, each ending in "\r\n"
    int delayMs = 0;           // before the reply starts
    bool omitLength = false;   // no Content-Length: the body ends when the connection closes
    bool endless = false;      // headers without a length, then a byte every 20 ms, never done

    static Response Ok(std::string body, std::string type = "text/plain") {
      Response r;
      r.body = std::move(body);
      r.contentType = std::move(type);
      return r;
    }
    static Response Status(int status, std::string extra = "") {
      Response r;
      r.status = status;
      r.extraHeaders = std::move(extra);
      return r;
    }
    static Response Endless() {
      Response r;
      r.endless = true;
      return r;
    }
    Response Delayed(int ms) const {
      Response r = *this;
      r.delayMs = ms;
      return r;
    }
    Response WithoutLength() const {
      Response r = *this;
      r.omitLength = true;
      return r;
    }
  };

  HttpTestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0)
      throw std::runtime_error("test server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~HttpTestServer() {
    stop_ = true;
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    ::close(listener_);
  }

  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  // `path` is matched without the query; unknown paths get a 404.
  void Route(const std::string& path, Response response) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(response);
  }
  struct Incoming {
    std::string method;
    std::string target;
    std::string contentType;
    std::string body;
  };
  // Every request in the order it arrived, body and all.
  std::vector<Incoming> Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

  // Request targets (path and query) in the order they arrived.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int Count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](const std::string& r) {
      return std::string_view(r).substr(0, r.find('?')) == path;
    }));
  }

  // A loopback port nobody listens on (bound for a moment, then released).
  static int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] {
        Answer(fd);
        ::close(fd);
      });
    }
  }

  bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Waits in small steps so that the server can stop in the middle.
  bool Sleep(int ms) {
    for (int t = 0; t < ms && !stop_; t += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stop_;
  }

  void Answer(int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    const size_t sp1 = request.find(' ');
    const size_t sp2 = request.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    const std::string target = request.substr(sp1 + 1, sp2 - sp1 - 1);
    const size_t headEnd = request.find("\r\n\r\n") + 4;
    Incoming got{request.substr(0, sp1), target, Header(request, "content-type"), request.substr(headEnd)};
    const std::size_t length = std::strtoul(Header(request, "content-length").c_str(), nullptr, 10);
    while (got.body.size() < length && !stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      got.body.append(buf, static_cast<size_t>(n));
    }
    std::optional<Response> found;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(target);
      received_.push_back(std::move(got));
      auto it = routes_.find(target.substr(0, target.find('?')));
      if (it != routes_.end()) found = it->second;
    }
    Response r = found ? *found : Response::Status(404);
    if (r.delayMs > 0 && !Sleep(r.delayMs)) return;
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType +
                       "\r\nConnection: close\r\n" + r.extraHeaders;
    if (r.endless) {
      if (!SendAll(fd, head + "\r\n")) return;
      while (Sleep(20))
        if (!SendAll(fd, "x")) return;
      return;
    }
    if (!r.omitLength) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    SendAll(fd, head + "\r\n" + r.body);
  }

  // A header's value in the request head, its name matched without case; empty when absent.
  static std::string Header(const std::string& head, std::string_view name) {
    std::string lower = head.substr(0, head.find("\r\n\r\n"));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string key = "\r\n" + std::string(name) + ":";
    const size_t at = lower.find(key);
    if (at == std::string::npos) return {};
    size_t from = at + key.size();
    const size_t end = head.find("\r\n", from);
    while (from < end && head[from] == ' ') ++from;
    return head.substr(from, end - from);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requests_;
  std::vector<Incoming> received_;
};


}  // namespace jade::testing

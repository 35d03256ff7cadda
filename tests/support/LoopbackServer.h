#pragma once
// A small HTTP server of the test's own on 127.0.0.1, served one connection at a time from its own
// thread; every answer closes its connection. Answers come from canned routes by path (Route, 404
// otherwise; an answer may wait before it is sent, a wait that ends early when the server stops),
// or from a responder that writes the whole raw response (Respond) and may hold a connection
// unanswered until the server stops.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class LoopbackServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    int delay_ms = 0;
  };
  // The raw response to a request for `path`; nothing holds the connection open, unanswered.
  using Responder = std::function<std::optional<std::string>(const std::string& path)>;

  LoopbackServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listen_fd_, 16) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "loopback server could not start: " << std::strerror(errno);
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackServer() {
    if (thread_.joinable()) {
      const char byte = 1;
      if (write(wake_[1], &byte, 1) != 1) ADD_FAILURE() << "could not wake the server";
      thread_.join();
    }
    for (int fd : held_) close(fd);
    for (int fd : {listen_fd_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Route(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(answer);
  }
  void Respond(Responder responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
  }
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int Port() const { return port_; }
  int Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // Pieces of raw responses, for responders.
  static std::string Head(int status, const std::string& extra) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n" + extra + "\r\n";
  }
  static std::string Sized(int status, const std::string& body, const std::string& extra = "") {
    return Head(status, extra + "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
  }

 private:
  // False when the server is stopping.
  bool Wait(int ms) {
    pollfd fd{wake_[0], POLLIN, 0};
    return poll(&fd, 1, ms) == 0;
  }
  void Run() {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (!Serve(fd)) return;
    }
  }
  // Answers (and closes) or holds `fd`; false when the server is stopping.
  bool Serve(int fd) {
    // Bounded either way: a stuck client never stalls the server for long.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, size_t(n));
      if (request[0] == 0x16) break;  // a TLS handshake: this server speaks plain HTTP only
    }
    std::string path;
    if (request.rfind("GET ", 0) == 0) path = request.substr(4, request.find(' ', 4) - 4);
    Responder responder;
    Answer a{404, "", 0};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_;
      responder = responder_;
      if (auto it = routes_.find(path); it != routes_.end()) a = it->second;
    }
    std::string out;
    if (responder) {
      std::optional<std::string> response = responder(path);
      if (!response) {
        held_.push_back(fd);
        return true;
      }
      out = std::move(*response);
    } else {
      if (a.delay_ms > 0 && !Wait(a.delay_ms)) {
        close(fd);
        return false;
      }
      out = Sized(a.status, a.body);
    }
    for (size_t sent = 0; sent < out.size();) {
      const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;  // the client gave up (a size cap, a timeout): fine
      sent += size_t(n);
    }
    close(fd);
    return true;
  }

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Answer> routes_;
  Responder responder_;
  int requests_ = 0;
  std::vector<int> held_;  // touched by the server thread only until it is joined
};

/*
 * Answers HTTP GET requests for tests from one thread that polls the listening socket together
 * with a wake pipe. The constructor sets up the sockets and starts the thread; the destructor
 * writes to the pipe, joins, and then closes the descriptors. The routes and the request count are
 * shared with the test's thread under the mutex, so routes can be added or replaced while the
 * server runs.
 */
#pragma once
// A small HTTP server of the test's own on 127.0.0.1, serving canned answers by path from its own
// thread, one connection at a time. An answer may wait before it is sent (a slow server); the
// wait ends early when the server stops, so no test waits for it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class LoopbackServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    int delay_ms = 0;
  };

  LoopbackServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still 0, so bind lets the system pick a free one and getsockname reads
    // it back for Url. Parallel test runs therefore don't compete for a fixed port.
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
      // The byte is never read, so the pipe stays readable and ends whichever poll the thread
      // reaches next, in Run or in Wait. Closing comes after the join, when nothing uses the
      // descriptors any more.
      if (write(wake_[1], &byte, 1) != 1) ADD_FAILURE() << "could not wake the server";
      thread_.join();
    }
    for (int fd : {listen_fd_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }

  void Route(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(answer);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Counts each connection served, including those answered with 404.
  int Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // False when the server is stopping.
  bool Wait(int ms) {
    pollfd fd{wake_[0], POLLIN, 0};
    // poll returns 0 only when the time ran out with the pipe still silent.
    return poll(&fd, 1, ms) == 0;
  }
  void Run() {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before accept, so a connection still waiting when the server stops is not served.
      if (fds[1].revents) return;
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const bool go_on = Serve(fd);
      close(fd);
      if (!go_on) return;
    }
  }
  bool Serve(int fd) {
    // A client that connects and then stays silent holds up a single recv or send for two seconds
    // at most, so the only thread gets free again.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, size_t(n));
    }
    std::string path;
    // "GET /a HTTP/1.1" has its second space at index 6, so two characters from index 4 give "/a".
    // A query string stays part of the path; any other method leaves the path empty.
    if (request.rfind("GET ", 0) == 0) path = request.substr(4, request.find(' ', 4) - 4);
    Answer a{404, "", 0};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_;
      // Copied under the lock, so the delay and the sending run without it and don't block Route
      // or Requests.
      if (auto it = routes_.find(path); it != routes_.end()) a = it->second;
    }
    if (a.delay_ms > 0 && !Wait(a.delay_ms)) return false;
    const std::string out =
        "HTTP/1.1 " + std::to_string(a.status) +
        " X\r\nConnection: close\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\n\r\n" +
        a.body;
    for (size_t sent = 0; sent < out.size();) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
      // hung up into an error instead of a SIGPIPE that would end the test program.
      const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    return true;
  }

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Answer> routes_;
  int requests_ = 0;
};

// A loopback server for tests that answers every connection with whatever bytes its script writes,
// HTTP or not: floods, broken framing, slow bodies. It listens on 127.0.0.1 only, serves at most a
// given number of connections, and stops by itself when its lifetime is over (or when destroyed).
//
//   HostileServer server([](HostileServer::Connection& c) { c.Send("HTTP/1.1 200 OK\r\n..."); });
//   download.Download(server.Url("/x").c_str());
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

class HostileServer {
 public:
  using Clock = std::chrono::steady_clock;

  class Connection {
   public:
    Connection(HostileServer& server, int fd) : m_server(server), m_fd(fd) {}
    // Sends all of bytes; false once the peer is gone or the server's time is up.
    bool Send(std::string_view bytes) {
      while (!bytes.empty()) {
        if (!Alive()) return false;
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        m_server.m_sent += static_cast<size_t>(n);
        bytes.remove_prefix(static_cast<size_t>(n));
      }
      return true;
    }
    // True while the server runs (its lifetime not over, not stopped).
    bool Alive() const { return !m_server.m_stopping && Clock::now() < m_server.m_deadline; }

   private:
    HostileServer& m_server;
    int m_fd;
  };
  using Script = std::function<void(Connection&)>;

  explicit HostileServer(Script script, int connections = 4,
                         std::chrono::milliseconds lifetime = std::chrono::milliseconds(10000))
      : m_script(std::move(script)), m_deadline(Clock::now() + lifetime) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 4) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this, connections] { Serve(connections); });
  }
  ~HostileServer() {
    m_stopping = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  int Port() const { return m_port; }
  std::u16string Url(const std::string& path) const {
    const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
    return std::u16string(url.begin(), url.end());
  }
  size_t BytesSent() const { return m_sent; }

 private:
  void Serve(int connections) {
    for (int served = 0; served < connections && !m_stopping && Clock::now() < m_deadline;) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++served;
      // A small send buffer, so that what was sent tells how much the client took.
      const int small = 64 << 10;
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      Connection c(*this, fd);
      if (ReadRequest(fd, c)) m_script(c);
      ::close(fd);
    }
  }

  // Reads up to the end of the request's header lines (bounded).
  bool ReadRequest(int fd, const Connection& c) {
    std::string request;
    char buf[4096];
    while (c.Alive() && request.size() < (64u << 10) && request.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      request.append(buf, static_cast<size_t>(n));
    }
    return request.find("\r\n\r\n") != std::string::npos;
  }

  Script m_script;
  const Clock::time_point m_deadline;
  std::atomic<bool> m_stopping{false};
  std::atomic<size_t> m_sent{0};
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

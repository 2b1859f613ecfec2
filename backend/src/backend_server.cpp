#include "backend_server.h"

#include "backend_pool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <thread>
#include <vector>

namespace hzb {

namespace {

constexpr int kListenBacklog = 1024;
constexpr size_t kFewestWorkers = 8;
// Each kept-alive connection holds a worker while it is open.
constexpr size_t kMostWorkers = 512;
constexpr time_t kReadTimeoutSeconds = 5;
// A request's head (request line and headers) arrives whole within this time of its first
// byte, however it trickles in.
constexpr auto kHeadTime = std::chrono::seconds(10);
constexpr size_t kLargestHead = 64 * 1024;
// Connections one client address may hold at once, and the workers kept for addresses that
// hold only a few.
constexpr size_t kConnectionsPerAddress = 128;
constexpr size_t kReserveWorkers = 128;
// Workers never given to a connection: they answer the refused ones.
constexpr size_t kSpareWorkers = 16;
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kRequestsPerConnection = 10000;
constexpr size_t kLargestBody = 64ull * 1024 * 1024;

using Clock = std::chrono::steady_clock;

int millisUntil(Clock::time_point when) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Waits up to `ms` for the socket to be readable (or writable); true when it is.
bool waitFor(int sock, short events, int ms) {
  pollfd p{sock, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, ms);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;
  }
}

std::string addressOf(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
  else if (addr.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
  return text;
}

int portOf(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  return 0;
}

// One connection's socket with the bytes read ahead of the server: the whole head of a
// request is read here first, within its time, and the server then parses it from memory.
class ConnectionStream : public httplib::Stream {
 public:
  explicit ConnectionStream(int sock) : sock_(sock) {}

  enum class Head { Complete, Closed, TooSlow, TooLarge };

  // Waits up to `ms` for the next request to begin; false when none did or `stop` says so.
  template <class Stop>
  bool awaitRequest(int ms, Stop stop) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!buffered()) {
      if (stop() || Clock::now() >= until) return false;
      if (waitFor(sock_, POLLIN, std::min(100, millisUntil(until)))) return true;
    }
    return true;
  }

  // Reads until the buffer holds a complete head, within kHeadTime.
  template <class Stop>
  Head readHead(Stop stop) {
    const auto until = Clock::now() + kHeadTime;
    size_t scanned = pos_;
    for (;;) {
      for (size_t i = scanned; i < buf_.size(); ++i) {
        if (buf_[i] != '\n') continue;
        // A blank line ends the head ("\r\n" or a bare "\n").
        if (i + 1 < buf_.size() && buf_[i + 1] == '\n') return Head::Complete;
        if (i + 2 < buf_.size() && buf_[i + 1] == '\r' && buf_[i + 2] == '\n') return Head::Complete;
      }
      scanned = buf_.size() >= 2 ? std::max(pos_, buf_.size() - 2) : pos_;
      if (buf_.size() - pos_ > kLargestHead) return Head::TooLarge;
      if (stop() || Clock::now() >= until) return Head::TooSlow;
      if (!waitFor(sock_, POLLIN, std::min(100, millisUntil(until)))) continue;
      if (fill() <= 0) return Head::Closed;
    }
  }

  // Reads and drops up to `bytes` (what is buffered first), for at most `ms`.
  void discard(std::uint64_t bytes, int ms) {
    const size_t held = std::min<std::uint64_t>(bytes, buf_.size() - pos_);
    pos_ += held;
    bytes -= held;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    char sink[kChunk];
    while (bytes > 0 && waitFor(sock_, POLLIN, millisUntil(until))) {
      const ssize_t n = receive(sink, static_cast<size_t>(std::min<std::uint64_t>(bytes, sizeof sink)));
      if (n <= 0) break;
      bytes -= static_cast<std::uint64_t>(n);
    }
  }

  bool is_readable() const override { return buffered() || waitFor(sock_, POLLIN, kReadTimeoutSeconds * 1000); }
  bool is_writable() const override { return waitFor(sock_, POLLOUT, kReadTimeoutSeconds * 1000); }

  ssize_t read(char* ptr, size_t size) override {
    if (!buffered()) {
      if (!waitFor(sock_, POLLIN, kReadTimeoutSeconds * 1000)) return -1;
      // Large reads (bodies) go straight to the caller.
      if (size >= kChunk) return receive(ptr, size);
      if (fill() <= 0) return -1;
    }
    const size_t n = std::min(size, buf_.size() - pos_);
    std::memcpy(ptr, buf_.data() + pos_, n);
    pos_ += n;
    if (pos_ == buf_.size()) {
      buf_.clear();
      pos_ = 0;
    }
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    ip = addressOf(addr);
    port = portOf(addr);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    ip = addressOf(addr);
    port = portOf(addr);
  }
  socket_t socket() const override { return sock_; }

 private:
  static constexpr size_t kChunk = 16 * 1024;

  bool buffered() const { return pos_ < buf_.size(); }

  ssize_t receive(char* ptr, size_t size) {
    for (;;) {
      const ssize_t n = ::recv(sock_, ptr, size, 0);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  // Appends what the socket has (it is readable); the count read, 0 at its end, -1 on errors.
  ssize_t fill() {
    if (pos_ > 0 && pos_ == buf_.size()) {
      buf_.clear();
      pos_ = 0;
    }
    const size_t old = buf_.size();
    buf_.resize(old + kChunk);
    const ssize_t n = receive(buf_.data() + old, kChunk);
    buf_.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    return n;
  }

  int sock_;
  std::string buf_;
  size_t pos_ = 0;
};

// Set by a handler that answered without reading the request's body: the connection ends
// after the answer, since what follows on it is that body. The body's stated length, if any,
// is read and dropped first, so that the client, still sending, gets to read the answer.
thread_local bool t_bodyLeftUnread = false;
thread_local std::uint64_t t_unreadLength = 0;

// Answers a connection that gets no worker, without waiting on it.
void refuseConnection(int sock) {
  static const std::string kBusy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: 5\r\n"
      "Connection: close\r\nContent-Length: 45\r\n\r\n{\"message\":\"too many connections from here\"}\n";
  [[maybe_unused]] const auto n = ::send(sock, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Ends a connection whose client may still be sending: what it sends is read and dropped for
// a moment after our side is shut, so that the answer reaches it before the connection is
// reset by unread bytes.
void closeUnread(int sock) {
  ::shutdown(sock, SHUT_WR);
  const auto until = Clock::now() + std::chrono::seconds(1);
  char sink[16 * 1024];
  while (waitFor(sock, POLLIN, millisUntil(until))) {
    const ssize_t n = ::recv(sock, sink, sizeof sink, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
}

}  // namespace

ConnectionGate::ConnectionGate(size_t workers, size_t perAddress, size_t reserve)
    : workers_(workers), perAddress_(perAddress), reserve_(reserve) {}

bool ConnectionGate::enter(const std::string& address) {
  constexpr size_t kReserveShare = 8;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = open_.find(address);
  const size_t held = it == open_.end() ? 0 : it->second;
  if (held >= perAddress_ || total_ >= workers_) return false;
  if (total_ >= workers_ - reserve_ && held >= kReserveShare) return false;
  ++open_[address];
  ++total_;
  return true;
}

void ConnectionGate::leave(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(address);
  if (it == open_.end()) return;
  if (--it->second == 0) open_.erase(it);
  --total_;
}

StandInServer::StandInServer() : gate_(kMostWorkers - kSpareWorkers, kConnectionsPerAddress, kReserveWorkers) {
  set_payload_max_length(kLargestBody);
  set_tcp_nodelay(true);
  set_read_timeout(kReadTimeoutSeconds, 0);
  set_write_timeout(kReadTimeoutSeconds, 0);
  set_keep_alive_timeout(kKeepAliveSeconds);
  set_keep_alive_max_count(kRequestsPerConnection);
  new_task_queue = []() -> httplib::TaskQueue* { return new GrowingPool(kFewestWorkers, kMostWorkers); };
  // Address reuse lets a restart bind at once; port sharing stays off, so a second server on
  // the same port fails to bind instead of taking half of the connections.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Runs before the body is read.
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const auto limit = bodyLimits_.find(req.path);
    if (limit == bodyLimits_.end()) return HandlerResponse::Unhandled;
    const bool sized = req.has_header("Content-Length");
    if (!sized && !req.has_header("Transfer-Encoding")) return HandlerResponse::Unhandled;  // no body
    const std::string length = req.get_header_value("Content-Length");
    const bool wellFormed =
        sized && !length.empty() && length.size() <= 18 && length.find_first_not_of("0123456789") == std::string::npos;
    if (wellFormed && std::stoull(length) <= limit->second) return HandlerResponse::Unhandled;
    if (sized && !wellFormed) return HandlerResponse::Unhandled;  // one the library refuses, or reads as none
    t_bodyLeftUnread = true;
    t_unreadLength = sized ? std::stoull(length) : 0;
    res.set_header("Connection", "close");
    if (!sized) {
      sendJson(res, 411, Json{{"error", "this route takes a body of a stated length"}});
    } else {
      sendJson(res, 413, Json{{"error", "the body is larger than this route takes (" + std::to_string(limit->second) +
                                            " bytes)"}});
    }
    return HandlerResponse::Handled;
  });
  set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.path.rfind("/storage/", 0) == 0) res.set_header("X-Content-Type-Options", "nosniff");
  });
}

bool StandInServer::bindExclusively(int port) {
  if (!bind_to_port("127.0.0.1", port)) return false;
  // The library listens with a short queue; a second listen() only lengthens it.
  ::listen(svr_sock_, kListenBacklog);
  return true;
}

void StandInServer::limitBody(const std::string& path, size_t bytes) { bodyLimits_[path] = bytes; }

bool StandInServer::process_and_close_socket(socket_t sock) {
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  const std::string address =
      ::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 ? addressOf(peer) : std::string();
  if (!gate_.enter(address)) {
    refuseConnection(sock);
    ::close(sock);
    return true;
  }
  ConnectionStream stream(sock);
  auto stopping = [this]() { return svr_sock_ == INVALID_SOCKET; };
  bool ok = true;
  t_bodyLeftUnread = false;
  t_unreadLength = 0;
  for (size_t left = kRequestsPerConnection; left > 0; --left) {
    if (!stream.awaitRequest(static_cast<int>(kKeepAliveSeconds * 1000), stopping)) break;
    const auto head = stream.readHead(stopping);
    if (head == ConnectionStream::Head::TooLarge) {
      static const std::string kTooLarge =
          "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
      stream.write(kTooLarge.data(), kTooLarge.size());
      t_bodyLeftUnread = true;
    }
    if (head != ConnectionStream::Head::Complete) break;
    bool closed = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!ok || closed || t_bodyLeftUnread) break;
  }
  if (t_bodyLeftUnread) {
    stream.discard(t_unreadLength, 2000);
    closeUnread(sock);
  }
  t_bodyLeftUnread = false;
  t_unreadLength = 0;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  gate_.leave(address);
  return ok;
}

}  // namespace hzb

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
// byte, however it trickles in; its body after that keeps up at least kLeastRate on average.
constexpr auto kHeadTime = std::chrono::seconds(10);
constexpr std::uint64_t kLeastRate = 64 * 1024;  // bytes a second
constexpr size_t kLargestHead = 64 * 1024;
// Connections that wait on their client, kept at once (for all addresses together).
constexpr size_t kMostWaiting = 256;
// Workers never given to a connection: they answer the refused ones and the ended ones' last steps.
constexpr size_t kSpareWorkers = 16;
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kRequestsPerConnection = 10000;
constexpr size_t kLargestBody = 64ull * 1024 * 1024;
// What a route takes that was given no limit of its own, and the largest body read from a
// caller whose key or token has not been checked.
constexpr size_t kSmallBody = 64 * 1024;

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
// Each wait on the client is reported to the gate, which may end the connection meanwhile.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int sock, ConnectionGate& gate) : sock_(sock), gate_(gate) {}

  enum class Head { Complete, Closed, TooSlow, TooLarge };

  // Waits up to `ms` for the next request to begin; false when none did or `stop` says so.
  // The first request is waited for as part of the connection's start, later ones idle.
  template <class Stop>
  bool awaitRequest(int ms, Stop stop, bool first) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    if (!first) gate_.phase(sock_, false, Clock::now());
    while (!buffered()) {
      if (stop() || Clock::now() >= until) return false;
      if (waitClient(std::min(100, millisUntil(until)))) return true;
    }
    return true;
  }

  // Reads until the buffer holds a complete head, within kHeadTime.
  template <class Stop>
  Head readHead(Stop stop, bool first) {
    requestStart_ = Clock::now();
    requestBytes_ = 0;
    if (!first) gate_.phase(sock_, true, requestStart_);
    const auto until = requestStart_ + kHeadTime;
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
      if (!waitClient(std::min(100, millisUntil(until)))) continue;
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

  // Reads of the request's body: each waits no longer than the request's time, which grows
  // with what has arrived at kLeastRate, so a body that trickles ends like a slow head.
  ssize_t read(char* ptr, size_t size) override {
    if (!buffered()) {
      const auto until = requestStart_ + kHeadTime + std::chrono::milliseconds(requestBytes_ * 1000 / kLeastRate);
      const int ms = std::min<int>(kReadTimeoutSeconds * 1000, millisUntil(until));
      if (ms <= 0 || !waitClient(ms)) return failed();
      // Large reads (bodies) go straight to the caller.
      if (size >= kChunk) {
        const ssize_t n = receive(ptr, size);
        if (n <= 0) return failed();
        requestBytes_ += static_cast<std::uint64_t>(n);
        return n;
      }
      if (fill() <= 0) return failed();
    }
    const size_t n = std::min(size, buf_.size() - pos_);
    std::memcpy(ptr, buf_.data() + pos_, n);
    pos_ += n;
    requestBytes_ += n;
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

  // True after a read of a request failed: what follows on the connection is no request.
  bool broken() const { return broken_; }

 private:
  static constexpr size_t kChunk = 16 * 1024;

  bool buffered() const { return pos_ < buf_.size(); }
  ssize_t failed() {
    broken_ = true;
    return -1;
  }

  // Waits up to `ms` for the client to send; true when it did (or the connection ended). The
  // gate knows of the wait unless the bytes are there already.
  bool waitClient(int ms) {
    if (waitFor(sock_, POLLIN, 0)) return true;
    if (ms <= 0) return false;
    gate_.wait(sock_, true);
    const bool ready = waitFor(sock_, POLLIN, ms);
    gate_.wait(sock_, false);
    return ready;
  }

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
  ConnectionGate& gate_;
  std::string buf_;
  size_t pos_ = 0;
  Clock::time_point requestStart_ = Clock::now();
  std::uint64_t requestBytes_ = 0;
  bool broken_ = false;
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
      "Connection: close\r\nContent-Length: 33\r\n\r\n{\"message\":\"the server is busy\"}\n";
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

ConnectionGate::ConnectionGate(size_t connections, size_t waiting) : connections_(connections), mostWaiting_(waiting) {}

bool ConnectionGate::enter(int sock) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_ >= mostWaiting_) endOldest();
  if (open_.size() - ended_ >= connections_ && !endOldest()) return false;
  Entry& e = open_[sock];
  e = Entry{};
  e.since = Clock::now();
  ++waiting_;
  return true;
}

void ConnectionGate::leave(int sock) {
  // Before the socket is closed: its number may name another connection afterwards.
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = open_.find(sock);
  if (it == open_.end()) return;
  if (it->second.ended) --ended_;
  else if (it->second.waiting) --waiting_;
  open_.erase(it);
}

void ConnectionGate::wait(int sock, bool waiting) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = open_.find(sock);
  if (it == open_.end() || it->second.ended || it->second.waiting == waiting) return;
  it->second.waiting = waiting;
  if (waiting) ++waiting_;
  else --waiting_;
}

void ConnectionGate::phase(int sock, bool request, Clock::time_point since) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = open_.find(sock);
  if (it == open_.end()) return;
  it->second.request = request;
  it->second.since = since;
}

bool ConnectionGate::endOldest() {
  auto victim = open_.end();
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    const Entry& e = it->second;
    if (e.ended || !e.waiting) continue;
    if (victim == open_.end()) {
      victim = it;
      continue;
    }
    const Entry& v = victim->second;
    // Slow requests go before idle connections, the longest waiting first.
    if (e.request != v.request ? e.request : e.since < v.since) victim = it;
  }
  if (victim == open_.end()) return false;
  // Wakes the connection's thread, which reads the end and closes it.
  ::shutdown(victim->first, SHUT_RDWR);
  victim->second.ended = true;
  --waiting_;
  ++ended_;
  return true;
}

StandInServer::StandInServer() : gate_(kMostWorkers - kSpareWorkers, kMostWaiting) {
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
  // Runs before the body is read: a body is refused unread when the caller's key or token
  // does not verify (beyond the size of a small request) or when it is larger than its route
  // takes.
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const bool sized = req.has_header("Content-Length");
    if (!sized && !req.has_header("Transfer-Encoding")) return HandlerResponse::Unhandled;  // no body
    const std::string length = req.get_header_value("Content-Length");
    const bool wellFormed =
        sized && !length.empty() && length.size() <= 18 && length.find_first_not_of("0123456789") == std::string::npos;
    if (sized && !wellFormed) return HandlerResponse::Unhandled;  // one the library refuses, or reads as none
    const std::uint64_t stated = sized ? std::stoull(length) : 0;
    const size_t limit = bodyLimit(req.path);
    auto refuse = [&](int status, const Json& body) {
      t_bodyLeftUnread = true;
      t_unreadLength = stated;
      res.set_header("Connection", "close");
      sendJson(res, status, body);
      return HandlerResponse::Handled;
    };
    if ((!sized || stated > kSmallBody) && admitsBody_ && !admitsBody_(req))
      return refuse(401, Json{{"error", "a valid key or token is required for a request of this size"}});
    if (sized && stated <= limit) return HandlerResponse::Unhandled;
    // Bodies of unstated length only where they are streamed to disk.
    if (!sized && limit >= kLargestBody) return HandlerResponse::Unhandled;
    if (!sized) return refuse(411, Json{{"error", "this route takes a body of a stated length"}});
    return refuse(413, Json{{"error", "the body is larger than this route takes (" + std::to_string(limit) + " bytes)"}});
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

void StandInServer::limitBodiesUnder(const std::string& prefix, size_t bytes) { prefixLimits_.emplace_back(prefix, bytes); }

void StandInServer::admitBodies(std::function<bool(const httplib::Request&)> admits) { admitsBody_ = std::move(admits); }

size_t StandInServer::bodyLimit(const std::string& path) const {
  const auto exact = bodyLimits_.find(path);
  if (exact != bodyLimits_.end()) return exact->second;
  for (const auto& [prefix, bytes] : prefixLimits_)
    if (path.rfind(prefix, 0) == 0) return bytes;
  return kSmallBody;
}

bool StandInServer::process_and_close_socket(socket_t sock) {
  if (!gate_.enter(sock)) {
    refuseConnection(sock);
    ::close(sock);
    return true;
  }
  ConnectionStream stream(sock, gate_);
  auto stopping = [this]() { return svr_sock_ == INVALID_SOCKET; };
  bool ok = true;
  t_bodyLeftUnread = false;
  t_unreadLength = 0;
  for (size_t left = kRequestsPerConnection; left > 0; --left) {
    const bool first = left == kRequestsPerConnection;
    if (!stream.awaitRequest(static_cast<int>(kKeepAliveSeconds * 1000), stopping, first)) break;
    const auto head = stream.readHead(stopping, first);
    if (head == ConnectionStream::Head::TooLarge) {
      static const std::string kTooLarge =
          "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
      stream.write(kTooLarge.data(), kTooLarge.size());
      t_bodyLeftUnread = true;
    }
    if (head != ConnectionStream::Head::Complete) break;
    bool closed = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!ok || closed || t_bodyLeftUnread || stream.broken()) break;
  }
  if (t_bodyLeftUnread) {
    stream.discard(t_unreadLength, 2000);
    closeUnread(sock);
  }
  t_bodyLeftUnread = false;
  t_unreadLength = 0;
  ::shutdown(sock, SHUT_RDWR);
  gate_.leave(sock);
  ::close(sock);
  return ok;
}

}  // namespace hzb

#pragma once

#include "backend_context.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hzb {

// Who holds the workers. Every client is a loopback address (the application's own among
// them, and any process may pick another 127.x for each connection), so connections are
// counted for all addresses together. Those that wait on their client (for a first request,
// its head or its body, or idle between requests) are what slow clients pile up: at most
// `waiting` of them are kept, and a newcomer beyond that, or beyond `connections`, ends the
// one that has waited longest, slow requests before idle connections. A connection whose
// request is being answered is never ended for another.
class ConnectionGate {
 public:
  using Clock = std::chrono::steady_clock;
  ConnectionGate(size_t connections, size_t waiting);
  // Registers a new connection as waiting for its first request; false when every worker is
  // answering a request (nothing to end for it).
  bool enter(int sock);
  void leave(int sock);
  // The connection begins to wait on its client (`waiting`), or stops.
  void wait(int sock, bool waiting);
  // From now on the connection's waits count from `since`: in a request (its head or body: a
  // slow client while it lasts), or idle between requests.
  void phase(int sock, bool request, Clock::time_point since);

 private:
  struct Entry {
    bool waiting = true;
    bool request = true;
    bool ended = false;
    Clock::time_point since;
  };
  // Ends the waiting connection that has waited longest; false when none waits.
  bool endOldest();

  std::mutex mutex_;
  std::unordered_map<int, Entry> open_;
  size_t waiting_ = 0;  // waiting and not ended
  size_t ended_ = 0;    // ended, their threads not yet gone
  size_t connections_, mostWaiting_;
};

// The HTTP server of the stand-in, set up to stay responsive: no Nagle delay, a deep listen
// queue, a worker pool that grows with the open connections, kept-alive connections that stay
// open, and limits on slow and greedy clients: a request's head arrives whole within a bounded
// time and its body at a least rate or the connection ends, the connections that wait on their
// clients are bounded (see ConnectionGate), and a route's body larger than that route takes is
// refused before it is read.
class StandInServer : public httplib::Server {
 public:
  StandInServer();
  // Binds 127.0.0.1:port for this process alone; false when the port is taken.
  bool bindExclusively(int port);
  // The largest body a request to `path` (exact, any method) may have; set before listening.
  // Routes without a limit of their own take 64 KiB.
  void limitBody(const std::string& path, size_t bytes);
  // The same for every path under `prefix` (the first prefix that matches counts).
  void limitBodiesUnder(const std::string& prefix, size_t bytes);
  // Whether a request may have a body larger than 64 KiB read: asked before the body is
  // read, with the request's head; a refused one is answered 401.
  void admitBodies(std::function<bool(const httplib::Request&)> admits);

 private:
  bool process_and_close_socket(socket_t sock) override;

  size_t bodyLimit(const std::string& path) const;

  ConnectionGate gate_;
  std::map<std::string, size_t> bodyLimits_;
  std::vector<std::pair<std::string, size_t>> prefixLimits_;
  std::function<bool(const httplib::Request&)> admitsBody_;
};

}  // namespace hzb

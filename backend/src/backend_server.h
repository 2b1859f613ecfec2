#pragma once

#include "backend_context.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hzb {

// Who holds the workers: connections counted per client address. One address gets a bounded
// share, and the last workers (the reserve) go only to addresses that hold few connections,
// so that a flood from one address, or a few, never leaves the others without a worker.
class ConnectionGate {
 public:
  ConnectionGate(size_t workers, size_t perAddress, size_t reserve);
  // False when the address may not open another connection now.
  bool enter(const std::string& address);
  void leave(const std::string& address);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, size_t> open_;
  size_t total_ = 0;
  size_t workers_, perAddress_, reserve_;
};

// The HTTP server of the stand-in, set up to stay responsive: no Nagle delay, a deep listen
// queue, a worker pool that grows with the open connections, kept-alive connections that stay
// open, and limits on slow and greedy clients: a request's head arrives whole within a bounded
// time or the connection ends, each client address holds a bounded number of connections, and
// a route's body larger than that route takes is refused before it is read.
class StandInServer : public httplib::Server {
 public:
  StandInServer();
  // Binds 127.0.0.1:port for this process alone; false when the port is taken.
  bool bindExclusively(int port);
  // The largest body a request to `path` (exact, any method) may have; set before listening.
  void limitBody(const std::string& path, size_t bytes);

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionGate gate_;
  std::map<std::string, size_t> bodyLimits_;
};

}  // namespace hzb

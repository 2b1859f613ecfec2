#pragma once

#include "backend_context.h"

namespace hzb {

// The HTTP server of the stand-in, set up to stay responsive: no Nagle delay, a deep listen
// queue, time limits on slow clients, a worker pool that grows with the open connections,
// and kept-alive connections that stay open.
class StandInServer : public httplib::Server {
 public:
  StandInServer();
  // Binds 127.0.0.1:port for this process alone; false when the port is taken.
  bool bindExclusively(int port);
};

}  // namespace hzb

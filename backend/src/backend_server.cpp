#include "backend_server.h"

#include <sys/socket.h>

#include <condition_variable>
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
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kRequestsPerConnection = 10000;
constexpr size_t kLargestBody = 64ull * 1024 * 1024;

// A worker pool that starts a thread whenever work would otherwise wait, up to a bound.
class GrowingPool : public httplib::TaskQueue {
 public:
  GrowingPool() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (threads_.size() < kFewestWorkers) spawn();
  }

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(fn));
      if (jobs_.size() > idle_ && threads_.size() < kMostWorkers) spawn();
    }
    ready_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void spawn() {
    threads_.emplace_back([this]() {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          ++idle_;
          ready_.wait(lock, [this]() { return stopping_ || !jobs_.empty(); });
          --idle_;
          if (jobs_.empty()) return;  // stopping
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        job();
      }
    });
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

StandInServer::StandInServer() {
  set_payload_max_length(kLargestBody);
  set_tcp_nodelay(true);
  set_read_timeout(kReadTimeoutSeconds, 0);
  set_write_timeout(kReadTimeoutSeconds, 0);
  set_keep_alive_timeout(kKeepAliveSeconds);
  set_keep_alive_max_count(kRequestsPerConnection);
  new_task_queue = []() -> httplib::TaskQueue* { return new GrowingPool(); };
  // Address reuse lets a restart bind at once; port sharing stays off, so a second server on
  // the same port fails to bind instead of taking half of the connections.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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

}  // namespace hzb

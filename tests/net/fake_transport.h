#pragma once

#include "base/await.h"
#include "net/http_transport.h"

#include <QElapsedTimer>
#include <QList>

#include <chrono>

#include <functional>

namespace hz::test {

// Answers requests from a function and records what was sent and when.
class FakeTransport : public net::HttpTransport {
 public:
  using Handler = std::function<net::HttpResponse(const net::HttpRequest&)>;
  explicit FakeTransport(Handler handler) : handler_(std::move(handler)) { clock_.start(); }

  hz::base::Task<net::HttpResponse> send(net::HttpRequest request) override {
    requests.append(request);
    sentAtMs.append(clock_.elapsed());
    // Counted once answered, or once its caller went and dropped it.
    struct Ended {
      int& n;
      ~Ended() { ++n; }
    } end{ended};
    if (delayMs > 0) co_await hz::base::sleepFor(std::chrono::milliseconds(delayMs));
    co_return handler_(request);
  }

  static net::HttpResponse json(int status, const QByteArray& body) {
    net::HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", "application/json"}};
    return r;
  }

  int delayMs = 0;  // answers after this long, so callers really wait
  QList<net::HttpRequest> requests;
  QList<qint64> sentAtMs;
  int ended = 0;  // requests answered or dropped by their callers

 private:
  Handler handler_;
  QElapsedTimer clock_;
};

}  // namespace hz::test

// A bounded load run against a fresh backend stand-in: many clients on kept-alive
// connections, mostly reads of the caller's profile row with a share of password sign-ins
// mixed in. Prints throughput and latency percentiles, for reads and sign-ins apart.
//   backend_load_bench [--backend PATH] [--requests N] [--concurrency C] [--signin-every K]
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Starts a backend program on a loopback port with a throwaway data folder, loads it from many
// threads and reports how long the good requests took. main goes through fixed phases: fetch the
// anon key, spawn the server, poll its health route, set up an account per Worker, then the timed
// run. During that run the threads share the atomic request counter, while samples and failures
// stay inside each Worker until main has joined the threads. The server is stopped and its folder
// removed before the figures are worked out.
extern char** environ;

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string backend = HZ_BACKEND_BIN;
  int requests = 20000;
  int concurrency = 64;
  // Zero or less turns sign-ins off, since run() tests for a positive value before taking the
  // remainder.
  int signinEvery = 10;  // one request in this many is a sign-in
};

// Binding to port 0 makes the system choose a port, which getsockname then reads back in network
// byte order. The socket is closed again because the backend has to bind that port itself.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Runs the command through the shell and gathers its standard output without the trailing line
// breaks. The result is empty if the command can't be started.
std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

struct Sample {
  double ms;
  bool signin;
};

// Picks the nearest rank from a sorted copy, so the caller's order is kept. For 200 samples and p
// = 0.99 the index is 0.99 * 199 + 0.5 = 197.51, cut to 197. An empty list gives 0, as for
// sign-ins when they are turned off.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// One client: its own account, its own kept-alive connection.
class Worker {
 public:
  Worker(int port, std::string anonKey, int index) : client_("127.0.0.1", port), anonKey_(std::move(anonKey)) {
    client_.set_keep_alive(true);
    // Turns off the delay TCP may add to small writes, which would otherwise show up in the
    // latencies.
    client_.set_tcp_nodelay(true);
    client_.set_connection_timeout(10);
    client_.set_read_timeout(30);
    email_ = "load-" + std::to_string(index) + "@example.com";
  }

  // The order matters: the one-time code is read back through the test route, verifying it yields
  // the token and user id, and both later calls need that token. The password is what run() signs
  // in with, and the profile row is what its reads ask for. Any failed step ends the setup with
  // false.
  bool setUp() {
    const httplib::Headers anon = {{"apikey", anonKey_}};
    if (!ok(client_.Post("/auth/v1/otp", anon, Json{{"email", email_}}.dump(), "application/json"))) return false;
    auto code = client_.Get(("/test/otp?to=" + email_).c_str(), anon);
    if (!ok(code)) return false;
    auto verified = client_.Post("/auth/v1/verify", anon,
                                 Json{{"type", "email"}, {"email", email_}, {"token", Json::parse(code->body)["code"]}}.dump(),
                                 "application/json");
    if (!ok(verified)) return false;
    const Json session = Json::parse(verified->body);
    token_ = session["access_token"];
    userId_ = session["user"]["id"];
    if (!ok(client_.Put("/auth/v1/user", userHeaders(), Json{{"password", password_}}.dump(), "application/json")))
      return false;
    return ok(client_.Post("/rest/v1/profiles", userHeaders(), Json{{"id", userId_}, {"nickname", "load"}}.dump(),
                           "application/json"));
  }

  // Runs requests while the shared counter lasts.
  void run(std::atomic<int>& next, int total, int signinEvery) {
    // fetch_add hands each index to exactly one thread. Every thread stops after drawing one index
    // past the end, so 20000 requests with 64 workers leave the counter at 20064.
    for (int i = next.fetch_add(1); i < total; i = next.fetch_add(1)) {
      // Chosen by the shared index, not per worker, so the mix doesn't depend on which threads are
      // faster: 20000 requests with 10 here make 2000 sign-ins.
      const bool signin = signinEvery > 0 && i % signinEvery == 0;
      const auto start = Clock::now();
      bool good;
      if (signin) {
        auto r = client_.Post("/auth/v1/token?grant_type=password", {{"apikey", anonKey_}},
                              Json{{"email", email_}, {"password", password_}}.dump(), "application/json");
        good = ok(r);
      } else {
        good = ok(client_.Get(("/rest/v1/profiles?select=*&id=eq." + userId_).c_str(), userHeaders()));
      }
      // Taken before the sample is stored, so growing the vector isn't timed. Failed requests are
      // counted but their times are left out of the percentiles.
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (good) samples.push_back({ms, signin});
      else ++failures;
    }
  }

  // Filled without a lock, because only the worker's own thread writes here and main reads after
  // the join.
  std::vector<Sample> samples;
  int failures = 0;

 private:
  // A result without a response, as after a timeout or a refused connection, tests false, so the
  // status is read only when there is one.
  static bool ok(const httplib::Result& r) { return r && r->status >= 200 && r->status < 300; }
  httplib::Headers userHeaders() const { return {{"apikey", anonKey_}, {"Authorization", "Bearer " + token_}}; }

  httplib::Client client_;
  std::string anonKey_, email_, token_, userId_;
  std::string password_ = "load-pass-1";
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Arguments come in pairs of flag and value. Concurrency is raised to at least 1, as without a
  // worker no request would be sent.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--backend") o.backend = argv[i + 1];
    else if (a == "--requests") o.requests = std::atoi(argv[i + 1]);
    else if (a == "--concurrency") o.concurrency = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--signin-every") o.signinEvery = std::atoi(argv[i + 1]);
    else {
      std::cerr << "usage: backend_load_bench [--backend PATH] [--requests N] [--concurrency C] [--signin-every K]\n";
      return 2;
    }
  }

  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/hz-load-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;
  const int port = freePort();
  const std::string anonKey = commandOutput("'" + o.backend + "' --print-anon-key --data '" + data + "'");

  const std::string portText = std::to_string(port);
  std::vector<std::string> args = {o.backend, "--port", portText, "--data", data, "--test-routes"};
  std::vector<char*> argvChild;
  // These pointers refer to the strings in args, which must stay unchanged until the spawn; the
  // list has to end with a null pointer.
  for (auto& s : args) argvChild.push_back(s.data());
  argvChild.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawn(&child, o.backend.c_str(), &actions, nullptr, argvChild.data(), environ) != 0) {
    std::cerr << "cannot start " << o.backend << "\n";
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // Waiting for the child before deleting means the server no longer uses the folder, and leaves
  // no zombie process. The error code keeps a failed delete from throwing.
  auto cleanUp = [&]() {
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  };

  httplib::Client probe("127.0.0.1", port);
  bool up = false;
  // Up to 100 tries with pauses of 50 ms, so about 5 seconds plus the time of the requests
  // themselves.
  for (int i = 0; i < 100 && !up; ++i) {
    auto r = probe.Get("/auth/v1/health");
    up = r && r->status == 200;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!up) {
    std::cerr << "the stand-in did not come up\n";
    cleanUp();
    return 1;
  }

  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < o.concurrency; ++i) workers.push_back(std::make_unique<Worker>(port, anonKey, i));
  {
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (auto& w : workers) threads.emplace_back([&w, &failed]() {
      if (!w->setUp()) ++failed;
    });
    for (auto& t : threads) t.join();
    if (failed) {
      std::cerr << failed << " accounts could not be set up\n";
      cleanUp();
      return 1;
    }
  }

  std::atomic<int> next{0};
  // Accounts are ready by now, so setup doesn't count towards the throughput.
  const auto start = Clock::now();
  {
    std::vector<std::thread> threads;
    for (auto& w : workers) threads.emplace_back([&w, &next, &o]() { w->run(next, o.requests, o.signinEvery); });
    for (auto& t : threads) t.join();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  cleanUp();

  std::vector<double> all, reads, signins;
  int failures = 0;
  for (auto& w : workers) {
    failures += w->failures;
    for (const auto& s : w->samples) {
      all.push_back(s.ms);
      (s.signin ? signins : reads).push_back(s.ms);
    }
  }
  std::printf("requests %d, concurrency %d, one sign-in in %d, failed %d\n", o.requests, o.concurrency, o.signinEvery,
              failures);
  // Throughput counts only requests that succeeded, over the wall time of the whole run.
  std::printf("throughput   %8.0f requests/s (%.2f s)\n", static_cast<double>(all.size()) / seconds, seconds);
  std::printf("all          p50 %8.2f ms   p99 %8.2f ms\n", percentile(all, 0.50), percentile(all, 0.99));
  std::printf("reads        p50 %8.2f ms   p99 %8.2f ms   (%zu)\n", percentile(reads, 0.50), percentile(reads, 0.99),
              reads.size());
  std::printf("sign-ins     p50 %8.2f ms   p99 %8.2f ms   (%zu)\n", percentile(signins, 0.50),
              percentile(signins, 0.99), signins.size());
  // A single failed request makes the exit status 1, so a script can tell a run with errors from
  // one without.
  return failures == 0 ? 0 : 1;
}

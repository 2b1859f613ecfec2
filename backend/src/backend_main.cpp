// hz_backend: the project's stand-in for the hosted backend, on 127.0.0.1 only.
//   hz_backend --port N --data DIR [--test-routes] [--jwt-secret S] [--jwt-expiry SECONDS]
//   hz_backend --print-anon-key [--jwt-secret S]
#include "backend_auth.h"
#include "backend_content.h"
#include "backend_context.h"
#include "backend_rest.h"
#include "backend_storage.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace hzb {
void registerTestRoutes(httplib::Server& server, Context& ctx);
}

namespace {

// The built-in signing secret; deployments and tests may pass their own.
constexpr const char* kDefaultSecret = "hengzhice-local-stand-in-secret-0123456789abcdef";

httplib::Server* g_server = nullptr;

void stop(int) {
  if (g_server) g_server->stop();
}

int usage() {
  std::cerr << "usage: hz_backend --port N --data DIR [--test-routes] [--jwt-secret S] [--jwt-expiry SECONDS]\n"
               "       hz_backend --print-anon-key [--jwt-secret S]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  hzb::Config config;
  const char* envSecret = std::getenv("HZ_BACKEND_JWT_SECRET");
  config.jwtSecret = envSecret && *envSecret ? envSecret : kDefaultSecret;
  bool printAnonKey = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--port") {
      const char* v = next();
      if (!v) return usage();
      config.port = std::atoi(v);
    } else if (a == "--data") {
      const char* v = next();
      if (!v) return usage();
      config.dataDir = v;
    } else if (a == "--jwt-secret") {
      const char* v = next();
      if (!v || !*v) return usage();
      config.jwtSecret = v;
    } else if (a == "--jwt-expiry") {
      const char* v = next();
      if (!v) return usage();
      config.jwtExpirySeconds = std::max(1, std::atoi(v));
    } else if (a == "--test-routes") {
      config.testRoutes = true;
    } else if (a == "--print-anon-key") {
      printAnonKey = true;
    } else {
      return usage();
    }
  }
  if (printAnonKey) {
    std::cout << hzb::anonKeyFor(config.jwtSecret) << std::endl;
    return 0;
  }
  if (config.dataDir.empty() || config.port <= 0 || config.port > 65535) return usage();

  std::unique_ptr<hzb::Context> ctx;
  try {
    ctx = std::make_unique<hzb::Context>(config);
  } catch (const std::exception& e) {
    std::cerr << "[hz_backend] cannot open the data folder: " << e.what() << std::endl;
    return 1;
  }

  httplib::Server server;
  server.set_payload_max_length(64ull * 1024 * 1024);
  // Headers and body go out in separate writes: without this each answer waits for a
  // delayed acknowledgement (about 40 ms on loopback).
  server.set_tcp_nodelay(true);
  hzb::registerAuthRoutes(server, *ctx);
  hzb::registerRestRoutes(server, *ctx);
  hzb::registerStorageRoutes(server, *ctx);
  hzb::registerContentRoutes(server, *ctx);
  hzb::registerOfficialRoutes(server, *ctx);
  if (config.testRoutes) hzb::registerTestRoutes(server, *ctx);
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // Paths only: query strings may carry codes.
    std::cout << "[hz_backend] " << req.method << " " << req.path << " " << res.status << std::endl;
  });

  g_server = &server;
  std::signal(SIGINT, stop);
  std::signal(SIGTERM, stop);
  std::cout << "[hz_backend] listening on http://127.0.0.1:" << config.port << " data=" << config.dataDir
            << (config.testRoutes ? " (test routes on)" : "") << std::endl;
  if (!server.listen("127.0.0.1", config.port)) {
    std::cerr << "[hz_backend] cannot listen on 127.0.0.1:" << config.port << std::endl;
    return 1;
  }
  return 0;
}

/*
 * Registers the factories of the network services and the two start-up steps that bring them to
 * life. The factories fetch their dependencies from the engine, so BackendClient and ApiAuth share
 * the instances the engine hands out. The link inbox is the exception to waiting for start-up: it
 * is created during registration and queues links until the client's step subscribes.
 */
#include "net/net_area.h"

#include "engine/engine.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "net/link_inbox.h"
#include "net/secret_store.h"

namespace hz::net {

namespace {

// Hands requests to a transport that tests own.
class SharedTransport : public HttpTransport {
 public:
  // Shares ownership, because the engine's factory must return a unique_ptr while the overrides
  // hold a shared one. Only send() is forwarded; upload() and streamManager() keep the base class
  // defaults, a network error and null.
  explicit SharedTransport(std::shared_ptr<HttpTransport> inner) : inner_(std::move(inner)) {}
  base::Task<HttpResponse> send(HttpRequest request) override { return inner_->send(std::move(request)); }

 private:
  std::shared_ptr<HttpTransport> inner_;
};

}  // namespace

void registerCore(engine::Engine& engine, NetOverrides overrides) {
  auto& services = engine.services();
  std::shared_ptr<HttpTransport> transport = overrides.transport;
  // Captured by copy, since `overrides` ends with this call while the stored factory can run
  // later.
  services.provide<HttpTransport>([transport](engine::Engine&) -> std::unique_ptr<HttpTransport> {
    if (transport) return std::make_unique<SharedTransport>(transport);
    return std::make_unique<QtHttpTransport>();
  });
  // Resolved here and not inside the factory, so the environment is read at registration.
  const BackendConfig config = overrides.config ? *overrides.config : BackendConfig::fromEnvironment();
  std::shared_ptr<SecretStore> secrets =
      overrides.secrets ? overrides.secrets : std::shared_ptr<SecretStore>(std::make_shared<KeychainSecretStore>());
  const BackendClient::Options options = overrides.clientOptions;
  services.provide<BackendClient>([config, secrets, options](engine::Engine& e) {
    return std::make_unique<BackendClient>(config, e.get<HttpTransport>(), secrets, options);
  });
  services.provide<ClientInfo>([](engine::Engine&) { return std::make_unique<ClientInfo>(); });
  services.provide<ApiAuth>(
      [](engine::Engine& e) { return std::make_unique<ApiAuth>(e.get<BackendClient>(), e.get<ClientInfo>()); });
  provideLinkInbox(engine);

  engine.startup().set(engine::StartupStep::BackendClientInit, [](engine::Engine& e) -> base::Task<> {
    BackendClient& client = e.get<BackendClient>();
    co_await client.initialize();
    // Callback links are taken only now, so an exchange cannot race the restored session.
    e.get<LinkInbox>().subscribe([&client](const QString& link) { return client.handleCallbackLink(link); });
  });
  engine.startup().set(engine::StartupStep::ClientInfoInit, [](engine::Engine& e) -> base::Task<> {
    e.get<ClientInfo>().init();
    co_return;
  });
}

void provideLinkInbox(engine::Engine& engine) {
  engine.services().provide<LinkInbox>([](engine::Engine& e) { return std::make_unique<LinkInbox>(e.messenger()); });
  // Listens at once: the host may hand over a link before the start-up reaches its consumers.
  engine.get<LinkInbox>();
}

}  // namespace hz::net

#include "app/net_wiring.h"

#include "engine/engine.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "net/link_inbox.h"
#include "net/secret_store.h"

namespace hz::app {

namespace {

// Hands requests to a transport that tests own.
class SharedTransport : public net::HttpTransport {
 public:
  explicit SharedTransport(std::shared_ptr<net::HttpTransport> inner) : inner_(std::move(inner)) {}
  base::Task<net::HttpResponse> send(net::HttpRequest request) override { return inner_->send(std::move(request)); }
  base::Task<net::HttpResponse> upload(net::UploadRequest request) override { return inner_->upload(std::move(request)); }

 private:
  std::shared_ptr<net::HttpTransport> inner_;
};

}  // namespace

void wireNet(engine::Engine& engine, NetOverrides overrides) {
  auto& services = engine.services();
  std::shared_ptr<net::HttpTransport> transport = overrides.transport;
  services.provide<net::HttpTransport>([transport](engine::Engine&) -> std::unique_ptr<net::HttpTransport> {
    if (transport) return std::make_unique<SharedTransport>(transport);
    return std::make_unique<net::QtHttpTransport>();
  });
  const net::BackendConfig config = overrides.config ? *overrides.config : net::BackendConfig::fromEnvironment();
  std::shared_ptr<net::SecretStore> secrets =
      overrides.secrets ? overrides.secrets : std::shared_ptr<net::SecretStore>(std::make_shared<net::KeychainSecretStore>());
  const net::BackendClient::Options options = overrides.clientOptions;
  services.provide<net::BackendClient>([config, secrets, options](engine::Engine& e) {
    net::BackendClient::Options o = options;
    if (!o.prefs) o.prefs = &e.preferences();
    return std::make_unique<net::BackendClient>(config, e.get<net::HttpTransport>(), secrets, o);
  });
  services.provide<net::ClientInfo>([](engine::Engine&) { return std::make_unique<net::ClientInfo>(); });
  services.provide<net::ApiAuth>(
      [](engine::Engine& e) { return std::make_unique<net::ApiAuth>(e.get<net::BackendClient>(), e.get<net::ClientInfo>()); });
  provideLinkInbox(engine);

  const int restoreWaitMs = overrides.restoreWaitMs;
  engine.startup().set(engine::StartupStep::BackendClientInit, [restoreWaitMs](engine::Engine& e) -> base::Task<> {
    net::BackendClient& client = e.get<net::BackendClient>();
    // A session written just before the window closes reaches the secret store first.
    e.addEmergencyFlush([&client]() { return client.flushSession(); });
    // Callback links are taken only once the stored session is back, so an exchange cannot
    // race it.
    net::LinkInbox* inbox = &e.get<net::LinkInbox>();
    auto subscribe = [&client, inbox]() {
      inbox->subscribe([&client](const QString& link) { return client.handleCallbackLink(link); });
    };
    auto subscribed = std::make_shared<bool>(false);
    QObject::connect(&client, &net::BackendClient::restoreStateChanged, &e, [&client, subscribe, subscribed]() {
      if (*subscribed || !client.isInitialized()) return;
      *subscribed = true;
      subscribe();
    });
    // A keyring that asks to be unlocked does not hold up the window: the splash waits for
    // the restore and says why.
    co_await client.initialize(restoreWaitMs);
    if (client.isInitialized() && !*subscribed) {
      *subscribed = true;
      subscribe();
    }
  });
  engine.startup().set(engine::StartupStep::ClientInfoInit, [](engine::Engine& e) -> base::Task<> {
    e.get<net::ClientInfo>().init();
    co_return;
  });
}

void provideLinkInbox(engine::Engine& engine) {
  engine.services().provide<net::LinkInbox>([](engine::Engine& e) { return std::make_unique<net::LinkInbox>(e.messenger()); });
  // Listens at once: the host may hand over a link before the start-up reaches its consumers.
  engine.get<net::LinkInbox>();
}

}  // namespace hz::app

#pragma once

#include "net/backend_client.h"
#include "net/backend_config.h"

#include <memory>
#include <optional>

namespace hz::engine { class Engine; }
namespace hz::net {
class HttpTransport;
class SecretStore;
}  // namespace hz::net

namespace hz::app {

// What tests swap in; everything left empty takes the standard part.
struct NetOverrides {
  std::optional<net::BackendConfig> config;       // default: BackendConfig::fromEnvironment()
  std::shared_ptr<net::SecretStore> secrets;      // default: the system secret store
  std::shared_ptr<net::HttpTransport> transport;  // default: the engine's QtHttpTransport
  net::BackendClient::Options clientOptions;
  // How long the start-up waits for the stored session before it goes on without it.
  int restoreWaitMs = 1500;
};

// Registers the engine's HTTP transport, BackendClient, ClientInfo, ApiAuth and LinkInbox,
// and fills the start-up slots BackendClientInit and ClientInfoInit.
void wireNet(engine::Engine& engine, NetOverrides overrides = {});

// The owner of the host's link channel alone (wireNet includes it).
void provideLinkInbox(engine::Engine& engine);

}  // namespace hz::app

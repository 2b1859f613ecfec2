#pragma once

#include "net/backend_client.h"
#include "net/backend_config.h"

#include <memory>
#include <optional>

namespace hz::engine { class Engine; }

namespace hz::net {

class HttpTransport;
class SecretStore;

// What tests swap in; everything left empty takes the standard part.
struct NetOverrides {
  std::optional<BackendConfig> config;           // default: BackendConfig::fromEnvironment()
  std::shared_ptr<SecretStore> secrets;          // default: the system secret store
  std::shared_ptr<HttpTransport> transport;      // default: the engine's QtHttpTransport
  BackendClient::Options clientOptions;
};

// Registers the engine's HTTP transport, BackendClient, ClientInfo, ApiAuth and LinkInbox,
// and fills the start-up slots BackendClientInit and ClientInfoInit.
void registerCore(engine::Engine& engine, NetOverrides overrides = {});

// The owner of the host's link channel alone (registerCore includes it).
void provideLinkInbox(engine::Engine& engine);

}  // namespace hz::net

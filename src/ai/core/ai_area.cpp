#include "ai/core/ai_area.h"

#include "accounts/core/privacy_service.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_gateway.h"
#include "ai/core/ai_models.h"
#include "ai/core/chat_history_service.h"
#include "ai/core/specialties.h"
#include "engine/engine.h"
#include "engine/startup_sequence.h"
#include "net/backend_client.h"
#include "net/client_info.h"

namespace hz::ai {

namespace {

// A service a reduced engine (tests, read-only windows) may leave out.
template <class T>
T* maybe(engine::Engine& e) {
  return e.services().isProvided<T>() ? e.find<T>() : nullptr;
}

QString baseUrlOf(engine::Engine& e) {
  const auto* client = maybe<net::BackendClient>(e);
  return client ? client->config().baseUrl : QString();
}

std::function<bool()> consentOf(engine::Engine& e) {
  return [engine = &e] {
    auto* privacy = maybe<accounts::PrivacyService>(*engine);
    return privacy && privacy->isAiDataUploadAllowed();
  };
}

std::function<std::optional<QString>()> tokenOf(engine::Engine& e) {
  return [engine = &e]() -> std::optional<QString> {
    auto* auth = maybe<net::ApiAuth>(*engine);
    return auth ? auth->accessToken() : std::nullopt;
  };
}

std::function<std::optional<net::HeaderList>()> jsonHeadersOf(engine::Engine& e) {
  return [engine = &e]() -> std::optional<net::HeaderList> {
    auto* auth = maybe<net::ApiAuth>(*engine);
    return auth ? auth->jsonHeaders() : std::nullopt;
  };
}

}  // namespace

void registerCore(engine::Engine& engine) {
  engine.services().provide<AiModels>([](engine::Engine& e) {
    AiModels::Deps d;
    d.prefs = &e.preferences();
    d.transport = maybe<net::HttpTransport>(e);
    d.baseUrl = baseUrlOf(e);
    d.jsonHeaders = jsonHeadersOf(e);
    return std::make_unique<AiModels>(std::move(d));
  });
  engine.services().provide<MedicalAiParserService>([](engine::Engine& e) {
    AiGatewayDeps d;
    d.transport = maybe<net::HttpTransport>(e);
    d.baseUrl = baseUrlOf(e);
    d.consentAllowed = consentOf(e);
    d.jsonHeaders = jsonHeadersOf(e);
    d.accessToken = tokenOf(e);
    d.models = &e.get<AiModels>();
    d.prefs = &e.preferences();
    return std::make_unique<MedicalAiParserService>(std::move(d));
  });
  engine.services().provide<AiService>([](engine::Engine& e) {
    AiService::Deps d;
    d.transport = maybe<net::HttpTransport>(e);
    d.baseUrl = baseUrlOf(e);
    d.consentAllowed = consentOf(e);
    d.accessToken = tokenOf(e);
    d.userId = [engine = &e] {
      const auto* client = maybe<net::BackendClient>(*engine);
      return client ? client->currentUserId() : QString();
    };
    return std::make_unique<AiService>(std::move(d));
  });
  engine.services().provide<ChatHistoryService>([](engine::Engine& e) {
    ChatHistoryService::Deps d;
    d.transport = maybe<net::HttpTransport>(e);
    d.baseUrl = baseUrlOf(e);
    d.accessToken = tokenOf(e);
    return std::make_unique<ChatHistoryService>(std::move(d));
  });
  engine.services().provide<SpecialtyClassifierSeam>([](engine::Engine& e) {
    auto seam = std::make_unique<SpecialtyClassifierSeam>();
    seam->classify = [gateway = &e.get<MedicalAiParserService>()](QString text) {
      return gateway->classifyMedicalContent(std::move(text));
    };
    return seam;
  });
  // Also run again by the accounts' auth listener on every sign-in.
  engine.startup().set(engine::StartupStep::AiModelsLoad,
                       [](engine::Engine& e) -> base::Task<> { co_await e.get<AiModels>().load(); });
}

}  // namespace hz::ai

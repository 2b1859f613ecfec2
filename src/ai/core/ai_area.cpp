/*
 * Wires the AI services into an engine: factories for the models, the gateway, the chat and its
 * history, two operations for automations, a text classifier, and a startup step that loads the
 * models. The helpers on top turn optional engine services into plain values or callbacks, so the
 * AI classes get their dependencies without knowing the engine. Consent, token, headers and user
 * id are callbacks looked up at each call, while the base URL is read once, when a factory runs.
 */
#include "ai/core/ai_area.h"

#include "accounts/core/privacy_service.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_gateway.h"
#include "ai/core/ai_models.h"
#include "ai/core/chat_history_service.h"
#include "ai/core/specialties.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/startup_sequence.h"
#include "net/backend_client.h"
#include "net/client_info.h"

namespace hz::ai {

namespace {

// A service a reduced engine (tests, read-only windows) may leave out.
QString baseUrlOf(engine::Engine& e) {
  // Without a backend client the URL is empty rather than an error, so the service can still be
  // built.
  const auto* client = e.tryGet<net::BackendClient>();
  return client ? client->config().baseUrl : QString();
}

std::function<bool()> consentOf(engine::Engine& e) {
  // Consent is asked for at each call, so a change on the settings page takes effect without
  // rebuilding the service. A missing PrivacyService counts as no consent. The engine is held by
  // plain pointer and must outlive the callback.
  return [engine = &e] {
    auto* privacy = engine->tryGet<accounts::PrivacyService>();
    return privacy && privacy->isAiDataUploadAllowed();
  };
}

std::function<std::optional<QString>()> tokenOf(engine::Engine& e) {
  return [engine = &e]() -> std::optional<QString> {
    auto* auth = engine->tryGet<net::ApiAuth>();
    // Without ApiAuth the result is nullopt, so the receiver has to handle an absent token;
    // jsonHeadersOf follows the same rule.
    return auth ? auth->accessToken() : std::nullopt;
  };
}

std::function<std::optional<net::HeaderList>()> jsonHeadersOf(engine::Engine& e) {
  return [engine = &e]() -> std::optional<net::HeaderList> {
    auto* auth = engine->tryGet<net::ApiAuth>();
    return auth ? auth->jsonHeaders() : std::nullopt;
  };
}

}  // namespace

void registerCore(engine::Engine& engine) {
  engine.services().provide<AiModels>([](engine::Engine& e) {
    AiModels::Deps d;
    d.prefs = &e.preferences();
    // May be null in an engine without a transport, as in the other factories; the pointer is
    // passed on untested.
    d.transport = e.tryGet<net::HttpTransport>();
    d.baseUrl = baseUrlOf(e);
    d.jsonHeaders = jsonHeadersOf(e);
    return std::make_unique<AiModels>(std::move(d));
  });
  engine.services().provide<MedicalAiParserService>([](engine::Engine& e) {
    AiGatewayDeps d;
    d.transport = e.tryGet<net::HttpTransport>();
    d.baseUrl = baseUrlOf(e);
    d.consentAllowed = consentOf(e);
    d.jsonHeaders = jsonHeadersOf(e);
    d.accessToken = tokenOf(e);
    // Unlike the optional services, AiModels is required here. The gateway gets a plain pointer to
    // the engine's instance, so that instance must remain valid while the gateway uses it.
    d.models = &e.get<AiModels>();
    d.prefs = &e.preferences();
    d.lane = &e.executor().io();
    return std::make_unique<MedicalAiParserService>(std::move(d));
  });
  engine.services().provide<AiService>([](engine::Engine& e) {
    AiService::Deps d;
    d.transport = e.tryGet<net::HttpTransport>();
    d.baseUrl = baseUrlOf(e);
    d.consentAllowed = consentOf(e);
    d.accessToken = tokenOf(e);
    // Looked up at call time, so a change of account shows up in the next call; without a client
    // the id is empty.
    d.userId = [engine = &e] {
      const auto* client = engine->tryGet<net::BackendClient>();
      return client ? client->currentUserId() : QString();
    };
    return std::make_unique<AiService>(std::move(d));
  });
  engine.services().provide<ChatHistoryService>([](engine::Engine& e) {
    ChatHistoryService::Deps d;
    d.transport = e.tryGet<net::HttpTransport>();
    d.baseUrl = baseUrlOf(e);
    d.accessToken = tokenOf(e);
    return std::make_unique<ChatHistoryService>(std::move(d));
  });
  // The assistant's conversations for automations: the list, and one conversation's messages.
  engine::Engine* window = &engine;
  // The registry is fetched right here, not in a factory, so it must be available before
  // registerCore runs. The handlers keep `window`, so the engine must outlive them.
  engine.get<engine::OperationRegistry>().add(
      {QStringLiteral("ai.chatSessions"), QStringLiteral("the assistant's conversations on the backend, newest first"),
       [window](base::Json) -> base::Task<base::Json> {
         auto list = window->get<ChatHistoryService>().listSessions();
         const std::vector<ChatSession> sessions = co_await std::move(list);
         base::Json out = base::Json::array();
         for (const ChatSession& c : sessions) {
           base::Json row{{"sessionId", base::toStd(c.sessionId)}, {"title", base::toStd(c.title)}};
           // Each row has the same keys: a session with neither optional field set gives
           // "subject": null and "isAllSubjects": false.
           row["subject"] = c.subject ? base::Json(base::toStd(*c.subject)) : base::Json();
           row["isAllSubjects"] = c.isAllSubjects.value_or(false);
           out.push_back(std::move(row));
         }
         co_return base::Json{{"sessions", std::move(out)}};
       }});
  engine.get<engine::OperationRegistry>().add(
      {QStringLiteral("ai.chatSession"), QStringLiteral("one conversation with its messages, or an empty object"),
       [window](base::Json arguments) -> base::Task<base::Json> {
         // The order matters: the key is looked up only in an object, and its type is tested only
         // once it is known to exist. Null arguments, a missing key and a number as the id all end
         // in the same OperationError.
         if (!arguments.is_object() || !arguments.contains("sessionId") || !arguments.at("sessionId").is_string())
           throw engine::OperationError("the argument sessionId is not a text");
         auto load = window->get<ChatHistoryService>().loadSession(base::toQt(arguments.at("sessionId").get<std::string>()));
         const std::optional<base::Json> session = co_await std::move(load);
         // An unknown session and a reply that isn't an object both become {}, so the caller
         // always receives an object.
         co_return session && session->is_object() ? *session : base::Json::object();
       }});
  engine.services().provide<SpecialtyClassifierSeam>([](engine::Engine& e) {
    auto seam = std::make_unique<SpecialtyClassifierSeam>();
    // The gateway is resolved once, when the seam is built, and the callback keeps a plain pointer
    // to it.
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

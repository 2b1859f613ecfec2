/*
 * Wires the chunk index, the retrieval over it, the sources service and the studio text
 * preparation into an engine's service registry. Each is registered as a factory that fetches its
 * collaborators from the engine it is given. Consent, the AI gateway and the access token are not
 * captured as objects: small callbacks look them up on the engine per call, so those services may
 * be absent when a factory runs.
 */
#include "assistant/sources/sources_area.h"

#include "accounts/core/privacy_service.h"
#include "ai/core/ai_gateway.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/retrieval/rag_service.h"
#include "assistant/sources/chunk_index.h"
#include "assistant/sources/notebook_chunk_retrieval.h"
#include "assistant/sources/notebook_sources.h"
#include "assistant/sources/studio_content.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"

#include <stdexcept>

namespace hz::assistant {

namespace {

// A missing privacy service counts as no consent, so a reduced engine refuses rather than uploads.
bool consentGiven(engine::Engine& e) {
  auto* privacy = e.tryGet<accounts::PrivacyService>();
  return privacy && privacy->isAiDataUploadAllowed();
}

// Looked up when called: the gateway may be missing from a reduced engine.
base::Task<QString> parseWithGateway(engine::Engine* e, QString path, QString name) {
  auto* gateway = e->tryGet<ai::MedicalAiParserService>();
  // A missing gateway surfaces as an exception to whoever awaits the task. StudioContent catches
  // it per source, logs it and goes on with the next one.
  if (!gateway) throw std::runtime_error("文档解析服务不可用");
  co_return co_await gateway->uploadAndParseDocument(std::move(path), std::move(name));
}

base::Task<QString> askGateway(engine::Engine* e, QString prompt, QString systemPrompt) {
  auto* gateway = e->tryGet<ai::MedicalAiParserService>();
  // While condensing, StudioContent catches this and falls back to a cut of the part's own text.
  if (!gateway) throw std::runtime_error("AI 服务不可用");
  co_return co_await gateway->callAi(std::move(prompt), std::move(systemPrompt));
}

}  // namespace

void registerSources(engine::Engine& engine) {
  engine.services().provide<ChunkIndex>([](engine::Engine& e) {
    return std::make_unique<ChunkIndex>(
        [store = &e.get<NotebookStore>()](const QString& id) { return store->localFolder(id); });
  });
  engine.services().provide<NotebookChunkRetrieval>([](engine::Engine& e) {
    NotebookChunkRetrievalDeps d;
    d.index = &e.get<ChunkIndex>();
    d.retrieve = [rag = &e.get<RagService>()](QString query, QStringList types, int topK, QString notebookId) {
      return rag->retrieveRelevantChunks(std::move(query), std::move(types), topK,
                                         RetrieveOptions{false, std::move(notebookId), std::nullopt});
    };
    return std::make_unique<NotebookChunkRetrieval>(std::move(d));
  });
  engine.services().provideAs<NotebookRetrieval, NotebookChunkRetrieval>();
  engine.services().provide<NotebookSources>([](engine::Engine& e) {
    NotebookSourcesDeps d;
    d.store = &e.get<NotebookStore>();
    d.index = &e.get<ChunkIndex>();
    d.consentAllowed = [engine = &e] { return consentGiven(*engine); };
    d.parseDocument = [engine = &e](QString path, QString name) { return parseWithGateway(engine, std::move(path), std::move(name)); };
    // Unlike the services fetched with get, the transport is optional here; without one the
    // pointer stays null.
    d.transport = e.tryGet<net::HttpTransport>();
    const auto* client = e.tryGet<net::BackendClient>();
    // Copied once when the service is built, while the token below is asked for on each call, so a
    // sign-in or sign-out is seen without rebuilding the service.
    d.baseUrl = client ? client->config().baseUrl : QString();
    d.accessToken = [engine = &e]() -> std::optional<QString> {
      auto* auth = engine->tryGet<net::ApiAuth>();
      return auth ? auth->accessToken() : std::nullopt;
    };
    return std::make_unique<NotebookSources>(std::move(d));
  });
  engine.services().provide<StudioContent>([](engine::Engine& e) {
    StudioContentDeps d;
    d.store = &e.get<NotebookStore>();
    d.consentAllowed = [engine = &e] { return consentGiven(*engine); };
    d.parseDocument = [engine = &e](QString path, QString name) { return parseWithGateway(engine, std::move(path), std::move(name)); };
    d.textAiCaller = [engine = &e](QString prompt, QString system) { return askGateway(engine, std::move(prompt), std::move(system)); };
    return std::make_unique<StudioContent>(std::move(d));
  });
}

}  // namespace hz::assistant

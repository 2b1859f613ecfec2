/*
 * Registers the assistant's services with an engine. Each factory gathers its service's
 * dependencies when it runs, not at registration: optional ones come through maybe and may be
 * null, required ones through get. Tokens, the user id and consent are passed as callbacks, so a
 * service asks for the current answer whenever it needs one. The retrieval and notebook services
 * are also registered under interface types, which is how the chat wiring finds them.
 */
#include "assistant/core/assistant_area.h"

#include "accounts/core/privacy_service.h"
#include "assistant/core/assistant_chat_wiring.h"
#include "assistant/core/notebook_service.h"
#include "assistant/core/rag_service.h"
#include "assistant/core/sources_area.h"
#include "assistant/core/textbook_rag.h"
#include "assistant/core/web_source_fetcher.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notes/core/cloud_storage_service.h"
#include "platform/app_paths.h"
#include "seams/core/table_seams.h"

namespace hz::assistant {

namespace {

// A service a reduced engine (tests, read-only windows) may leave out.
template <class T>
T* maybe(engine::Engine& e) {
  // The registration check comes first, so find is not asked for a type nobody registered. Callers
  // have to handle null.
  return e.services().isProvided<T>() ? e.find<T>() : nullptr;
}

void registerRetrieval(engine::Engine& engine) {
  engine.services().provide<RagService>([](engine::Engine& e) {
    RagService::Deps d;
    d.transport = maybe<net::HttpTransport>(e);
    const auto* client = maybe<net::BackendClient>(e);
    // Without a backend client the base URL stays empty.
    d.baseUrl = client ? client->config().baseUrl : QString();
    // Looks the auth service up on each call, so a token renewed after construction is picked up.
    // The captured engine pointer has to outlive the service.
    d.accessToken = [engine = &e]() -> std::optional<QString> {
      auto* auth = maybe<net::ApiAuth>(*engine);
      return auth ? auth->accessToken() : std::nullopt;
    };
    // With no privacy service the answer is no: consent has to be positively confirmed.
    d.consentAllowed = [engine = &e] {
      auto* privacy = maybe<accounts::PrivacyService>(*engine);
      return privacy && privacy->isAiDataUploadAllowed();
    };
    return std::make_unique<RagService>(std::move(d));
  });
  engine.services().provide<TextbookRagService>([](engine::Engine& e) {
    return std::make_unique<TextbookRagService>(
        TextbookRagService::Deps{&e.get<RagService>(), TextbookRagService::defaultLibraryRoot()});
  });
  // assistantChatDeps asks for TextbookRetrieval, not the concrete class, and would get null if
  // nothing were registered under that type.
  engine.services().provideAs<TextbookRetrieval, TextbookRagService>();
  engine.services().provide<TableVectorUploader>(
      [](engine::Engine& e) { return std::make_unique<TableVectorUploader>(e.get<RagService>()); });
  engine.services().provideAs<seams::TableVectorSeam, TableVectorUploader>();
}

void registerNotebooks(engine::Engine& engine) {
  engine.services().provide<NotebookService>([](engine::Engine& e) {
    NotebookService::Deps d;
    d.prefs = &e.preferences();
    d.cloud = maybe<notes::CloudStorageService>(e);
    d.transport = maybe<net::HttpTransport>(e);
    auto* client = maybe<net::BackendClient>(e);
    d.baseUrl = client ? client->config().baseUrl : QString();
    // The client is looked up once, when the factory runs, and kept as a raw pointer, unlike the
    // auth service below. Without a client the user id is empty.
    d.userId = [client] { return client ? client->currentUserId() : QString(); };
    d.accessToken = [engine = &e]() -> std::optional<QString> {
      auto* auth = maybe<net::ApiAuth>(*engine);
      return auth ? auth->accessToken() : std::nullopt;
    };
    d.tempRoot = platform::AppPaths::tempDir();
    return std::make_unique<NotebookService>(std::move(d));
  });
  engine.services().provideAs<NotebookStore, NotebookService>();
  engine.services().provide<seams::StudySpacesSeam>(
      [](engine::Engine& e) { return std::make_unique<NotebookStudySpaces>(e.get<NotebookService>()); });
  engine.services().provide<WebSourceFetcher>([](engine::Engine& e) {
    auto* transport = maybe<net::HttpTransport>(e);
    // The fetcher is still built without a transport, but then receives a null stream manager.
    return std::make_unique<WebSourceFetcher>(transport ? transport->streamManager() : nullptr);
  });
}

}  // namespace

// Has to run before assistantChatDeps, which leaves null for whatever is not registered at that
// moment.
void registerCore(engine::Engine& engine) {
  registerChat(engine);
  registerNotebooks(engine);
  registerRetrieval(engine);
  registerSources(engine);
}

}  // namespace hz::assistant

/*
 * Registers the services for notebooks, retrieval and web fetching with the engine, and two
 * retrieval operations that automations call with JSON. Each factory takes its collaborators from
 * the engine it is handed: tryGet for those a reduced engine may lack, get for those it cannot do
 * without. The operations turn JSON arguments into typed options, await the retrieval service and
 * turn its passages back into JSON. Sign-in and consent are read through callbacks when needed, so
 * the services keep no copy that could go stale.
 */
#include "assistant/area/assistant_area.h"

#include "accounts/core/privacy_service.h"
#include "assistant/chat/assistant_chat_wiring.h"
#include "assistant/notebooks/notebook_service.h"
#include "assistant/notebooks/web_source_fetcher.h"
#include "assistant/retrieval/rag_service.h"
#include "assistant/retrieval/textbook_rag.h"
#include "assistant/sources/sources_area.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notes/core/cloud_storage_service.h"
#include "platform/app_paths.h"
#include "seams/core/table_seams.h"

namespace hz::assistant {

namespace {

// A service a reduced engine (tests, read-only windows) may leave out.
void registerRetrieval(engine::Engine& engine) {
  engine.services().provide<RagService>([](engine::Engine& e) {
    RagService::Deps d;
    // A missing transport stays null and a missing client gives an empty base URL, so the service
    // is still built in a reduced engine.
    d.transport = e.tryGet<net::HttpTransport>();
    const auto* client = e.tryGet<net::BackendClient>();
    d.baseUrl = client ? client->config().baseUrl : QString();
    // Asked for on each call instead of stored, so a sign-in or a renewed token after construction
    // is picked up. Without an ApiAuth the answer is nullopt.
    d.accessToken = [engine = &e]() -> std::optional<QString> {
      auto* auth = engine->tryGet<net::ApiAuth>();
      return auth ? auth->accessToken() : std::nullopt;
    };
    // Consent defaults to no: an engine without a privacy service never reports uploads as
    // allowed.
    d.consentAllowed = [engine = &e] {
      auto* privacy = engine->tryGet<accounts::PrivacyService>();
      return privacy && privacy->isAiDataUploadAllowed();
    };
    return std::make_unique<RagService>(std::move(d));
  });
  engine.services().provide<TextbookRagService>([](engine::Engine& e) {
    // Holds the address of the engine's RagService and of its io lane, so both have to outlive the
    // textbook service.
    return std::make_unique<TextbookRagService>(
        TextbookRagService::Deps{&e.get<RagService>(), TextbookRagService::defaultLibraryRoot(), &e.executor().io()});
  });
  engine.services().provideAs<TextbookRetrieval, TextbookRagService>();
  engine.services().provide<TableVectorUploader>(
      [](engine::Engine& e) { return std::make_unique<TableVectorUploader>(e.get<RagService>()); });
  engine.services().provideAs<seams::TableVectorSeam, TableVectorUploader>();
}

// Gives every entry the same three keys, with an absent type or title written as "". No passages
// gives an empty array, not null, because the result starts as an array.
base::Json chunkList(const SourceChunks& chunks) {
  base::Json out = base::Json::array();
  for (const SourceChunk& c : chunks)
    out.push_back(base::Json{{"text", base::toStd(c.text)},
                             {"sourceType", base::toStd(c.sourceType.value_or(QString()))},
                             {"sourceTitle", base::toStd(c.sourceTitle.value_or(QString()))}});
  return out;
}

// Optional arguments of the wrong type are ignored, not rejected: {"subject": 3, "allSubjects":
// "yes"} leaves the subject unset and the flag false.
RetrieveOptions retrieveOptionsOf(const base::Json& a) {
  RetrieveOptions o;
  if (a.contains("subject") && a.at("subject").is_string()) o.subject = base::toQt(a.at("subject").get<std::string>());
  o.isAllSubjects = a.contains("allSubjects") && a.at("allSubjects").is_boolean() && a.at("allSubjects").get<bool>();
  return o;
}

// Unlike the options, the query is required, and a missing or non-text one throws. An empty text
// passes this check.
QString queryOf(const base::Json& a) {
  if (!a.is_object() || !a.contains("query") || !a.at("query").is_string())
    throw engine::OperationError("the argument query is not a text");
  return base::toQt(a.at("query").get<std::string>());
}

// Retrieval for automations: passages of the user's material by source type, and textbook
// passages; empty when signed out.
void registerRetrievalOperations(engine::Engine& engine) {
  // The operations stay in the registry after this function returns, so they keep a pointer to the
  // engine. The registry itself is fetched at once and therefore has to be present when
  // registerCore runs.
  engine::Engine* e = &engine;
  auto& ops = engine.get<engine::OperationRegistry>();
  ops.add({QStringLiteral("assistant.retrieve"), QStringLiteral("passages of the user's material for a query, by source type"),
           [e](base::Json a) -> base::Task<base::Json> {
             const QString query = queryOf(a);
             // Entries that are not text are skipped; without a usable list the types go on empty.
             QStringList types;
             if (a.contains("sourceTypes") && a.at("sourceTypes").is_array())
               for (const base::Json& t : a.at("sourceTypes"))
                 if (t.is_string()) types << base::toQt(t.get<std::string>());
             int topK = 5;
             // Whole numbers are pulled into 1 to 20, so 0 becomes 1 and 50 becomes 20. A missing
             // value or one such as 2.5 keeps the default of 5.
             if (a.contains("topK") && a.at("topK").is_number_integer()) topK = std::clamp(a.at("topK").get<int>(), 1, 20);
             auto call = e->get<RagService>().retrieveRelevantChunks(query, types, topK, retrieveOptionsOf(a));
             const SourceChunks chunks = co_await std::move(call);
             co_return base::Json{{"chunks", chunkList(chunks)}};
           }});
  ops.add({QStringLiteral("assistant.retrieveTextbook"), QStringLiteral("textbook passages for a query"),
           [e](base::Json a) -> base::Task<base::Json> {
             const QString query = queryOf(a);
             const RetrieveOptions o = retrieveOptionsOf(a);
             auto call = e->get<TextbookRagService>().retrieveTextbookChunks(o.isAllSubjects, query, o.subject);
             const SourceChunks chunks = co_await std::move(call);
             co_return base::Json{{"chunks", chunkList(chunks)}};
           }});
}

void registerNotebooks(engine::Engine& engine) {
  engine.services().provide<NotebookService>([](engine::Engine& e) {
    NotebookService::Deps d;
    d.prefs = &e.preferences();
    d.cloud = e.tryGet<notes::CloudStorageService>();
    d.transport = e.tryGet<net::HttpTransport>();
    auto* client = e.tryGet<net::BackendClient>();
    d.baseUrl = client ? client->config().baseUrl : QString();
    // The client is captured by pointer and asked on each call, so a change of user is seen; the
    // client has to outlive the notebook service.
    d.userId = [client] { return client ? client->currentUserId() : QString(); };
    d.accessToken = [engine = &e]() -> std::optional<QString> {
      auto* auth = engine->tryGet<net::ApiAuth>();
      return auth ? auth->accessToken() : std::nullopt;
    };
    d.tempRoot = e.folders().tempDir();
    return std::make_unique<NotebookService>(std::move(d));
  });
  engine.services().provideAs<NotebookStore, NotebookService>();
  engine.services().provide<seams::StudySpacesSeam>(
      [](engine::Engine& e) { return std::make_unique<NotebookStudySpaces>(e.get<NotebookService>()); });
  engine.services().provide<WebSourceFetcher>([](engine::Engine& e) {
    auto* transport = e.tryGet<net::HttpTransport>();
    WebSourceFetcher::Options options;
    options.lane = &e.executor().io();
    // Without a transport the fetcher is still created, with a null stream manager.
    return std::make_unique<WebSourceFetcher>(transport ? transport->streamManager() : nullptr, std::move(options));
  });
}

}  // namespace

void registerCore(engine::Engine& engine) {
  registerNotebooks(engine);
  registerRetrieval(engine);
  registerRetrievalOperations(engine);
  registerSources(engine);
  registerChat(engine);
}

}  // namespace hz::assistant

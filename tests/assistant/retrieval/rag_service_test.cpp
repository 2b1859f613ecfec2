// The retrieval client with a fake transport: what it sends, and that every failure gives an
// empty answer or false; textbook retrieval's backend-then-library order.
#include "app/net_wiring.h"
#include "assistant/area/assistant_area.h"
#include "assistant/retrieval/rag_service.h"
#include "assistant/retrieval/textbook_rag.h"
#include "base/json.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/fake_transport.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/held_lane.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using base::Json;
using hz::test::FakeTransport;

namespace {

// Runs RagService, TextbookRagService and TableVectorUploader against a FakeTransport that answers
// from a handler and keeps the requests it was given. Most tests follow one path: Client builds a
// service around the fake, awaitTask drives the returned task to its end, then the recorded
// request and the result are checked. Session and consent are plain fields of Client that the
// service reads through callbacks. The textbook tests add the local sample library, which answers
// when the backend gives nothing. The last test builds a whole engine instead and looks the same
// services up by their interfaces.
const QString kBase = QStringLiteral("http://127.0.0.1:9");

// The status stays at its default and only the flag and text are set, so a caller has to look at
// networkError to tell this from an HTTP answer.
net::HttpResponse networkError() {
  net::HttpResponse r;
  r.networkError = true;
  r.errorText = QStringLiteral("connection refused");
  return r;
}

// The service from make() holds a pointer to transport and callbacks that capture this, so a
// Client must outlive its service and stay where it is. The tests declare it before the service,
// which gives that order on destruction.
struct Client {
  explicit Client(FakeTransport::Handler handler) : transport(std::move(handler)) {}
  RagService make() {
    RagService::Deps d;
    d.transport = &transport;
    d.baseUrl = kBase;
    // Both callbacks read the fields when they are called, not when the service is made. A copy of
    // the value taken here would miss a later change of token or consent.
    d.accessToken = [this] { return token; };
    d.consentAllowed = [this] { return consent; };
    return RagService(std::move(d));
  }
  FakeTransport transport;
  std::optional<QString> token = QStringLiteral("tok-1");
  bool consent = true;
};

// Each passage lacks keys that the other has: the first has no source_type, the second no
// source_id, page or title. Reading both shows that a missing key does not cost the passage.
const QByteArray kTwoChunks =
    R"({"results":[{"id":"a","source_id":"s","page_or_slide":2,"text":"甲","source_title":"笔记一"},)"
    R"({"id":"b","text":"乙","source_type":"user_material"}]})";

}  // namespace

TEST(RagServiceRequests, RetrieveBodyNamesOnlyWhatIsGiven) {
  struct Row {
    QStringList types;
    int topK;
    RetrieveOptions options;
    const char* body;
  };
  // The bodies are compared as text, so the key order is pinned too: query, top_k, then the
  // notebook, subject or all-subjects key, then source_types. The options are given in the order
  // all-subjects flag, notebook, subject.
  const Row rows[] = {
      {{QStringLiteral("user_material")}, 12, {false, QStringLiteral("nb-1"), std::nullopt},
       R"({"query":"心衰","top_k":12,"notebook_id":"nb-1","source_types":["user_material"]})"},
      {{QStringLiteral("textbook"), QStringLiteral("reference_library")}, 4, {false, std::nullopt, QStringLiteral("内科学")},
       R"({"query":"心衰","top_k":4,"subject":"内科学","source_types":["textbook","reference_library"]})"},
      // All subjects drops the subject; empty texts are left out.
      {{}, 4, {true, QString(), QStringLiteral("内科学")}, R"({"query":"心衰","top_k":4,"is_all_subjects":true})"},
      {{}, 6, {false, QString(), QString()}, R"({"query":"心衰","top_k":6})"},
  };
  // retrieveBody is called on the class, so the body is checked without a transport, a session or
  // a task.
  for (const Row& row : rows)
    EXPECT_EQ(base::dumpJson(RagService::retrieveBody(QStringLiteral("心衰"), row.types, row.topK, row.options)),
              QByteArray(row.body));
}

TEST(RagServiceRequests, RetrievePostsWithBearerAndJsonHeadersAlone) {
  Client c([](const net::HttpRequest&) { return FakeTransport::json(200, kTwoChunks); });
  RagService rag = c.make();
  RetrieveOptions options;
  options.notebookId = QStringLiteral("nb-1");
  // The blanks around the query are deliberate: this client sends the text as given, as the
  // expected body shows. Trimming happens one level up, in TextbookRagService.
  const SourceChunks chunks = hz::test::awaitTask(
      rag.retrieveRelevantChunks(QStringLiteral(" 心衰 "), {QStringLiteral("user_material")}, 12, options));
  // ASSERT rather than EXPECT, because the next line indexes the list and must not run when
  // nothing was sent.
  ASSERT_EQ(c.transport.requests.size(), 1);
  const net::HttpRequest& sent = c.transport.requests[0];
  EXPECT_EQ(sent.method, QByteArray("POST"));
  EXPECT_EQ(sent.url.toString(), kBase + QStringLiteral("/api/rag/retrieve"));
  // The whole list is compared, so an additional header would fail here as well as a missing one.
  EXPECT_EQ(sent.headers, (net::HeaderList{{"Content-Type", "application/json"}, {"Authorization", "Bearer tok-1"}}));
  EXPECT_EQ(sent.timeoutMs, 0);
  EXPECT_EQ(sent.body, QByteArray(R"({"query":" 心衰 ","top_k":12,"notebook_id":"nb-1","source_types":["user_material"]})"));
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].id, QStringLiteral("a"));
  EXPECT_EQ(chunks[0].pageOrSlide, 2);
  EXPECT_EQ(chunks[0].sourceTitle, QStringLiteral("笔记一"));
  EXPECT_EQ(chunks[1].id, QStringLiteral("b"));
  EXPECT_EQ(chunks[1].sourceType, QStringLiteral("user_material"));
}

TEST(RagServiceFailures, EveryFailureGivesNoPassages) {
  struct Row {
    const char* what;
    std::function<net::HttpResponse()> answer;
  };
  // The 500 and 201 rows carry a perfectly readable body, so an empty result there can only come
  // from the status. In the row with a 3 in the list the first element is good, yet it is dropped
  // too: one bad element refuses the whole answer.
  const Row rows[] = {
      {"500", [] { return FakeTransport::json(500, kTwoChunks); }},
      {"201", [] { return FakeTransport::json(201, kTwoChunks); }},
      {"not JSON", [] { return FakeTransport::json(200, "这不是 JSON"); }},
      {"no results", [] { return FakeTransport::json(200, R"({"items":[]})"); }},
      {"results not a list", [] { return FakeTransport::json(200, R"({"results":{"id":"a"}})"); }},
      {"an element not an object", [] { return FakeTransport::json(200, R"({"results":[{"id":"a"},3]})"); }},
      {"a list", [] { return FakeTransport::json(200, R"([{"id":"a"}])"); }},
      {"network", [] { return networkError(); }},
  };
  for (const Row& row : rows) {
    Client c([&row](const net::HttpRequest&) { return row.answer(); });
    RagService rag = c.make();
    EXPECT_TRUE(hz::test::awaitTask(rag.retrieveRelevantChunks(QStringLiteral("q"), {}, 4)).empty()) << row.what;
    // Exactly one request per row also means that a failed retrieval is not tried again.
    EXPECT_EQ(c.transport.requests.size(), 1) << row.what;
  }
  // Signed out, or without a backend client: nothing is sent.
  for (const std::optional<QString>& token : {std::optional<QString>(), std::optional<QString>(QString())}) {
    // The fake would answer with two passages, so an empty result shows that it was not asked. A
    // missing token and an empty one both count as signed out.
    Client c([](const net::HttpRequest&) { return FakeTransport::json(200, kTwoChunks); });
    c.token = token;
    RagService rag = c.make();
    EXPECT_TRUE(hz::test::awaitTask(rag.retrieveRelevantChunks(QStringLiteral("q"), {}, 4)).empty());
    EXPECT_TRUE(c.transport.requests.isEmpty());
  }
  // The token callback does give a token here, so it is the null transport alone that leads to the
  // empty answer.
  RagService unwired(RagService::Deps{nullptr, kBase, [] { return std::optional<QString>(QStringLiteral("t")); }, {}});
  EXPECT_TRUE(hz::test::awaitTask(unwired.retrieveRelevantChunks(QStringLiteral("q"), {}, 4)).empty());
}

TEST(RagServiceTables, SavedOnlyWithASessionAndConsentAndTrueOnlyFor200) {
  // One table row of two cells. A null colour and blanks inside a value are there to show that
  // both reach the body unchanged, as does the trailing blank in the first header.
  const Json rows = Json::array({Json::array({Json{{"value", "呋塞米"}, {"color", nullptr}}, Json{{"value", " 利尿 "}, {"color", "FFFF0000"}}})});
  const QStringList headers{QStringLiteral("药物 "), QStringLiteral("作用")};
  // sent and result are separate columns because they differ: a 201 is sent and still gives false,
  // while a missing session or consent gives false with no request at all.
  struct Row {
    const char* what;
    std::optional<QString> token;
    bool consent;
    std::function<net::HttpResponse()> answer;
    bool sent;
    bool result;
  };
  const auto ok = [] { return FakeTransport::json(200, "{}"); };
  const Row cases[] = {
      {"stored", QStringLiteral("tok-1"), true, ok, true, true},
      {"signed out", std::nullopt, true, ok, false, false},
      {"no consent", QStringLiteral("tok-1"), false, ok, false, false},
      {"201", QStringLiteral("tok-1"), true, [] { return FakeTransport::json(201, "{}"); }, true, false},
      {"500", QStringLiteral("tok-1"), true, [] { return FakeTransport::json(500, "{}"); }, true, false},
      {"network", QStringLiteral("tok-1"), true, [] { return networkError(); }, true, false},
  };
  for (const Row& row : cases) {
    Client c([&row](const net::HttpRequest&) { return row.answer(); });
    c.token = row.token;
    c.consent = row.consent;
    RagService rag = c.make();
    EXPECT_EQ(hz::test::awaitTask(rag.saveTableVectors(QStringLiteral("药理学"), headers, QStringLiteral("利尿剂"), rows)), row.result)
        << row.what;
    ASSERT_EQ(c.transport.requests.size(), row.sent ? 1 : 0) << row.what;
    // The rows that send nothing have no recorded request to look at, so the body checks below are
    // for the others only.
    if (!row.sent) continue;
    const net::HttpRequest& sent = c.transport.requests[0];
    EXPECT_EQ(sent.url.toString(), kBase + QStringLiteral("/api/save_table_vectors"));
    EXPECT_EQ(sent.headers, (net::HeaderList{{"Content-Type", "application/json"}, {"Authorization", "Bearer tok-1"}}));
    EXPECT_EQ(sent.body, QByteArray(R"({"headers":["药物 ","作用"],"rows":[[{"value":"呋塞米","color":null},)"
                                    R"({"value":" 利尿 ","color":"FFFF0000"}]],"book_title":"药理学","node_title":"利尿剂"})"));
  }
}

TEST(RagServiceTables, TheEditorsSeamStartsTheUploadAndReturns) {
  Client c([](const net::HttpRequest&) { return FakeTransport::json(200, "{}"); });
  // The delay keeps the answer outstanding when the seam call returns. With an immediate answer
  // the test could not tell starting an upload from waiting for one.
  c.transport.delayMs = 50;
  RagService rag = c.make();
  TableVectorUploader uploader(rag);
  // Called through the interface, whose method hands back no task: the caller has nothing to await
  // and learns no outcome.
  seams::TableVectorSeam& seam = uploader;
  seam.saveTableVectors(QStringLiteral("B"), {QStringLiteral("h")}, QStringLiteral("N"), Json::array());
  // Sent before the call returned; the answer comes later and nobody waits for it.
  ASSERT_EQ(c.transport.requests.size(), 1);
  // The test ends with that answer still due, so uploader, service and transport are torn down in
  // this order around an unfinished upload.
  EXPECT_EQ(c.transport.requests[0].body, QByteArray(R"({"headers":["h"],"rows":[],"book_title":"B","node_title":"N"})"));
}

TEST(TextbookRetrievalOrder, BackendFirstThenTheLocalLibrary) {
  const QString library = QStringLiteral(HZ_RETRIEVAL_TEST_DATA "/reference_library");
  // The ids and texts are found nowhere in the sample library, so a result can be traced to the
  // backend by its id.
  const QByteArray backendAnswer =
      R"({"results":[{"id":"cloud","text":"云端段落","source_type":"textbook"},{"id":"cloud2","text":"二"}]})";
  struct Row {
    const char* what;
    std::function<net::HttpResponse()> answer;
    bool fromBackend;
  };
  const Row rows[] = {
      {"backend answers", [&] { return FakeTransport::json(200, backendAnswer); }, true},
      {"backend empty", [] { return FakeTransport::json(200, R"({"results":[]})"); }, false},
      {"backend fails", [] { return FakeTransport::json(500, "{}"); }, false},
      {"backend unreachable", [] { return networkError(); }, false},
  };
  for (const Row& row : rows) {
    Client c([&row](const net::HttpRequest&) { return row.answer(); });
    RagService rag = c.make();
    // The lane is left out of the dependencies here; the tests of the lane itself pass one or use
    // the engine's.
    TextbookRagService service({&rag, library});
    // The expected body shows both conversions made before sending: the query loses its outer
    // blanks but keeps the inner one, and the subject 心内科 becomes 内科学.
    const SourceChunks chunks =
        hz::test::awaitTask(service.retrieveTextbookChunks(false, QStringLiteral(" 肝硬化 腹水 "), QStringLiteral("心内科")));
    // One request in each row, so the backend is asked first even when the library ends up
    // answering, and is asked only once.
    ASSERT_EQ(c.transport.requests.size(), 1) << row.what;
    EXPECT_EQ(c.transport.requests[0].body,
              QByteArray(R"({"query":"肝硬化 腹水","top_k":4,"subject":"内科学","source_types":["textbook","reference_library"]})"))
        << row.what;
    ASSERT_FALSE(chunks.empty()) << row.what;
    // Backend passages are handed on as they came, same count and order, with no library passages
    // mixed in.
    if (row.fromBackend) {
      ASSERT_EQ(chunks.size(), 2u);
      EXPECT_EQ(chunks[0].id, QStringLiteral("cloud"));
      EXPECT_EQ(chunks[1].id, QStringLiteral("cloud2"));
    } else {
      for (const SourceChunk& ch : chunks) {
        EXPECT_EQ(ch.sourceTitle, QStringLiteral("人卫教材《内科学》官方参考")) << row.what;
        // Either word is enough, since the local search scores each token of the query by itself.
        EXPECT_TRUE(ch.text.contains(QStringLiteral("腹水")) || ch.text.contains(QStringLiteral("肝硬化"))) << row.what;
      }
    }
  }
  // All subjects: no subject in the body; an empty query asks nobody.
  Client c([](const net::HttpRequest&) { return FakeTransport::json(200, R"({"results":[]})"); });
  RagService rag = c.make();
  TextbookRagService service({&rag, library});
  hz::test::awaitTask(service.retrieveTextbookChunks(true, QStringLiteral("休克"), QStringLiteral("内科学")));
  ASSERT_EQ(c.transport.requests.size(), 1);
  // The subject passed in is 内科学, yet the body holds only the all-subjects flag.
  EXPECT_EQ(c.transport.requests[0].body,
            QByteArray(R"({"query":"休克","top_k":4,"is_all_subjects":true,"source_types":["textbook","reference_library"]})"));
  // The query is blank once trimmed, so the service returns before asking; the request count below
  // is still the 1 from the call above.
  EXPECT_TRUE(hz::test::awaitTask(service.retrieveTextbookChunks(true, QStringLiteral(" \n "), std::nullopt)).empty());
  EXPECT_EQ(c.transport.requests.size(), 1);
  // Nothing anywhere: empty.
  EXPECT_TRUE(hz::test::awaitTask(service.retrieveTextbookChunks(true, QStringLiteral("视网膜脱离手术"), std::nullopt)).empty());
}

TEST(RetrievalWiring, TheAreaProvidesRetrievalAndTheTableEditorsSeam) {
  // The preference store and crash log go into a temporary folder, which keeps the run away from
  // real user files.
  QTemporaryDir dir;
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  auto transport = std::make_shared<FakeTransport>([](const net::HttpRequest&) { return FakeTransport::json(200, "{}"); });
  app::NetOverrides net;
  // A new in-memory store holds no session, so the engine starts signed out; the empty results
  // further down depend on that.
  net.secrets = std::make_shared<net::MemorySecretStore>();
  net.transport = transport;
  app::wireNet(e, net);
  assistant::registerCore(e);

  // The engine knows the service by its interface. The cast checks which class was registered and
  // gives access to library() and searchLocalLibrary(), which the test needs.
  auto* textbooks = dynamic_cast<TextbookRagService*>(e.find<TextbookRetrieval>());
  ASSERT_NE(textbooks, nullptr);
  EXPECT_EQ(textbooks->library().root(), TextbookRagService::defaultLibraryRoot());
  auto* seam = e.find<seams::TableVectorSeam>();
  ASSERT_NE(dynamic_cast<TableVectorUploader*>(seam), nullptr);
  // Signed out: the editor's upload sends nothing.
  seam->saveTableVectors(QStringLiteral("B"), {QStringLiteral("h")}, QStringLiteral("N"), Json::array());
  EXPECT_TRUE(hz::test::awaitTask(e.get<RagService>().retrieveRelevantChunks(QStringLiteral("q"), {}, 4)).empty());
  EXPECT_TRUE(transport->requests.isEmpty());

  // The local library is searched on the window's io lane: held, it holds the search.
  bool searched = false;
  // Declared after the flag, so the scope is destroyed first and the spawned task cannot write to
  // a flag that is gone.
  base::AsyncScope scope;
  {
    hz::test::HeldLane held(e.executor().io());
    // Pointer and flag are passed as parameters, which a coroutine keeps in its own frame.
    // Captures would live in the lambda object, and that temporary is gone at the end of this
    // statement while the coroutine is still suspended.
    scope.spawn([](TextbookRagService* t, bool& done) -> base::Task<> {
      base::Task<SourceChunks> searching = t->searchLocalLibrary(true, QStringLiteral("腹水"), std::nullopt);
      (void)co_await std::move(searching);
      done = true;
    }(textbooks, searched));
    // Gives a search that runs on this thread, or was merely posted to it, the chance to finish,
    // so that the flag would be set and the next check fail.
    QCoreApplication::processEvents();
    EXPECT_FALSE(searched);
  }
  // The held lane was released at the end of the block above, so now the same search can complete.
  EXPECT_TRUE(hz::test::waitUntil([&] { return searched; }));
}

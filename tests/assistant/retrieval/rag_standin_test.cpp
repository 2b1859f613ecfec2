// The stand-in's notebook and retrieval routes spoken to over plain HTTP: ingestion, ranking,
// deletion, textbooks and tables, and that every user reaches only their own passages; then
// the application's retrieval client against them.
#include "assistant/retrieval/rag_service.h"
#include "assistant/retrieval/textbook_rag.h"
#include "backend/standin_fixture.h"
#include "net/http_transport.h"
#include "support/await_task.h"

#include <QTemporaryDir>
#include <QUrl>

using namespace hz;
using namespace hz::test;

namespace {

const QString kIngest = QStringLiteral("/api/notebook/ingest");
const QString kRetrieve = QStringLiteral("/api/rag/retrieve");

// The title is percent-encoded because it may hold characters that do not belong in a header; 外科
// 笔记/1 travels with its blank as %20 and its slash as %2F. An empty title adds no header at all,
// which the tests for missing fields use.
Headers withNotebook(Headers h, const QString& notebook, const QString& title = {}) {
  h.append(qMakePair(QByteArray("X-Notebook-Id"), notebook.toUtf8()));
  if (!title.isEmpty()) h.append(qMakePair(QByteArray("X-Source-Title"), QUrl::toPercentEncoding(title)));
  return h;
}

// Only the fields that identify a source. Tests that look at the passage text read the reply's
// JSON themselves.
struct Hit {
  QString title;
  QString type;
  QString sourceId;
};

// An unreadable body, a body without results and an empty list all come out as an empty vector.
// Where the difference matters, the status or the JSON has to be checked separately.
std::vector<Hit> hitsOf(const Reply& r) {
  std::vector<Hit> out;
  // Kept in a variable because the loop below walks a list that lives inside it.
  const auto json = r.json();
  if (!json || !json->contains("results")) return out;
  for (const Json& c : (*json)["results"])
    out.push_back({base::jsonString(c, "source_title"), base::jsonString(c, "source_type"), base::jsonString(c, "source_id")});
  return out;
}

// Keeps the reply's order and repeats a title for each of its passages, so comparing lists checks
// ranking and count together.
QStringList titlesOf(const Reply& r) {
  QStringList out;
  for (const Hit& h : hitsOf(r)) out << h.title;
  return out;
}

class RagRoutes : public StandInTest {
 protected:
  RagRoutes() : StandInTest({QStringLiteral("--textbooks"), QStringLiteral(HZ_RETRIEVAL_TEST_DATA "/reference_library")}) {}

  Reply ingest(const Account& who, const QString& notebook, const QString& title, const QString& text) {
    // The title goes both into the body and, encoded, into the header. The notebook id goes into
    // the header only, whereas the retrieve and delete routes take it from the body.
    return call("POST", kIngest, Json{{"text", text.toStdString()}, {"source_title", title.toStdString()}},
                withNotebook(as(who), notebook, title));
  }
  Reply retrieve(const Account& who, Json body) { return call("POST", kRetrieve, body, as(who)); }
  Reply ask(const Account& who, const QString& query, const QString& notebook, int topK = 12) {
    Json body{{"query", query.toStdString()}, {"top_k", topK}};
    // An empty notebook leaves the key out instead of sending an empty text, and the search then
    // covers all of the user's notebooks.
    if (!notebook.isEmpty()) body["notebook_id"] = notebook.toStdString();
    // Fixed to the user's own material, so textbook passages cannot turn up in the notebook tests.
    body["source_types"] = Json::array({"user_material"});
    return retrieve(who, body);
  }

  // Three sources in notebook "nb-1" and one in "nb-2".
  void fillNotebook(const Account& who) {
    // The words are spread on purpose: 利尿 occurs here, in the liver source and in nb-2, while 腹水
    // occurs in the liver source alone. The two short paragraphs here still come back as one hit.
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(ingest(who, QStringLiteral("nb-1"), QStringLiteral("心衰笔记"),
                     QStringLiteral("心力衰竭的治疗以利尿剂为先。\n\n心力衰竭患者限制钠盐，心力衰竭加重时住院。"))
                  .status, 200);
    ASSERT_EQ(ingest(who, QStringLiteral("nb-1"), QStringLiteral("肝硬化笔记"),
                     QStringLiteral("肝硬化腹水需要限钠和利尿，大量腹水时放腹水并输白蛋白。"))
                  .status, 200);
    ASSERT_EQ(ingest(who, QStringLiteral("nb-1"), QStringLiteral("糖尿病笔记"),
                     QStringLiteral("糖尿病以慢性高血糖为特征，空腹血糖和糖化血红蛋白用于诊断。"))
                  .status, 200);
    // Shares 心力衰竭 and 利尿 with the first notebook, so a search that ignored the notebook id would
    // show this title.
    ASSERT_EQ(ingest(who, QStringLiteral("nb-2"), QStringLiteral("别的本子"),
                     QStringLiteral("这一本也讲心力衰竭和利尿剂。")).status, 200);
  }
};

}  // namespace

TEST_F(RagRoutes, IngestedPassagesComeBackRankedByTheQuery) {
  const Account ann = signUp(QStringLiteral("rag-rank@example.com"));
  fillNotebook(ann);
  struct Row {
    const char* query;
    QStringList titles;  // the notebook's hits, best first
  };
  // In the row with two titles, 利尿 occurs once in each source, but 腹水 occurs three times in the
  // liver note and not at all in the heart note, which puts the liver note first.
  const Row rows[] = {
      {"心力衰竭怎么治疗", {"心衰笔记"}},
      {"肝硬化 腹水", {"肝硬化笔记"}},
      {"血糖", {"糖尿病笔记"}},
      // Both sources match; the one that speaks of it more ranks first.
      {"利尿 腹水", {"肝硬化笔记", "心衰笔记"}},
      {"阑尾炎", {}},
  };
  for (const Row& row : rows) {
    const Reply r = ask(ann, QString::fromUtf8(row.query), QStringLiteral("nb-1"));
    ASSERT_EQ(r.status, 200) << row.query;
    EXPECT_EQ(titlesOf(r), row.titles) << row.query;
  }
  const auto hits = hitsOf(ask(ann, QStringLiteral("血糖"), QStringLiteral("nb-1")));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].type, QStringLiteral("user_material"));
  // The id is built as notebook::<notebook id>::<title>. The delete_source route takes the same
  // text as its source_key, so the two have to agree.
  EXPECT_EQ(hits[0].sourceId, QStringLiteral("notebook::nb-1::糖尿病笔记"));
  // Without a notebook every notebook of the user is searched.
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("心力衰竭"), QStringLiteral("nb-2"))), QStringList{"别的本子"});
  // The two are 心衰笔记 from nb-1 and 别的本子 from nb-2.
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("心力衰竭"), QString())).size(), 2);
  // top_k bounds the answer.
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("利尿"), QString(), 1)).size(), 1);
}

TEST_F(RagRoutes, TheSameTitleAgainReplacesThatSource) {
  const Account ann = signUp(QStringLiteral("rag-replace@example.com"));
  ASSERT_EQ(ingest(ann, QStringLiteral("nb"), QStringLiteral("资料"), QStringLiteral("旧的内容讲休克。")).status, 200);
  ASSERT_EQ(ingest(ann, QStringLiteral("nb"), QStringLiteral("资料"), QStringLiteral("新的内容讲烧伤。")).status, 200);
  // Asking for a word of the old text shows that its passages are gone, not merely joined by the
  // new ones.
  EXPECT_TRUE(titlesOf(ask(ann, QStringLiteral("休克"), QStringLiteral("nb"))).isEmpty());
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("烧伤"), QStringLiteral("nb"))), QStringList{"资料"});
  // The title may come in its header alone, percent-encoded.
  ASSERT_EQ(call("POST", kIngest, Json{{"text", "阑尾炎的麦氏点压痛"}}, withNotebook(as(ann), QStringLiteral("nb"), QStringLiteral("外科 笔记/1"))).status, 200);
  // The title comes back decoded, with its blank and slash, so the header was read as the source's
  // name and not stored in encoded form.
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("麦氏点"), QStringLiteral("nb"))), QStringList{"外科 笔记/1"});
  // One long block without blank lines is cut into passages of at most 500 characters.
  QString block;
  while (block.size() < 1200) block += QStringLiteral("烧伤面积估计用九分法，");
  // The repeated unit has 11 characters, so the loop stops at 110 units, 1210 characters.
  ASSERT_EQ(ingest(ann, QStringLiteral("nb"), QStringLiteral("长文"), block).status, 200);
  // Every stretch of the block repeats 九分法, so this query matches each passage, and the default
  // limit of 12 leaves room for all of them.
  const auto json = ask(ann, QStringLiteral("九分法"), QStringLiteral("nb")).json();
  ASSERT_TRUE(json);
  int total = 0;
  for (const Json& c : (*json)["results"]) {
    const QString text = base::jsonString(c, "text");
    EXPECT_LE(text.size(), 500);
    total += static_cast<int>(text.size());
  }
  // 1210 characters at no more than 500 each need at least three passages, and three is what is
  // expected: the cut makes no needless small pieces.
  EXPECT_EQ((*json)["results"].size(), 3u);
  // The lengths add up to the whole block, so cutting neither drops characters nor repeats them at
  // the seams.
  EXPECT_EQ(total, static_cast<int>(block.size()));
}

TEST_F(RagRoutes, UsersReachAndDeleteOnlyTheirOwnPassages) {
  const Account ann = signUp(QStringLiteral("rag-ann@example.com"));
  const Account bob = signUp(QStringLiteral("rag-bob@example.com"));
  fillNotebook(ann);
  // Bob writes into the same notebook id and title: Ann's source stays hers.
  ASSERT_EQ(ingest(bob, QStringLiteral("nb-1"), QStringLiteral("心衰笔记"), QStringLiteral("鲍勃自己的休克笔记")).status, 200);
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("心力衰竭"), QStringLiteral("nb-1"))), QStringList{"心衰笔记"});
  // Bob's text is about 休克, a word in none of Ann's sources, so a hit here could only be his
  // passage.
  EXPECT_TRUE(titlesOf(ask(ann, QStringLiteral("休克"), QStringLiteral("nb-1"))).isEmpty());
  EXPECT_TRUE(titlesOf(ask(bob, QStringLiteral("心力衰竭"), QStringLiteral("nb-1"))).isEmpty());
  // Without a notebook id the search is at its widest, and it still stays within Bob's own
  // sources.
  EXPECT_TRUE(titlesOf(ask(bob, QStringLiteral("心力衰竭"), QString())).isEmpty());

  // Bob's deletions by Ann's names remove only his own.
  EXPECT_EQ(call("POST", QStringLiteral("/api/notebook/delete_source"), Json{{"source_key", "notebook::nb-1::心衰笔记"}}, as(bob)).status, 200);
  // His one source was removed by the call before, so this finds nothing of his left and still
  // answers 200: deleting what is not there is no error.
  EXPECT_EQ(call("POST", QStringLiteral("/api/notebook/delete"), Json{{"notebook_id", "nb-1"}}, as(bob)).status, 200);
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("心力衰竭"), QStringLiteral("nb-1"))), QStringList{"心衰笔记"});
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("血糖"), QStringLiteral("nb-1"))), QStringList{"糖尿病笔记"});
  // Counted in the store itself. An empty search alone would not show whether the rows were
  // deleted.
  EXPECT_EQ(rowsOf(bob.id).at("rag_passages"), 0);

  // Ann's own: one source, then the whole notebook, and the other notebook stays.
  EXPECT_EQ(call("POST", QStringLiteral("/api/notebook/delete_source"), Json{{"source_key", "notebook::nb-1::心衰笔记"}}, as(ann)).status, 200);
  EXPECT_TRUE(titlesOf(ask(ann, QStringLiteral("心力衰竭"), QStringLiteral("nb-1"))).isEmpty());
  // Deleting one source leaves the others of the same notebook searchable.
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("血糖"), QStringLiteral("nb-1"))), QStringList{"糖尿病笔记"});
  EXPECT_EQ(call("POST", QStringLiteral("/api/notebook/delete"), Json{{"notebook_id", "nb-1"}}, as(ann)).status, 200);
  // The query names both sources that were left, 血糖 for one and 腹水 for the other, so an empty
  // answer means that both are gone.
  EXPECT_TRUE(titlesOf(ask(ann, QStringLiteral("血糖 腹水"), QStringLiteral("nb-1"))).isEmpty());
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("心力衰竭"), QString())), QStringList{"别的本子"});

  // A deleted account leaves no passage behind.
  ASSERT_EQ(call("POST", QStringLiteral("/rest/v1/rpc/delete_user"), Json::object(), as(ann)).status, 204);
  // Ann still had nb-2 when the account was deleted, so there was a passage to remove.
  EXPECT_EQ(rowsOf(ann.id).at("rag_passages"), 0);
}

TEST_F(RagRoutes, EveryRouteWantsASignedInUserAndItsFields) {
  const Account ann = signUp(QStringLiteral("rag-auth@example.com"));
  // Holds the fields of all five routes at once, so a refusal below cannot be put down to a
  // missing field and has to come from the missing session.
  const Json any{{"query", "x"}, {"notebook_id", "n"}, {"source_key", "k"}, {"text", "t"}, {"source_title", "t"},
                 {"headers", Json::array()}, {"rows", Json::array()}};
  for (const char* path : {"/api/notebook/ingest", "/api/notebook/delete", "/api/notebook/delete_source", "/api/rag/retrieve",
                           "/api/save_table_vectors"}) {
    EXPECT_EQ(call("POST", QString::fromUtf8(path), any, withNotebook(anon(), QStringLiteral("n"))).status, 401) << path;
    // A bearer header that is present but holds no token the server issued must be treated like
    // none, hence the same 401.
    Headers forged = withNotebook(anon(), QStringLiteral("n"));
    forged.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer not-a-token")));
    EXPECT_EQ(call("POST", QString::fromUtf8(path), any, forged).status, 401) << path;
  }
  // Missing notebook, title or text; deletes without their key.
  EXPECT_EQ(call("POST", kIngest, Json{{"text", "t"}, {"source_title", "t"}}, as(ann)).status, 400);
  // The title is left out of the helper call as well, since a title in the header alone would be
  // accepted.
  EXPECT_EQ(call("POST", kIngest, Json{{"text", "t"}}, withNotebook(as(ann), QStringLiteral("n"))).status, 400);
  EXPECT_EQ(call("POST", kIngest, Json{{"source_title", "t"}}, withNotebook(as(ann), QStringLiteral("n"))).status, 400);
  EXPECT_EQ(call("POST", QStringLiteral("/api/notebook/delete"), Json::object(), as(ann)).status, 400);
  // An empty key counts as a missing one and is refused, rather than taken as a source that does
  // not exist.
  EXPECT_EQ(call("POST", QStringLiteral("/api/notebook/delete_source"), Json{{"source_key", ""}}, as(ann)).status, 400);
}

TEST_F(RagRoutes, TextbooksAnswerBySubjectAndOnlyWhenAskedFor) {
  const Account ann = signUp(QStringLiteral("rag-books@example.com"));
  const Json types = Json::array({"textbook", "reference_library"});
  // extra is laid over the defaults, so its query replaces the placeholder 腹, and a subject or the
  // all-subjects flag is added only when the caller names it.
  auto books = [&](const Json& extra) {
    Json body{{"query", "腹"}, {"top_k", 4}, {"source_types", types}};
    body.update(extra);
    return hitsOf(retrieve(ann, body));
  };
  const auto surgery = books(Json{{"query", "急性阑尾炎 右下腹痛"}, {"subject", "外科学"}});
  ASSERT_FALSE(surgery.empty());
  // The title, type and id are made from the subject: 外科学 gives ref_lib_外科学.
  for (const Hit& h : surgery) {
    EXPECT_EQ(h.title, QStringLiteral("人卫教材《外科学》官方参考"));
    EXPECT_EQ(h.type, QStringLiteral("textbook"));
    EXPECT_EQ(h.sourceId, QStringLiteral("ref_lib_外科学"));
  }
  // A subject limits to its book; all subjects search both (腹水 is internal medicine, 腹外疝 surgery).
  const auto medicine = books(Json{{"query", "腹水 腹外疝"}, {"subject", "内科学"}});
  ASSERT_FALSE(medicine.empty());
  for (const Hit& h : medicine)
    EXPECT_EQ(h.title, QStringLiteral("人卫教材《内科学》官方参考"));
  QStringList all;
  // The subject is sent along with the flag, and the flag wins: the other book appears too.
  for (const Hit& h : books(Json{{"query", "腹水 腹外疝"}, {"is_all_subjects", true}, {"subject", "内科学"}})) all << h.title;
  EXPECT_TRUE(all.contains(QStringLiteral("人卫教材《内科学》官方参考"))) << all.join(',').toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("人卫教材《外科学》官方参考"))) << all.join(',').toStdString();
  // A notebook question never gets textbook passages, nor a textbook question notebook ones.
  ASSERT_EQ(ingest(ann, QStringLiteral("nb"), QStringLiteral("阑尾笔记"), QStringLiteral("急性阑尾炎右下腹痛")).status, 200);
  // The note and the surgery book both speak of 阑尾炎, so it is the requested source types that
  // separate them and not the words.
  EXPECT_EQ(titlesOf(ask(ann, QStringLiteral("急性阑尾炎"), QStringLiteral("nb"))), QStringList{"阑尾笔记"});
  for (const Hit& h : books(Json{{"query", "急性阑尾炎"}, {"is_all_subjects", true}})) EXPECT_EQ(h.type, QStringLiteral("textbook"));
}

TEST_F(RagRoutes, FaultMarkersReachTheClientsFallbacks) {
  const Account ann = signUp(QStringLiteral("rag-faults@example.com"));
  // The marker travels inside the query text, so a test can provoke a fault through any client
  // that merely passes a query on, as the RagClient tests do.
  EXPECT_EQ(retrieve(ann, Json{{"query", "心衰 #STANDIN:500"}, {"top_k", 4}}).status, 500);
  const Reply notJson = retrieve(ann, Json{{"query", "心衰 #STANDIN:NOTJSON"}, {"top_k", 4}});
  // Status 200 with a body that is no JSON: a client that looked at the status alone would take
  // this for a good answer.
  EXPECT_EQ(notJson.status, 200);
  EXPECT_FALSE(notJson.json().has_value());
  const auto noResults = retrieve(ann, Json{{"query", "心衰 #STANDIN:NORESULTS"}, {"top_k", 4}}).json();
  // The reply is a readable object and only its results key is missing, a different case from an
  // empty list.
  ASSERT_TRUE(noResults && noResults->is_object());
  EXPECT_FALSE(noResults->contains("results"));
}

TEST_F(RagRoutes, TablesAreStoredForTheirUser) {
  const Account ann = signUp(QStringLiteral("rag-table@example.com"));
  // rows is a list of table rows, each itself a list of cells with a value and a colour that may
  // be null.
  const Json table{{"headers", Json::array({"药物", "作用"})},
                   {"rows", Json::array({Json::array({Json{{"value", "呋塞米"}, {"color", nullptr}},
                                                      Json{{"value", "利尿"}, {"color", "FFFF0000"}}})})},
                   {"book_title", "药理学"},
                   {"node_title", "利尿剂"}};
  EXPECT_EQ(call("POST", QStringLiteral("/api/save_table_vectors"), table, as(ann)).status, 200);
  EXPECT_EQ(call("POST", QStringLiteral("/api/save_table_vectors"), table, as(ann)).status, 200);
  // The same table was stored twice and counts once, so saving again replaces it and does not add
  // a second copy.
  EXPECT_EQ(rowsOf(ann.id).at("rag_tables"), 1);
  // The account deletion's "vectors" store takes the tables and passages with it.
  ASSERT_EQ(ingest(ann, QStringLiteral("nb"), QStringLiteral("资料"), QStringLiteral("休克")).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/user/delete_account"), Json::object(), as(ann)).status, 200);
  EXPECT_EQ(rowsOf(ann.id).at("rag_tables"), 0);
  EXPECT_EQ(rowsOf(ann.id).at("rag_passages"), 0);
  Json broken = table;
  broken["rows"] = Json::array({"not a row"});
  // A row must be a list, so the text in its place is refused. The 400 instead of a 401 shows that
  // the token is still accepted at this point and that the body is the reason.
  EXPECT_EQ(call("POST", QStringLiteral("/api/save_table_vectors"), broken, as(ann)).status, 400);
}

namespace {

// The application's client over real HTTP against the stand-in.
class RagClient : public RagRoutes {
 protected:
  // The token is copied into the callback, so the service does not depend on the account object.
  // The transport is only pointed to and belongs to the fixture, so the service must not outlive
  // the test.
  assistant::RagService clientFor(const Account& who, bool consent = true) {
    assistant::RagService::Deps d;
    d.transport = &transport;
    d.baseUrl = server.baseUrl();
    d.accessToken = [token = QString::fromUtf8(who.token)] { return std::optional<QString>(token); };
    // Consent is fixed when the client is made; a test that needs both answers makes two clients.
    d.consentAllowed = [consent] { return consent; };
    return assistant::RagService(std::move(d));
  }
  net::QtHttpTransport transport;
};

}  // namespace

TEST_F(RagClient, NotebookPassagesReachOnlyTheirOwner) {
  const Account ann = signUp(QStringLiteral("client-ann@example.com"));
  const Account bob = signUp(QStringLiteral("client-bob@example.com"));
  fillNotebook(ann);
  assistant::RetrieveOptions inNotebook;
  inNotebook.notebookId = QStringLiteral("nb-1");
  const QStringList material{QStringLiteral("user_material")};
  // Both clients share one transport and one server, so the token is all that tells the two users
  // apart.
  assistant::RagService annRag = clientFor(ann), bobRag = clientFor(bob);
  const auto chunks = awaitTask(annRag.retrieveRelevantChunks(QStringLiteral("利尿 腹水"), material, 12, inNotebook));
  // The same query and ranking as in the route test, now read through the client: liver note
  // first, then heart note.
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].sourceTitle, QStringLiteral("肝硬化笔记"));
  EXPECT_EQ(chunks[1].sourceTitle, QStringLiteral("心衰笔记"));
  EXPECT_EQ(chunks[0].sourceType, QStringLiteral("user_material"));
  EXPECT_TRUE(chunks[0].text.contains(QStringLiteral("腹水")));
  // Bob asks for the very notebook id that Ann filled and gets an empty answer, not an error.
  EXPECT_TRUE(awaitTask(bobRag.retrieveRelevantChunks(QStringLiteral("利尿 腹水"), material, 12, inNotebook)).empty());
  // A failing backend is an empty answer, not an error.
  EXPECT_TRUE(awaitTask(annRag.retrieveRelevantChunks(QStringLiteral("利尿 #STANDIN:500"), material, 12, inNotebook)).empty());
  EXPECT_TRUE(awaitTask(annRag.retrieveRelevantChunks(QStringLiteral("利尿 #STANDIN:NOTJSON"), material, 12, inNotebook)).empty());
}

TEST_F(RagClient, TextbooksComeFromTheBackendElseFromTheLocalLibrary) {
  const Account ann = signUp(QStringLiteral("client-books@example.com"));
  assistant::RagService rag = clientFor(ann);
  // An empty folder as the library root rules out local passages, so whatever cloudOnly returns
  // has come from the backend.
  QTemporaryDir empty;
  assistant::TextbookRagService cloudOnly({&rag, empty.path()});
  const auto cloud = awaitTask(cloudOnly.retrieveTextbookChunks(false, QStringLiteral("急性阑尾炎"), QStringLiteral("外科")));
  ASSERT_FALSE(cloud.empty());
  // The service asks for four passages at most, whatever number the backend could offer.
  EXPECT_LE(cloud.size(), 4u);
  for (const auto& c : cloud) {
    EXPECT_EQ(c.sourceId, QStringLiteral("ref_lib_外科学"));
    EXPECT_TRUE(c.text.contains(QStringLiteral("阑尾")));
  }
  // The backend fails: the local library answers.
  assistant::TextbookRagService withLibrary({&rag, QStringLiteral(HZ_RETRIEVAL_TEST_DATA "/reference_library")});
  // The marker stays in the query for the local search too. It is split off at the blank, so 急性阑尾炎
  // is still a token that can match.
  const auto local = awaitTask(withLibrary.retrieveTextbookChunks(false, QStringLiteral("急性阑尾炎 #STANDIN:500"), QStringLiteral("外科")));
  ASSERT_FALSE(local.empty());
  // The id tells the origin: textbook_<subject>_<number> is the form given by the local library.
  // The source id would not do, as both sides use ref_lib_外科学.
  for (const auto& c : local) EXPECT_TRUE(c.id.startsWith(QStringLiteral("textbook_外科学_"))) << c.id.toStdString();
  // The same failure with nothing to fall back on ends as an empty answer.
  EXPECT_TRUE(awaitTask(cloudOnly.retrieveTextbookChunks(false, QStringLiteral("急性阑尾炎 #STANDIN:500"), QStringLiteral("外科"))).empty());
}

TEST_F(RagClient, TablesAreStoredOnlyWithConsent) {
  const Account ann = signUp(QStringLiteral("client-table@example.com"));
  const Json rows = Json::array({Json::array({Json{{"value", "呋塞米"}, {"color", nullptr}}})});
  // The account is signed in and only consent is missing, so the false result and the zero rows
  // have that single cause.
  assistant::RagService refused = clientFor(ann, false);
  EXPECT_FALSE(awaitTask(refused.saveTableVectors(QStringLiteral("药理学"), {QStringLiteral("药物")}, QStringLiteral("利尿剂"), rows)));
  EXPECT_EQ(rowsOf(ann.id).at("rag_tables"), 0);
  assistant::RagService allowed = clientFor(ann);
  EXPECT_TRUE(awaitTask(allowed.saveTableVectors(QStringLiteral("药理学"), {QStringLiteral("药物")}, QStringLiteral("利尿剂"), rows)));
  // The same user and table with consent leave one row, which shows that the zero above was not
  // due to the table.
  EXPECT_EQ(rowsOf(ann.id).at("rag_tables"), 1);
}

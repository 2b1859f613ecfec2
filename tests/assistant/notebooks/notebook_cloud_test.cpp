// One account's notebooks on two computers against the stand-in: the first load takes the
// cloud copy, each upload merges the other computer's notebooks in, and a deleted notebook
// does not come back from the other copy.
#include "assistant/notebooks/notebook_service.h"
#include "base/json.h"
#include "net/http_transport.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/two_computers.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using test::awaitTask;

namespace {

QStringList titles(const std::vector<Notebook>& list) {
  QStringList out;
  for (const auto& n : list) out << n.title;
  std::sort(out.begin(), out.end());
  return out;
}

class NotebookTwoComputers : public test::TwoComputersOnStandIn {
 protected:
  static net::HttpResponse post(test::NotesFixture& p, const char* path, const base::Json& body,
                                net::HeaderList extra = {}) {
    net::HttpRequest r;
    r.method = "POST";
    r.url = QUrl(p.client().config().baseUrl + QLatin1String(path));
    r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + p.client().currentSession()->accessToken.toUtf8()}};
    r.headers.append(extra);
    r.body = base::dumpJson(body);
    return awaitTask(p.engine().get<net::HttpTransport>().send(r));
  }
  // The notebook's passages the server finds for a query.
  static size_t passages(test::NotesFixture& p, const QString& notebookId) {
    const auto reply = post(p, "/api/rag/retrieve",
                            base::Json{{"query", "阑尾炎"}, {"top_k", 12}, {"notebook_id", base::toStd(notebookId)},
                                       {"source_types", base::Json::array({"user_material"})}});
    const auto json = base::parseJson(reply.body);
    return json && json->contains("results") ? (*json)["results"].size() : 0;
  }

  std::unique_ptr<NotebookService> storeOf(test::NotesFixture& p) {
    NotebookService::Deps d;
    d.prefs = &p.prefs();
    d.cloud = &p.cloud();
    d.transport = &p.engine().get<net::HttpTransport>();
    d.baseUrl = p.client().config().baseUrl;
    d.userId = [&p] { return p.client().currentUserId(); };
    d.accessToken = [&p]() -> std::optional<QString> {
      const auto& s = p.client().currentSession();
      return s ? std::optional<QString>(s->accessToken) : std::nullopt;
    };
    d.tempRoot = temp.path();
    return std::make_unique<NotebookService>(std::move(d));
  }
  static void settle(NotebookService& s) {
    ASSERT_TRUE(test::waitUntil([&] { return !s.cloudPushPending(); }, 15000));
  }

  QTemporaryDir temp;
};

TEST_F(NotebookTwoComputers, BothComputersKeepEachOthersNotebooks) {
  signInBoth("notebooks");
  auto storeA = storeOf(a);
  auto storeB = storeOf(b);

  awaitTask(storeA->createNotebook(QStringLiteral("内科学"), std::nullopt));
  settle(*storeA);
  // B has never stored a list: its first load is the cloud copy.
  EXPECT_EQ(titles(awaitTask(storeB->loadNotebooks())), QStringList{QStringLiteral("内科学")});

  // Each adds one without having seen the other's; the uploads merge instead of replacing.
  const Notebook surgery = awaitTask(storeB->createNotebook(QStringLiteral("外科学"), std::nullopt));
  settle(*storeB);
  awaitTask(storeA->createNotebook(QStringLiteral("儿科学"), std::nullopt));
  settle(*storeA);
  const QStringList all = {QStringLiteral("儿科学"), QStringLiteral("内科学"), QStringLiteral("外科学")};
  EXPECT_EQ(titles(awaitTask(storeA->loadNotebooks())), all);

  // A deletes B's notebook, with the passages the server keeps of its sources; B's next
  // upload neither keeps it nor puts it back.
  ASSERT_EQ(post(a, "/api/notebook/ingest",
                 base::Json{{"text", "急性阑尾炎的典型表现是转移性右下腹痛。"}, {"source_title", "阑尾炎"}},
                 {{"X-Notebook-Id", surgery.id.toUtf8()}, {"X-Source-Title", QUrl::toPercentEncoding(QStringLiteral("阑尾炎"))}})
                .status,
            200);
  ASSERT_GT(passages(a, surgery.id), 0u);
  EXPECT_TRUE(awaitTask(storeA->deleteNotebook(surgery.id)));
  EXPECT_EQ(passages(a, surgery.id), 0u);
  settle(*storeA);
  awaitTask(storeB->getOrCreateSubjectNotebook(QStringLiteral("妇产科学")));
  settle(*storeB);
  const QStringList remaining = {QStringLiteral("儿科学"), QStringLiteral("内科学"), QStringLiteral("妇产科学")};
  EXPECT_EQ(titles(awaitTask(storeB->loadNotebooks())), remaining);
  const auto record = awaitTask(a.cloud().loadContent(QStringLiteral("_settings_"), QStringLiteral("_notebooks_"),
                                                      QStringLiteral("meta")));
  ASSERT_TRUE(record);
  EXPECT_EQ(titles(NotebookService::decodeList(base::toQt((*record)["items"].dump()))), remaining);
  ASSERT_TRUE((*record)["updatedAt"].is_string());
}

TEST_F(NotebookTwoComputers, SignedOutNothingReachesTheCloud) {
  auto store = storeOf(a);
  awaitTask(store->createNotebook(QStringLiteral("访客空间"), std::nullopt));
  EXPECT_FALSE(store->cloudPushPending());
  signIn(a, uniqueEmail("notebooks-guest"));
  EXPECT_TRUE(awaitTask(store->loadNotebooks()).empty());
  EXPECT_FALSE(awaitTask(a.cloud().loadContent(QStringLiteral("_settings_"), QStringLiteral("_notebooks_"),
                                               QStringLiteral("meta"))));
}

}  // namespace

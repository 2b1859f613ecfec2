// Signed official content: media URLs kept until 80 % of their lifetime, note URLs with
// their two kinds of failure, pack tickets, and the in-memory file cache.
#include "net/client_info.h"
#include "notes/core/content_cloud_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::net::HttpResponse;
using hz::test::awaitTask;

namespace {

// Runs one ContentCloudService against a canned server and a hand-moved clock. Requests under
// /api/content/ are caught by the intercept that SetUp installs, which records the body in
// `bodies` and answers with whatever `next` holds. A test therefore sets `next` before the call it
// is meant for, and reads the size of `bodies` to tell a cached answer from a request. Time moves
// only through advance(), so expiry can be tested to the second.
class Content : public ::testing::Test {
 protected:
  hz::test::NotesFixture f;
  hz::base::Timestamp now = hz::base::Timestamp::fromMillis(1'700'000'000'000);
  // Not used up by a request: the same reply answers every further content request until a test
  // replaces it.
  std::optional<HttpResponse> next;
  QList<Json> bodies;
  // The clock is a callback that reads `now` when the service asks, so advance() ages entries
  // already cached. The service takes its transport from `f`, which must stay declared above it.
  ContentCloudService service{*f.transport, f.engine().get<hz::net::ApiAuth>(), QStringLiteral("http://127.0.0.1:9"),
                              [this] { return now; }};
  void SetUp() override {
    f.transport->intercept = [this](const hz::net::HttpRequest& r) -> std::optional<HttpResponse> {
      if (!r.url.path().startsWith(QLatin1String("/api/content/"))) return std::nullopt;
      // An empty body is recorded as JSON null, because parsing empty text would throw. Requests
      // without a body are counted in this way too.
      bodies << Json::parse(r.body.isEmpty() ? QByteArray("null").toStdString() : r.body.toStdString());
      return next;
    };
  }
  static HttpResponse answer(int status, const QByteArray& body) {
    HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
  }
  void advance(int seconds) { now = now + std::chrono::seconds(seconds); }
};

}  // namespace

TEST_F(Content, MediaUrlsAreKeptForEightyPercentOfTheirLifetime) {
  next = answer(200, R"({"urls":{"a.png":"U"},"expires_in":600})");
  auto urls = awaitTask(service.signMedia("atlas", {"a.png", "b.png", "a.png"}));
  EXPECT_EQ(urls.value("a.png"), QStringLiteral("U"));
  EXPECT_FALSE(urls.contains("b.png"));  // left out by the answer: simply absent
  ASSERT_EQ(bodies.size(), 1);
  // The repeated a.png is sent once and the keys keep the order in which they were asked for; JSON
  // arrays compare in order.
  EXPECT_EQ(bodies[0], Json::parse(R"({"collection":"atlas","keys":["a.png","b.png"]})"));

  // 80 % of 600 s is 480 s: at 479 s the URL is still served from the cache, and two seconds
  // later, at 481 s, it is not.
  advance(479);
  EXPECT_EQ(awaitTask(service.mediaUrl("atlas", "a.png")), QStringLiteral("U"));
  EXPECT_EQ(bodies.size(), 1);  // from the cache
  advance(2);
  next = answer(500, "{}");
  EXPECT_FALSE(awaitTask(service.mediaUrl("atlas", "a.png")));  // expired, and the server fails
  EXPECT_EQ(bodies.size(), 2);

  next = answer(200, R"({"urls":{"c.png":"C"}})");  // no lifetime: expired at once
  awaitTask(service.signMedia("ecg", {"c.png"}));
  awaitTask(service.signMedia("ecg", {"c.png"}));
  // Both calls for c.png went to the server, which takes the count from 2 to 4.
  EXPECT_EQ(bodies.size(), 4);

  // A failing answer still gives what the cache holds.
  next = answer(200, R"({"urls":{"d.png":"D"},"expires_in":600})");
  awaitTask(service.signMedia("pathology", {"d.png"}));
  next = answer(500, "{}");
  // d.png is still fresh but e.png is unknown, so the server is asked and fails; the result is the
  // cached part and not an error.
  urls = awaitTask(service.signMedia("pathology", {"d.png", "e.png"}));
  EXPECT_EQ(urls.size(), 1);
  EXPECT_EQ(urls.value("d.png"), QStringLiteral("D"));
}

TEST_F(Content, NoteUrlsFailWithAMessageForTheUser) {
  struct Case {
    std::optional<HttpResponse> reply;
    QString message;
    bool denied;
    bool missing = false;
  };
  // Only the network flag is set, which is what separates the connection message from the service
  // message of a 500.
  HttpResponse offline;
  offline.networkError = true;
  const Case cases[] = {
      {answer(401, "{}"), QStringLiteral("请先登录后再下载该笔记"), true},
      {answer(500, "{}"), QStringLiteral("笔记服务暂时不可用，请稍后重试"), false},
      // No such file: said as it is, not as a busy service or the network.
      {answer(404, R"({"error":"no such note"})"), hz::notes::kNoteMissingMessage, false, true},
      {answer(200, R"({"url":7})"), QStringLiteral("笔记服务暂时不可用，请稍后重试"), false},
      {offline, QStringLiteral("网络连接失败，请检查网络后重试"), false},
  };
  for (const Case& c : cases) {
    next = c.reply;
    try {
      awaitTask(service.noteUrl("featured", "a.pdf"));
      // Reached only when noteUrl returns without throwing; the expected message names the case
      // that failed.
      ADD_FAILURE() << c.message.toStdString();
    } catch (const NoteAccessException& e) {
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.isDenied(), c.denied);
      EXPECT_EQ(e.isMissing(), c.missing);
    }
  }
  // The same note that failed five times now succeeds, so a failure is not remembered against it.
  next = answer(200, R"({"url":"https://x/a.pdf"})");
  EXPECT_EQ(awaitTask(service.noteUrl("featured", "a.pdf")), QStringLiteral("https://x/a.pdf"));
  // Without a session only the content type goes along.
  const auto& headers = f.transport->requests.last().headers;
  ASSERT_EQ(headers.size(), 1);
  EXPECT_EQ(headers[0].first, "Content-Type");
}

TEST_F(Content, PackTicketsAndTheFileCache) {
  next = answer(200, R"({"url":"https://x/p.zip"})");
  auto ticket = awaitTask(service.fetchPackTicket("a/b c"));
  ASSERT_TRUE(ticket);
  // An answer with only a URL is enough for a ticket: the version is then empty and the checksum
  // absent.
  EXPECT_EQ(ticket->version, QString());
  EXPECT_FALSE(ticket->sha256);
  // The slash inside the id is escaped as %2F, so the id stays one path segment instead of
  // becoming two.
  EXPECT_TRUE(f.transport->requests.last().url.toEncoded().endsWith("/api/content/pack/a%2Fb%20c"));
  next = answer(200, R"({"version":"2"})");
  // Without a URL there is no ticket, whatever else the answer holds. A 404 gives the same empty
  // result, where noteUrl would throw.
  EXPECT_FALSE(awaitTask(service.fetchPackTicket("p")));
  next = answer(404, "{}");
  EXPECT_FALSE(awaitTask(service.fetchPackTicket("p")));

  WebFileCache cache;
  cache.putText(QStringLiteral("dir/a.txt"), QStringLiteral("文本"));
  // Paths are normalised before the lookup: outer spaces go and the backslash becomes a slash, so
  // this finds dir/a.txt.
  EXPECT_EQ(cache.getBytes(QStringLiteral("  dir\\a.txt ")), QStringLiteral("文本").toUtf8());
  EXPECT_FALSE(cache.getBytes(QStringLiteral("dir/b.txt")));

  ResourceService resources(f.dir.filePath(QStringLiteral("docs")));
  QFile file(resources.localPath() + QStringLiteral("/x.bin"));
  // QFile does not create folders, so this also shows that the docs folder exists once the service
  // has been built.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  awaitTask(resources.clearAllCache());
  EXPECT_FALSE(QFile::exists(file.fileName()));
}

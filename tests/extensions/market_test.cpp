// The store's catalogue and the review submission: hot-update items over the built-in ones,
// each as the registry sees it; a submission sends the item with the session's token.
#include "extensions/core/extension_api_client.h"
#include "extensions/core/extension_manager.h"
#include "net/http_transport.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// A key left out of the literal gets the default fromJson gives it; the rows below rely on this,
// since an item without a name is expected as "未命名扩展".
ExtensionItem marketItem(const char* json) { return ExtensionItem::fromJson(Json::parse(json)); }

class Market : public hz::test::PrefsFixture {};

// Answers every request with a fixed reply and keeps what was sent.
class FakeTransport : public hz::net::HttpTransport {
 public:
  hz::net::HttpResponse reply;
  std::vector<hz::net::HttpRequest> sent;
  hz::base::Task<hz::net::HttpResponse> send(hz::net::HttpRequest request) override {
    // The request is kept before the reply goes back, so a refused or timed-out submission can be
    // inspected just like an accepted one.
    sent.push_back(request);
    co_return reply;
  }
};

}  // namespace

TEST_F(Market, HotUpdateItemsOverlayTheBuiltInCatalogueAsTheRegistrySeesIt) {
  const QString cache = dir.filePath(QStringLiteral("hot.json"));
  {
    // The inner scope closes the file and so flushes it before the manager is given its path.
    QFile f(cache);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One entry reuses a built-in id and one is new, which covers both replacing in place and
    // appending.
    f.write(R"([{"id":"official.plugin.b","name":"新版 B","version":"2.0.0"},{"id":"hot.plugin.new","name":"新工具"}])");
  }
  const QString package = dir.filePath(QStringLiteral("a.pext"));
  {
    QFile f(package);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The stored manifest below names this file as its package; one byte is enough, as nothing
    // here unpacks it.
    f.write("x");
  }
  ExtensionManager::Services s;
  s.nowMillis = [] { return qint64(1); };
  s.officialPlugins = [] {
    return std::vector<ExtensionItem>{marketItem(R"({"id":"official.plugin.a"})"), marketItem(R"({"id":"official.plugin.b","name":"B"})")};
  };
  s.officialSkills = [] { return std::vector<ExtensionItem>{marketItem(R"({"id":"official.skill.s","category":"skill"})")}; };
  s.hotUpdateCachePath = cache;
  // The key comes from a storage service for the same user id as the manager's, so the manifest
  // lands where that manager looks. It is written before init().
  prefs->setString(ExtensionStorageService(*prefs, QStringLiteral("u1")).keyOf("installed_extensions_manifests_v1"),
                   QStringLiteral(R"([{"id":"official.plugin.a","installedVersion":"1.0.0","isInstalled":true,
                       "localConfig":{"localPackagePath":"%1"}}])").arg(package));
  ExtensionManager m(ExtensionStorageService(*prefs, QStringLiteral("u1")), std::move(s));
  m.init();
  // Switched off after init(), so that the first row shows installed and enabled as separate
  // states.
  m.toggleExtension(QStringLiteral("official.plugin.a"), false);

  const std::vector<ExtensionItem> catalog = m.fetchMarketCatalog();
  struct Row {
    const char* id;
    const char* name;
    bool installed, enabled;
  };
  // The order is part of the expectation: built-in plugins, built-in skills, then new hot-update
  // items. The skill counts as installed and enabled although no manifest was stored for it.
  const Row rows[] = {
      {"official.plugin.a", "未命名扩展", true, false},  // installed, switched off
      {"official.plugin.b", "新版 B", false, false},      // the hot update's version at the built-in place
      {"official.skill.s", "未命名扩展", true, true},
      {"hot.plugin.new", "新工具", false, false},         // a new id after every built-in item
  };
  // Fatal on a mismatch, because the loop indexes rows by the catalogue's position and a longer
  // catalogue would read past the array.
  ASSERT_EQ(catalog.size(), std::size(rows));
  for (size_t i = 0; i < catalog.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(catalog[i].id, QString::fromUtf8(rows[i].id));
    EXPECT_EQ(catalog[i].name, QString::fromUtf8(rows[i].name));
    EXPECT_EQ(catalog[i].isInstalled, rows[i].installed);
    EXPECT_EQ(catalog[i].isEnabled, rows[i].enabled);
  }
  // The built-in item carries no localConfig, so this path can only come from the stored manifest.
  EXPECT_EQ(catalog[0].localConfig.value("localPackagePath", ""), package.toStdString());
}

TEST_F(Market, AReviewSubmissionSaysWhetherTheServerTookIt) {
  const ExtensionItem skill = marketItem(R"({"id":"user.skill.7","name":"儿科查房","category":"skill"})");
  struct Case {
    const char* name;
    int status;
    bool networkError;
    // Without a value the session has no token; the submission must still go out, but without the
    // Authorization header.
    std::optional<QString> token;
    bool accepted;
  };
  const Case cases[] = {
      {"taken", 200, false, QStringLiteral("tok"), true},
      {"created", 201, false, std::nullopt, true},
      {"refused", 500, false, QStringLiteral("tok"), false},
      {"timed out", 0, true, QStringLiteral("tok"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh transport for each case keeps the count of sent requests at one.
    FakeTransport transport;
    transport.reply.status = c.status;
    transport.reply.networkError = c.networkError;
    ExtensionApiClient client(transport, QStringLiteral("http://127.0.0.1:1"), [&c] { return c.token; },
                              [] { return QDateTime(QDate(2026, 12, 19), QTime(21, 0)); });
    EXPECT_EQ(awaitTask(client.submitFeedbackForReview(QStringLiteral("wx: abc"), skill, QStringLiteral("好用"))), c.accepted);
    // Also holds for the failing cases, so a refusal or a timeout is not followed by a second
    // attempt.
    ASSERT_EQ(transport.sent.size(), 1u);
    const hz::net::HttpRequest& r = transport.sent[0];
    EXPECT_EQ(r.url.path(), QStringLiteral("/api/feedback"));
    EXPECT_EQ(r.timeoutMs, 8000);
    // Becomes true on the exact value "Bearer tok", so the cases with a token check the scheme and
    // the token together.
    bool hasAuth = false;
    for (const auto& [name, value] : r.headers)
      if (name == "Authorization") hasAuth = value == "Bearer tok";
    EXPECT_EQ(hasAuth, c.token.has_value());
    const Json body = Json::parse(r.body.toStdString());
    // Even the nested content travels as a string, which is why it is parsed a second time below.
    for (const auto& [key, value] : body.items()) EXPECT_TRUE(value.is_string()) << key;
    EXPECT_EQ(body.at("module"), "扩展收编");
    EXPECT_EQ(body.at("item_title"), "儿科查房 (user.skill.7)");
    EXPECT_EQ(body.at("issue_type"), "skill");
    // The contact text is passed on as typed, even when it is no mail address.
    EXPECT_EQ(body.at("user_email"), "wx: abc");
    const Json content = Json::parse(body.at("content").get<std::string>());
    EXPECT_EQ(content.at("remark"), "好用");
    EXPECT_EQ(content.at("contentPayload").at("id"), "user.skill.7");
  }
}

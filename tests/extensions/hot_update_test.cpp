// The content hot update: only a manifest the release key signed, and not older than the one
// applied, reaches the registry; the applied text and the catalogue cache survive a restart.
#include "extensions/core/extension_manager.h"
#include "extensions/core/hot_update_service.h"
#include "runner/test_packages.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::test::awaitTask;

namespace {

// Serves a manifest and its signature from plain fields instead of a network. The fetch port reads
// body, signature and status at the time of each call, so a test can change what is served after
// open().
class HotUpdate : public hz::test::PrefsFixture {
 protected:
  hz::test::TestKeys release = hz::test::TestKeys::generate();
  hz::test::TestKeys stranger = hz::test::TestKeys::generate();
  int status = 200;
  QByteArray body;
  QByteArray signature;  // base64 text served beside the manifest
  std::unique_ptr<ExtensionManager> manager;
  std::unique_ptr<HotUpdateService> service;

  QString folder() const { return dir.filePath(QStringLiteral("hot_updates")); }
  void serve(const QByteArray& manifest, const hz::test::TestKeys* by) {
    body = manifest;
    // Without a key the signature stays empty, and the fetch port then answers 404 for the
    // signature path.
    signature = by ? by->signature(manifest).toBase64() : QByteArray();
  }
  void open() {
    // The service holds a reference to the manager, so it must be destroyed before the assignment
    // below replaces that manager.
    service.reset();
    ExtensionManager::Services s;
    s.nowMillis = [] { return qint64(1700000000000); };
    s.hotUpdateCachePath = QDir(folder()).filePath(QStringLiteral("hot_update_extensions.json"));
    manager = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, QStringLiteral("u1")), std::move(s));
    manager->init();
    HotUpdateService::Ports p;
    p.fetch = [this](QString path) -> hz::base::Task<HotUpdateService::Reply> {
      // The status field applies to the manifest alone. The signature's answer depends only on
      // whether there is one, so a missing manifest can be tested with its signature still
      // present.
      if (path.endsWith(QStringLiteral(".sig"))) co_return HotUpdateService::Reply{signature.isEmpty() ? 404 : 200, signature};
      co_return HotUpdateService::Reply{status, body};
    };
    p.trustedKey = release.publicKey;
    p.folder = folder();
    service = std::make_unique<HotUpdateService>(*manager, std::move(p));
  }
  // Builds a manifest with one skill and two plugin entries. The bare 7 is not an object and has
  // to be skipped without spoiling the rest, which is why the success message counts one plugin
  // and not two.
  static QByteArray manifest(const char* version, const char* skillId) {
    return QByteArray(R"({"version":")") + version + R"(","skills":[{"id":")" + skillId +
           R"(","name":"热更新技能","category":"skill","skillDefinition":{"systemPromptTemplate":"按步骤回答"}}],)" +
           R"("plugins":[7,{"id":"official.plugin.node_matcher_absorber","name":"新版吸附器"}]})";
  }
};

}  // namespace

TEST_F(HotUpdate, OnlyASignedManifestThatIsNotOlderIsApplied) {
  open();
  serve(manifest("2.0.0", "hot.skill.a"), &release);
  const HotUpdateResult first = awaitTask(service->checkAndApplyUpdates());
  EXPECT_TRUE(first.success);
  EXPECT_EQ(first.message, QStringLiteral("内容已更新：同步了 1 个专项工具、1 个技能、0 个自动化、0 篇精选笔记。"));
  EXPECT_TRUE(manager->isInstalled(QStringLiteral("hot.skill.a")));
  // A skill that arrives by hot update is on at once, with no toggle by the user.
  EXPECT_TRUE(manager->isEnabled(QStringLiteral("hot.skill.a")));
  EXPECT_EQ(service->currentVersion(), QStringLiteral("2.0.0"));

  struct Case {
    const char* name;
    QByteArray manifest;
    const hz::test::TestKeys* signer;
    int status;
    bool force;
    bool success;
    const char* message;
  };
  // Success here does not mean that something was applied: an older or equal version succeeds with
  // the "up to date" message, and forcing does not let an older one in. The body that is not JSON
  // is properly signed, so it gets past the signature and fails on parsing. An unreachable
  // manifest has its own message, distinct from a rejected one.
  const std::vector<Case> cases = {
      {"unsigned", manifest("3.0.0", "hot.skill.x"), nullptr, 200, false, false, "内容更新失败，请稍后重试"},
      {"signed by another key", manifest("3.0.0", "hot.skill.x"), &stranger, 200, false, false, "内容更新失败，请稍后重试"},
      {"older, even forced", manifest("1.9.9", "hot.skill.x"), &release, 200, true, true, "内容已是最新（2.0.0）"},
      {"the same version", manifest("2.0.0", "hot.skill.x"), &release, 200, false, true, "内容已是最新（2.0.0）"},
      {"a signed body that is not JSON", "{not json", &release, 200, false, false, "内容更新失败，请稍后重试"},
      {"no manifest on the site", manifest("3.0.0", "hot.skill.x"), &release, 404, false, false,
       "暂时无法检查内容更新，请检查网络后重试"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.manifest, c.signer);
    status = c.status;
    const HotUpdateResult r = awaitTask(service->checkAndApplyUpdates(c.force));
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    // The checking flag must be cleared on the failing paths too.
    EXPECT_FALSE(service->isChecking());
    EXPECT_FALSE(manager->isInstalled(QStringLiteral("hot.skill.x")));
    // The cases share one service, so each must leave version 2.0.0 in place for the next to be
    // compared against.
    EXPECT_EQ(service->currentVersion(), QStringLiteral("2.0.0"));
  }
  // Forcing applies the same version again.
  status = 200;
  // The version is equal but the content differs, so hot.skill.b can only arrive if the manifest
  // is really applied again.
  serve(manifest("2.0.0", "hot.skill.b"), &release);
  EXPECT_TRUE(awaitTask(service->checkAndApplyUpdates(true)).success);
  EXPECT_TRUE(manager->isInstalled(QStringLiteral("hot.skill.b")));

  open();  // a restart
  // No check runs after the restart. The version and the catalogue below must therefore come from
  // what was saved locally.
  service->init();
  EXPECT_EQ(service->currentVersion(), QStringLiteral("2.0.0"));
  ASSERT_FALSE(manager->remoteCatalog().empty());
  QStringList ids;
  for (const ExtensionItem& item : manager->remoteCatalog()) ids << item.id;
  // A later manifest adds to the catalogue: hot.skill.a stays although the second manifest does
  // not name it, and the plugin found in both is listed once, in its first place.
  EXPECT_EQ(ids, (QStringList{"official.plugin.node_matcher_absorber", "hot.skill.a", "hot.skill.b"}));
  EXPECT_TRUE(manager->isInstalled(QStringLiteral("hot.skill.a")));
}

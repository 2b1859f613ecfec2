// The user's own items between two computers of one account: the later save or deletion of
// each item wins, a copy replaces its official item, and a burst of edits uploads once.
#include "extensions/core/extension_manager.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// One account's cloud object, shared by the computers.
struct Cloud {
  QHash<QString, QByteArray> objects;
  int uploads = 0;
};

// One computer: its own preference store and clock.
struct Computer {
  QTemporaryDir dir;
  std::unique_ptr<hz::platform::PreferenceStore> prefs;
  std::unique_ptr<ExtensionManager> registry;
  qint64 now = 0;
  std::optional<QString> signedIn = QStringLiteral("uid-1");

  Computer(Cloud& cloud, std::vector<ExtensionItem> automations = {}) {
    prefs = std::make_unique<hz::platform::PreferenceStore>(dir.filePath(QStringLiteral("p.sqlite")));
    ExtensionManager::Services s;
    s.nowMillis = [this] { return now; };
    s.builtinAutomations = [automations] { return automations; };
    s.uid = [this] { return signedIn; };
    s.cloudDownload = [&cloud](QString path) -> hz::base::Task<std::optional<QByteArray>> {
      if (!cloud.objects.contains(path)) co_return std::nullopt;
      co_return cloud.objects.value(path);
    };
    s.cloudUpload = [&cloud](QString path, QByteArray bytes) -> hz::base::Task<bool> {
      cloud.objects.insert(path, bytes);
      ++cloud.uploads;
      co_return true;
    };
    s.pushDelayMs = 0;
    registry = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, QStringLiteral("u1")), std::move(s));
    registry->init();
  }
  void save(const char* id, qint64 at, const char* basedOn = nullptr) {
    now = at;
    ExtensionItem item;
    item.id = QString::fromUtf8(id);
    item.name = QStringLiteral("我的技能");
    item.category = basedOn ? ExtensionCategory::automation : ExtensionCategory::skill;
    if (basedOn) item.localConfig["basedOn"] = basedOn;
    registry->saveUserCustomItem(item);
  }
  bool has(const char* id) const {
    for (const ExtensionItem& item : registry->userCustomItems())
      if (item.id == QString::fromUtf8(id)) return true;
    return false;
  }
};

ExtensionItem officialAutomation() {
  return ExtensionItem::fromJson(Json::parse(R"({"id":"official.automation.daily_review","category":"automation"})"));
}

}  // namespace

TEST(UserSync, TheLaterSaveOrDeletionWinsOnBothComputers) {
  struct Case {
    const char* name;
    qint64 deletedOnA, savedOnB;
    bool kept;
  };
  const Case cases[] = {
      {"deleted after the other save", 2000, 1500, false},
      {"saved after the deletion", 2000, 2500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cloud cloud;
    Computer a(cloud), b(cloud);
    a.save("user.skill.1", 1000);
    awaitTask(a.registry->syncUserCustomWithCloud());
    awaitTask(b.registry->syncUserCustomWithCloud());
    ASSERT_TRUE(b.has("user.skill.1"));  // arrived on the second computer

    a.now = c.deletedOnA;
    a.registry->deleteUserCustomItem(QStringLiteral("user.skill.1"));
    b.save("user.skill.1", c.savedOnB);
    // Each merges in turn, then again, as launches do.
    awaitTask(a.registry->syncUserCustomWithCloud());
    awaitTask(b.registry->syncUserCustomWithCloud());
    awaitTask(a.registry->syncUserCustomWithCloud());
    EXPECT_EQ(a.has("user.skill.1"), c.kept);
    EXPECT_EQ(b.has("user.skill.1"), c.kept);
    // Both keep the deletion time; an item saved later simply outlives it.
    EXPECT_EQ(a.registry->deletedCustom().value(QStringLiteral("user.skill.1"), 0), c.deletedOnA);
    EXPECT_EQ(b.registry->deletedCustom().value(QStringLiteral("user.skill.1"), 0), c.deletedOnA);
  }
}

// A second computer whose registry began as the guest's: signing in there brings the
// account's own skill at once, without waiting for the next start.
TEST(UserSync, SigningInOnTheSecondComputerBringsTheAccountsItems) {
  Cloud cloud;
  Computer a(cloud);
  a.save("user.skill.1", 1000);
  awaitTask(a.registry->pushUserCustomToCloud());
  Computer b(cloud);
  b.signedIn.reset();
  b.registry->switchAccount(QStringLiteral("guest"));
  EXPECT_FALSE(b.has("user.skill.1"));
  b.signedIn = QStringLiteral("uid-1");
  b.registry->switchAccount(QStringLiteral("u1-on-b"));
  EXPECT_TRUE(hz::test::waitUntil([&] { return b.has("user.skill.1"); }));
}

TEST(UserSync, MergeRulesForSingleItems) {
  Cloud cloud;
  Computer a(cloud, {officialAutomation()});
  // Equal times keep the local copy; a cloud item without a save time is never taken.
  a.save("user.skill.same", 3000);
  const QString path = ExtensionManager::cloudPathOf(QStringLiteral("uid-1"));
  cloud.objects.insert(path, R"({"updatedAt":1,"items":[
      {"id":"user.skill.same","name":"云端版本","category":"skill","localConfig":{"savedAt":3000},"isEnabled":true},
      {"id":"user.skill.undated","name":"无时间","category":"skill","isEnabled":true},
      {"id":"user.automation.from.daily_review","name":"我的复习","category":"automation","isEnabled":true,
       "localConfig":{"savedAt":4000,"basedOn":"official.automation.daily_review"}},
      {"id":"official.plugin.x","name":"冒充","localConfig":{"savedAt":9000}},
      "not an item"],
      "deleted":{"user.skill.old":5}})");
  a.registry->toggleExtension(QStringLiteral("official.automation.daily_review"), true);
  awaitTask(a.registry->syncUserCustomWithCloud());
  EXPECT_EQ(a.registry->getById(QStringLiteral("user.skill.same"))->name, QStringLiteral("我的技能"));
  EXPECT_FALSE(a.has("user.skill.undated"));
  EXPECT_FALSE(a.has("official.plugin.x"));
  EXPECT_TRUE(a.has("user.automation.from.daily_review"));
  // The adopted copy replaces its official automation on this computer.
  EXPECT_FALSE(a.registry->isEnabled(QStringLiteral("official.automation.daily_review")));
  EXPECT_EQ(a.registry->deletedCustom().value(QStringLiteral("user.skill.old")), 5);
  // The merged state went back up.
  const auto up = hz::base::parseJson(cloud.objects.value(path));
  ASSERT_TRUE(up && up->is_object());
  EXPECT_EQ(up->at("items").size(), 2u);
}

TEST(UserSync, ABurstOfEditsUploadsOnceAndNothingLeavesWithoutTheAccount) {
  Cloud cloud;
  Computer a(cloud);
  for (int i = 0; i < 5; ++i) a.save("user.skill.burst", 100 + i);
  EXPECT_TRUE(a.registry->isPushScheduled());
  EXPECT_EQ(cloud.uploads, 0);
  ASSERT_TRUE(hz::test::waitUntil([&cloud] { return cloud.uploads > 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(cloud.uploads, 1);
  EXPECT_FALSE(a.registry->isPushScheduled());

  // Signed out (or another account): no upload is scheduled and no merge runs.
  a.signedIn.reset();
  a.save("user.skill.private", 200);
  EXPECT_FALSE(a.registry->isPushScheduled());
  EXPECT_FALSE(awaitTask(a.registry->pushUserCustomToCloud()));
  awaitTask(a.registry->syncUserCustomWithCloud());
  EXPECT_EQ(cloud.uploads, 1);
}

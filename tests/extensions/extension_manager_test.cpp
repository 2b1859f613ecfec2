/*
 * Exercises ExtensionManager over a real preference store: what it loads at start, what it writes
 * back, and how official items and user copies affect each other. A test usually puts raw JSON
 * under the scoped storage keys, opens a manager, and reads the result through its queries.
 * Opening a second manager on the same preferences stands for a restart, so whatever it reports
 * must have been stored. The text has to be stored before open(), because that is where init()
 * runs.
 */
#include "extensions/core/extension_manager.h"

#include "base/json.h"
#include "support/prefs_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;

namespace {

ExtensionItem item(const char* json) { return ExtensionItem::fromJson(Json::parse(json)); }

// Supplies the official items and the clock through lambdas that capture the fixture. Changing now
// after open() therefore reaches a manager that is already running, and a manager must not outlive
// the fixture.
class RegistryFixture : public hz::test::PrefsFixture {
 protected:
  qint64 now = 1700000000000;
  std::vector<ExtensionItem> builtins = {item(
      R"({"id":"official.automation.daily_review","name":"每日复习","category":"automation","version":"1.1.0",
          "workflowDefinition":{"triggerType":"scheduleTime","nodes":[{"id":"n2"}]}})")};
  std::vector<ExtensionItem> skills = {item(R"({"id":"official.skill.a","category":"skill","version":"2.0.0"})"),
                                       item(R"({"id":"official.skill.b","category":"skill","version":"2.0.0"})")};

  ExtensionStorageService storage(const QString& scope = QStringLiteral("u1")) { return {*prefs, scope}; }
  std::unique_ptr<ExtensionManager> open(const QString& scope = QStringLiteral("u1")) {
    auto m = std::make_unique<ExtensionManager>(
        storage(scope), ExtensionManager::Services{[this] { return builtins; }, [this] { return skills; },
                                                   [this] { return now; }, {}});
    m->init();
    return m;
  }
  // An absent key reads as an empty string, so an isEmpty() check on the result covers both "never
  // written" and "written empty".
  QString stored(const char* base, const QString& scope = QStringLiteral("u1")) {
    return prefs->getString(storage(scope).keyOf(base)).value_or(QString());
  }
  void store(const char* base, const QString& text) { prefs->setString(storage().keyOf(base), text); }
  static QStringList ids(const std::vector<ExtensionItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
  }
};

TEST_F(RegistryFixture, ABadStoredEntryIsDroppedAloneAndTheRestLoads) {
  // Of the four entries, two load: user.b has a number for its name, and "text" is not an object.
  // user.c gives only an id and is completed with defaults.
  store("user_custom_extensions_manifests_v1",
        R"([{"id":"user.a","name":"甲"},{"id":"user.b","name":7},"text",{"id":"user.c"}])");
  store("extension_enabled_states_v1", R"({"user.a":true,"user.b":"yes","official.skill.a":null})");
  // A fractional time is cut to a whole number, 1700.9 to 1700, and the entry whose time is text
  // is left out.
  store("user_custom_extensions_deleted_v1", R"({"user.x":1700.9,"user.y":"soon"})");
  auto m = open();
  EXPECT_EQ(ids(m->userCustomItems()), (QStringList{"user.a", "user.c"}));
  EXPECT_TRUE(m->isEnabled(QStringLiteral("user.a")));
  EXPECT_FALSE(m->isEnabled(QStringLiteral("official.skill.a")));  // a null state is off
  EXPECT_FALSE(m->isEnabled(QStringLiteral("user.b")));
  EXPECT_EQ(m->deletedCustom(), (QHash<QString, qint64>{{QStringLiteral("user.x"), 1700}}));
  // Another account sees none of it.
  auto other = open(QStringLiteral("u2"));
  EXPECT_TRUE(other->userCustomItems().empty());
  EXPECT_TRUE(stored("user_custom_extensions_manifests_v1", QStringLiteral("u2")).isEmpty());
}

TEST_F(RegistryFixture, FirstStartInstallsTheOfficialSkillsAndStateSurvivesARestart) {
  {
    auto m = open();
    EXPECT_EQ(ids(m->allInstalledAndCustom()), (QStringList{"official.skill.a", "official.skill.b"}));
    EXPECT_TRUE(m->isEnabled(QStringLiteral("official.skill.a")));
    EXPECT_FALSE(m->isEnabled(QStringLiteral("official.automation.daily_review")));
    EXPECT_FALSE(m->isEnabled(QStringLiteral("user.own")));
    // The official skills are on although nothing has been stored, so their being on is a default
    // and not a state written at first start.
    EXPECT_TRUE(stored("extension_enabled_states_v1").isEmpty());
    m->toggleExtension(QStringLiteral("official.skill.b"), false);
  }
  // The first manager is gone by now, so the switched-off state can only come from the
  // preferences.
  auto again = open();
  EXPECT_FALSE(again->isEnabled(QStringLiteral("official.skill.b")));
  EXPECT_EQ(ids(again->activeSkills()), QStringList{"official.skill.a"});
}

TEST_F(RegistryFixture, InstalledItemsAreRefreshedOrDroppedAtStart) {
  // The content is not a real package. The item that points to it is kept all the same, in
  // contrast to the one below whose path does not exist.
  const QString package = dir.filePath(QStringLiteral("p.pext"));
  QFile f(package);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  Json list = Json::array();
  // This stored entry is behind the official one: its only node is "old" and it has no version,
  // while the official item has node "n2" and version 1.1.0.
  list.push_back(item(R"({"id":"official.automation.daily_review","name":"每日复习","category":"automation",
                          "isEnabled":true,"localConfig":{"k":1},"workflowDefinition":{"nodes":[{"id":"old"}]}})")
                     .toJson());
  Json kept = item(R"({"id":"official.plugin.kept"})").toJson();
  kept["localConfig"]["localPackagePath"] = package.toStdString();
  list.push_back(kept);
  list.push_back(item(R"({"id":"official.plugin.gone","localConfig":{"localPackagePath":"/nonexistent/p.pext"}})").toJson());
  store("installed_extensions_manifests_v1", hz::base::dumpJsonText(list));

  auto m = open();
  const ExtensionItem* refreshed = m->getById(QStringLiteral("official.automation.daily_review"));
  ASSERT_NE(refreshed, nullptr);
  // A refresh takes the definition and version from the official item but keeps what belongs to
  // the user: the enabled state and localConfig, here {"k":1}.
  EXPECT_EQ(refreshed->workflowDefinition->nodes.at(0).id, QStringLiteral("n2"));
  EXPECT_EQ(refreshed->installedVersion, std::optional<QString>(QStringLiteral("1.1.0")));
  EXPECT_TRUE(refreshed->isEnabled);
  EXPECT_EQ(refreshed->localConfig, Json::parse(R"({"k":1})"));
  EXPECT_TRUE(m->isInstalled(QStringLiteral("official.plugin.kept")));
  EXPECT_FALSE(m->isInstalled(QStringLiteral("official.plugin.gone")));
  // The dropped item must also leave the stored list, not just the list in memory.
  EXPECT_FALSE(stored("installed_extensions_manifests_v1").contains(QStringLiteral("official.plugin.gone")));
}

// Follows one official automation through its whole cycle: switched on, copied, copy saved, copy
// deleted, restart. The clock is moved before the save and before the deletion, so each stored
// time can be told apart.
TEST_F(RegistryFixture, AUserCopySwitchesItsOfficialItemOffAndDeletionLeavesATombstone) {
  auto m = open();
  m->toggleExtension(QStringLiteral("official.automation.daily_review"), true);
  // The copy's id is derived from the official id: "official.automation.daily_review" gives
  // "user.automation.from.daily_review".
  const QString copyId = ExtensionManager::userCopyIdOf(QStringLiteral("official.automation.daily_review"));
  EXPECT_EQ(copyId, QStringLiteral("user.automation.from.daily_review"));
  // The copy starts out with the official source and isOfficial set. Saving has to change both,
  // which is checked below.
  ExtensionItem copy = builtins[0];
  copy.id = copyId;
  copy.localConfig["basedOn"] = "official.automation.daily_review";
  now = 1700000001000;
  m->saveUserCustomItem(copy);
  EXPECT_FALSE(m->isEnabled(QStringLiteral("official.automation.daily_review")));
  const ExtensionItem* saved = m->userCopyOf(QStringLiteral("official.automation.daily_review"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->source, ExtensionSource::userCustom);
  EXPECT_FALSE(saved->isOfficial);
  EXPECT_EQ(saved->localConfig["savedAt"], 1700000001000);
  // The official item was on before the save. Afterwards the copy is on and the original off, so
  // the two are not active together.
  EXPECT_TRUE(m->isEnabled(copyId));

  now = 1700000002000;
  m->deleteUserCustomItem(copyId);
  auto again = open();
  EXPECT_EQ(again->userCopyOf(QStringLiteral("official.automation.daily_review")), nullptr);
  EXPECT_EQ(again->deletedCustom().value(copyId), 1700000002000);
  EXPECT_FALSE(again->isEnabled(copyId));
  // Deleting the copy does not switch the official item back on.
  EXPECT_FALSE(again->isEnabled(QStringLiteral("official.automation.daily_review")));
}

}  // namespace

// The assistant's mounted skill over the extension registry: what "@" offers and which skill
// stays mounted when the registry changes.
#include "extensions/core/extension_manager.h"
#include "extensions/area/extension_skills.h"
#include "support/prefs_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::assistant::SkillEngine;

namespace {

// The three parts form a chain: the source is made from the registry and the engine points to the
// source. They are declared in that order so that they are destroyed the other way round, the
// engine first.
class SkillActivation : public hz::test::PrefsFixture {
 protected:
  std::unique_ptr<ExtensionManager> registry;
  std::unique_ptr<hz::assistant::SkillSource> source;
  std::unique_ptr<SkillEngine> engine;

  // Stands for a start of the program: everything is rebuilt over the same prefs, so only what was
  // stored there survives. The old engine and source go before the registry they were built on is
  // replaced.
  void open() {
    engine.reset();
    source.reset();
    ExtensionManager::Services s;
    s.officialSkills = officialSkillItems;
    s.nowMillis = [] { return qint64(1000); };
    registry = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, QStringLiteral("u1")), std::move(s));
    registry->init();
    source = makeSkillSource(*registry);
    engine = std::make_unique<SkillEngine>(prefs.get(), source.get());
    engine->init();
  }
  void saveOwnSkill(const char* id) {
    ExtensionItem item;
    item.id = QString::fromUtf8(id);
    item.name = QStringLiteral("儿科查房");
    item.category = ExtensionCategory::skill;
    item.skillDefinition = SkillDefinition{QStringLiteral("先问诊再查体"), {QStringLiteral("tovik_chat")}, {}, 10, true};
    registry->saveUserCustomItem(item);
  }
  QStringList offered() const {
    QStringList ids;
    for (const auto& s : engine->activeSkills()) ids << s.id;
    return ids;
  }
};

}  // namespace

TEST_F(SkillActivation, WhatIsOfferedAndWhatStaysMounted) {
  const QString official = QStringLiteral("official.skill.case_study");
  const QString own = QStringLiteral("user.skill.1");
  struct Case {
    const char* name;
    QString mounted;
    std::function<void()> change;
    std::optional<QString> expected;  // the mounted skill afterwards
    bool offered;                     // whether "@" offers the mounted id
  };
  // The changes reach the registry through the fixture when they run, so they act on the one that
  // open() made for their own case.
  const std::vector<Case> cases = {
      {"an own skill", own, [] {}, own, true},
      {"an official skill switched off stays mounted", official, [&] { registry->toggleExtension(official, false); }, official, false},
      {"a deleted own skill is gone", own, [&] { registry->deleteUserCustomItem(own); }, std::nullopt, false},
      {"an own skill switched off stays mounted", own, [&] { registry->toggleExtension(own, false); }, own, false},
      {"an unknown id", QStringLiteral("user.skill.never"), [] {}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before open(), or the new engine could start with the skill that the previous
    // case mounted.
    prefs->remove(SkillEngine::kPrefActiveSkill);
    open();
    for (const auto& id : registry->userCustomItems()) registry->deleteUserCustomItem(id.id);
    // The cases share one prefs store, so the official skill switched off by the second case must
    // be switched on again for those after it.
    registry->toggleExtension(official, true);
    saveOwnSkill("user.skill.1");
    engine->selectSkill(c.mounted);
    // Watches only from here on, so the signals of the setup and of selectSkill are not counted.
    QSignalSpy told(engine.get(), &SkillEngine::changed);
    c.change();
    const auto mounted = engine->activeSkill();
    EXPECT_EQ(mounted ? std::optional<QString>(mounted->id) : std::nullopt, c.expected);
    EXPECT_EQ(offered().contains(c.mounted), c.offered);
    // Holds for the switched-off case too: a skill no longer offered still gives the chat its
    // prompt while it is mounted.
    if (mounted && mounted->id == own) EXPECT_EQ(mounted->systemPromptTemplate, std::optional<QString>(QStringLiteral("先问诊再查体")));
    // The chat hears of every registry change.
    if (std::string(c.name) != "an own skill" && std::string(c.name) != "an unknown id") EXPECT_GE(told.count(), 1);
  }
}

TEST_F(SkillActivation, UnmountingSurvivesARestartAndAnEmptyRegistryOffersTheOfficialSkills) {
  open();
  engine->selectSkill(QStringLiteral("official.skill.concept_diff"));
  open();
  ASSERT_TRUE(engine->activeSkill());
  EXPECT_EQ(engine->activeSkill()->id, QStringLiteral("official.skill.concept_diff"));
  engine->selectSkill(std::nullopt);
  open();
  EXPECT_FALSE(engine->activeSkill());
  // Unmounting removes the key itself instead of storing an empty value.
  EXPECT_FALSE(prefs->containsKey(SkillEngine::kPrefActiveSkill));
  EXPECT_EQ(offered().size(), 14);
  saveOwnSkill("user.skill.2");
  // An own skill is added to the 14 official ones and comes after them.
  EXPECT_EQ(offered().size(), 15);
  EXPECT_EQ(offered().back(), QStringLiteral("user.skill.2"));
}

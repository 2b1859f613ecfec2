// The extension centre page driven as a user would: what it lists by kind and search, a switch
// that is stored through the registry, and a content pack installed only when asked.
#include "base/await.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/extension_store_page.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;

namespace {

ExtensionItem item(const char* json) { return ExtensionItem::fromJson(Json::parse(json)); }

class StorePage : public hz::test::PrefsFixture {
 protected:
  std::vector<ExtensionItem> skills = {
      item(R"({"id":"official.skill.a","name":"病例推理","category":"skill","summary":"临床思维","tags":["诊断"]})"),
      item(R"({"id":"official.skill.b","name":"记忆口诀","category":"skill"})")};

  std::unique_ptr<ExtensionManager> open() {
    auto m = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, QStringLiteral("u1")),
                                                ExtensionManager::Services{{}, [this] { return skills; }, [] { return qint64(1); }, {}});
    m->init();
    return m;
  }
  static QCheckBox* switchOf(QWidget& page, const QString& id) {
    for (auto* box : page.findChildren<QCheckBox*>(QStringLiteral("extensionSwitch")))
      if (box->property("itemId").toString() == id && !box->parent()->property("itemId").isNull()) return box;
    return nullptr;
  }
};

TEST_F(StorePage, TheListShowsTheRegistryByKindAndSearch) {
  auto m = open();
  ASSERT_TRUE(m->saveUserCustomItem(item(R"({"id":"user.flow","name":"晨间复盘","category":"automation","source":"userCustom",
                                              "isOfficial":false})")));
  struct Case {
    int tab;
    QString search;
    QStringList ids;
  };
  const QStringList all = {"official.skill.a", "official.skill.b"};
  for (const Case& c : {Case{0, {}, all}, Case{1, {}, {}}, Case{2, {}, {}}, Case{3, {}, all},
                        Case{4, {}, {"official.skill.a", "official.skill.b", "user.flow"}},
                        Case{3, QStringLiteral("诊断"), {"official.skill.a"}}, Case{4, QStringLiteral("晨间"), {"user.flow"}},
                        Case{0, QStringLiteral("无此项"), {}}}) {
    SCOPED_TRACE(c.tab);
    ExtensionStorePage::Deps d;
    d.manager = m.get();
    ExtensionStorePage page(std::move(d));
    page.setTab(c.tab);
    page.setSearch(c.search);
    EXPECT_EQ(page.shownIds(), c.ids);
    QStringList cards;
    for (auto* card : page.findChildren<QWidget*>(QStringLiteral("extensionItem")))
      if (card->parent()) cards << card->property("itemId").toString();
    EXPECT_EQ(cards, c.ids);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("extensionEmpty")) != nullptr, c.ids.isEmpty());
  }
  // The first tab follows the kind asked for.
  ExtensionStorePage::Deps d;
  d.manager = m.get();
  d.initialCategory = ExtensionCategory::skill;
  ExtensionStorePage page(std::move(d));
  EXPECT_EQ(page.currentTab(), 3);
  // A chip takes the page to its tab.
  auto* chip = page.findChild<QAbstractButton*>(QStringLiteral("extensionTab4"));
  ASSERT_NE(chip, nullptr);
  chip->click();
  EXPECT_EQ(page.currentTab(), 4);
  EXPECT_TRUE(chip->isChecked());
  EXPECT_FALSE(page.findChild<QAbstractButton*>(QStringLiteral("extensionTab3"))->isChecked());
  EXPECT_EQ(page.shownIds().size(), 3);
}

TEST_F(StorePage, AutomationsOpenTheEditor) {
  auto m = open();
  ASSERT_TRUE(m->saveUserCustomItem(item(R"({"id":"user.flow","name":"晨间复盘","category":"automation","source":"userCustom",
                                              "isOfficial":false})")));
  std::vector<std::optional<QString>> opened;
  ExtensionStorePage::Deps d;
  d.manager = m.get();
  d.editAutomation = [&](std::optional<QString> id) { opened.push_back(id); };
  ExtensionStorePage page(std::move(d));
  page.setTab(4);  // the user's own items
  QAbstractButton* edit = nullptr;
  for (auto* b : page.findChildren<QAbstractButton*>(QStringLiteral("extensionEditAutomation")))
    if (b->property("itemId").toString() == QStringLiteral("user.flow")) edit = b;
  ASSERT_NE(edit, nullptr);
  edit->click();
  page.setTab(2);
  auto* add = page.findChild<QAbstractButton*>(QStringLiteral("extensionNewAutomation"));
  ASSERT_NE(add, nullptr);
  add->click();
  EXPECT_EQ(opened, (std::vector<std::optional<QString>>{QStringLiteral("user.flow"), std::nullopt}));
  // Other tabs and a page without an editor offer neither.
  page.setTab(3);
  EXPECT_EQ(page.findChild<QAbstractButton*>(QStringLiteral("extensionNewAutomation")), nullptr);
  ExtensionStorePage::Deps plain;
  plain.manager = m.get();
  ExtensionStorePage without(std::move(plain));
  without.setTab(4);
  EXPECT_EQ(without.findChild<QAbstractButton*>(QStringLiteral("extensionEditAutomation")), nullptr);
}

TEST_F(StorePage, SwitchingAnItemOffIsStoredAndSurvivesANewRegistry) {
  {
    auto m = open();
    ExtensionStorePage::Deps d;
    d.manager = m.get();
    ExtensionStorePage page(std::move(d));
    QCheckBox* on = switchOf(page, QStringLiteral("official.skill.b"));
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->isChecked());
    on->click();
    EXPECT_FALSE(m->isEnabled(QStringLiteral("official.skill.b")));
    QCheckBox* after = switchOf(page, QStringLiteral("official.skill.b"));
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->isChecked());
  }
  auto again = open();
  EXPECT_FALSE(again->isEnabled(QStringLiteral("official.skill.b")));
  EXPECT_TRUE(again->isEnabled(QStringLiteral("official.skill.a")));
  ExtensionStorePage::Deps d;
  d.manager = again.get();
  ExtensionStorePage page(std::move(d));
  ASSERT_NE(switchOf(page, QStringLiteral("official.skill.b")), nullptr);
  EXPECT_FALSE(switchOf(page, QStringLiteral("official.skill.b"))->isChecked());
}

TEST_F(StorePage, AContentPackInstallsOnlyWhenAskedAndShowsItsState) {
  auto m = open();
  QStringList installed, asked, toasts;
  auto promise = std::make_shared<QPromise<void>>();
  std::function<void(double)> report;
  ExtensionStorePage::Deps d;
  d.manager = m.get();
  d.packInstalled = [&installed](const QString& id) { return installed.contains(id); };
  d.installPack = [&](QString id, std::function<void(double)> progress) -> hz::base::Task<> {
    asked << id;
    report = progress;
    auto held = promise->future();
    promise->start();
    auto waiting = hz::base::waitFor(held);
    co_await std::move(waiting);
    installed << id;
  };
  d.toast = [&toasts](const QString& t, bool) { toasts << t; };
  ExtensionStorePage page(std::move(d));
  page.show();
  EXPECT_TRUE(asked.isEmpty());
  auto buttonOf = [&page](const QString& id) -> QPushButton* {
    for (auto* b : page.findChildren<QPushButton*>(QStringLiteral("extensionPackInstall")))
      if (b->property("itemId") == id && b->parent()->parent()) return b;
    return nullptr;
  };
  const QString heart = QStringLiteral("official.plugin.heart_sound");
  ASSERT_NE(buttonOf(heart), nullptr);
  EXPECT_EQ(buttonOf(heart)->text(), QStringLiteral("获取"));
  buttonOf(heart)->click();
  ASSERT_TRUE(hz::test::waitUntil([&] { return static_cast<bool>(report); }));
  EXPECT_EQ(asked, QStringList{heart});
  report(0.42);
  EXPECT_EQ(buttonOf(heart)->text(), QStringLiteral("正在获取 42%"));
  EXPECT_FALSE(buttonOf(heart)->isEnabled());
  promise->finish();
  ASSERT_TRUE(hz::test::waitUntil([&] { return toasts.contains(QStringLiteral("心音听诊题库 获取成功")); }));
  EXPECT_EQ(buttonOf(heart)->text(), QStringLiteral("重新获取"));
  EXPECT_EQ(asked, QStringList{heart});
}

TEST_F(StorePage, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  auto m = open();
  m->toggleExtension(QStringLiteral("official.skill.b"), false);
  for (bool dark : {false, true}) {
    QWidget host;
    hz::kit::setThemeIsDark(&host, dark);
    host.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(720, 900);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    ExtensionStorePage::Deps d;
    d.manager = m.get();
    d.packInstalled = [](const QString& id) { return id.contains(QStringLiteral("lung")); };
    d.installPack = [](QString, std::function<void(double)>) -> hz::base::Task<> { co_return; };
    layout->addWidget(new ExtensionStorePage(std::move(d), &host));
    host.show();
    QTest::qWait(100);
    host.grab().save(out + (dark ? "/extensions_dark.png" : "/extensions_light.png"));
  }
}

}  // namespace

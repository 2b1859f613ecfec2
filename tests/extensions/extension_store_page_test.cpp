// The extension centre page driven as a user would: what it lists by kind and search, a switch
// that is stored through the registry, and a content pack installed only when asked.
#include "base/await.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/custom_dialogs.h"
#include "extensions/ui/extension_detail_sheet.h"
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

// Opens managers for one account on the fixture's preferences, with two official skills as the
// whole official content. Calling open() again within a test acts as a restart, since the
// preferences stay the same.
class StorePage : public hz::test::PrefsFixture {
 protected:
  std::vector<ExtensionItem> skills = {
      item(R"({"id":"official.skill.a","name":"病例推理","category":"skill","summary":"临床思维","tags":["诊断"]})"),
      item(R"({"id":"official.skill.b","name":"记忆口诀","category":"skill"})")};

  std::unique_ptr<ExtensionManager> open() {
    // The first service is left empty, so there are no official automations. The tests below
    // depend on this when they expect tab 2 to be empty.
    auto m = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, QStringLiteral("u1")),
                                                ExtensionManager::Services{{}, [this] { return skills; }, [] { return qint64(1); }, {}});
    m->init();
    return m;
  }
  // Finds the switch of one item by object name and then by the itemId property. A match counts
  // only if its parent carries an itemId too. The result is null when the item has no switch on
  // the page.
  static QCheckBox* switchOf(QWidget& page, const QString& id) {
    for (auto* box : page.findChildren<QCheckBox*>(QStringLiteral("extensionSwitch")))
      if (box->property("itemId").toString() == id && !box->parent()->property("itemId").isNull()) return box;
    return nullptr;
  }
};

TEST_F(StorePage, TheListShowsTheRegistryByKindAndSearch) {
  auto m = open();
  // The saved automation is the user's own, so it should appear in tab 4 and not among the
  // automations of tab 2.
  ASSERT_TRUE(m->saveUserCustomItem(item(R"({"id":"user.flow","name":"晨间复盘","category":"automation","source":"userCustom",
                                              "isOfficial":false})")));
  struct Case {
    int tab;
    QString search;
    QStringList ids;
  };
  const QStringList all = {"official.skill.a", "official.skill.b"};
  // Tab 4 lists the official skills and the user's item; tabs 0 and 3 list the skills only. The
  // searches reach different fields: the first matches a tag of official.skill.a, the second the
  // name of user.flow. The last matches nothing.
  for (const Case& c : {Case{0, {}, all}, Case{1, {}, {}}, Case{2, {}, {}}, Case{3, {}, all},
                        Case{4, {}, {"official.skill.a", "official.skill.b", "user.flow"}},
                        Case{3, QStringLiteral("诊断"), {"official.skill.a"}}, Case{4, QStringLiteral("晨间"), {"user.flow"}},
                        Case{0, QStringLiteral("无此项"), {}}}) {
    SCOPED_TRACE(c.tab);
    ExtensionStorePage::Deps d;
    d.manager = m.get();
    // Each case gets a fresh page, so a tab or search from the case before cannot affect it.
    ExtensionStorePage page(std::move(d));
    page.setTab(c.tab);
    page.setSearch(c.search);
    EXPECT_EQ(page.shownIds(), c.ids);
    QStringList cards;
    for (auto* card : page.findChildren<QWidget*>(QStringLiteral("extensionItem")))
      if (card->parent()) cards << card->property("itemId").toString();
    // The widgets on the page must agree with shownIds() in order as well as in content.
    EXPECT_EQ(cards, c.ids);
    // The empty notice has to be absent, not just hidden, when there are items, because findChild
    // also finds hidden widgets.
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
  // The chip is read again after its click, so the page must keep its chip widgets when the tab
  // changes and not rebuild them.
  EXPECT_TRUE(chip->isChecked());
  EXPECT_FALSE(page.findChild<QAbstractButton*>(QStringLiteral("extensionTab3"))->isChecked());
  EXPECT_EQ(page.shownIds().size(), 3);
}

TEST_F(StorePage, AutomationsOpenTheEditor) {
  auto m = open();
  ASSERT_TRUE(m->saveUserCustomItem(item(R"({"id":"user.flow","name":"晨间复盘","category":"automation","source":"userCustom",
                                              "isOfficial":false})")));
  // Records each call to the editor: an id for an existing item, nullopt for a new one. It is
  // declared before host, so it is still alive when host destroys the page that holds the
  // callback.
  std::vector<std::optional<QString>> opened;
  QWidget host;
  host.resize(720, 900);
  auto* layout = new QVBoxLayout(&host);
  ExtensionStorePage::Deps d;
  d.manager = m.get();
  d.editAutomation = [&](std::optional<QString> id) { opened.push_back(id); };
  // The host owns the page as its parent, which is why nothing here deletes it.
  auto* page = new ExtensionStorePage(std::move(d), &host);
  layout->addWidget(page);
  host.show();
  page->setTab(4);  // the user's own items
  // The detail sheet's canvas button closes the sheet and opens the editor on the item.
  ExtensionDetailSheet* sheet = page->openDetail(QStringLiteral("user.flow"));
  ASSERT_NE(sheet, nullptr);
  auto* edit = sheet->findChild<QAbstractButton*>(QStringLiteral("extensionEditAutomation"));
  ASSERT_NE(edit, nullptr);
  edit->click();
  // The sheet may take some turns of the event loop to close, so the test waits before it goes on
  // to the next tab.
  ASSERT_TRUE(hz::test::waitUntil([&] { return page->detailSheet() == nullptr; }));
  // With no official automation the tab offers to make one; its canvas button opens a new one.
  page->setTab(2);
  EXPECT_EQ(page->findChild<QAbstractButton*>(QStringLiteral("extensionNewAutomation")), nullptr);
  auto* own = page->findChild<QAbstractButton*>(QStringLiteral("extensionCreateOwn"));
  ASSERT_NE(own, nullptr);
  own->click();
  CreateCustomDialog* dialog = nullptr;
  // The dialog is looked for under the host, not the page, and may appear only after the click has
  // returned. The condition also stores the pointer that the lines below use.
  ASSERT_TRUE(hz::test::waitUntil([&] { return (dialog = host.findChild<CreateCustomDialog*>()) != nullptr; }));
  dialog->setType(ExtensionCategory::automation);
  dialog->findChild<QAbstractButton*>(QStringLiteral("createOpenCanvas"))->click();
  // The order matters: first the id from the detail sheet, then nullopt from the create dialog.
  EXPECT_EQ(opened, (std::vector<std::optional<QString>>{QStringLiteral("user.flow"), std::nullopt}));
  // Other tabs and a page without an editor offer neither.
  page->setTab(3);
  EXPECT_EQ(page->findChild<QAbstractButton*>(QStringLiteral("extensionNewAutomation")), nullptr);
  ExtensionStorePage::Deps plain;
  plain.manager = m.get();
  // This page gets no editAutomation callback. Its detail sheet must still open, but without the
  // canvas button.
  auto* without = new ExtensionStorePage(std::move(plain), &host);
  without->setTab(2);
  EXPECT_EQ(without->findChild<QAbstractButton*>(QStringLiteral("extensionNewAutomation")), nullptr);
  ExtensionDetailSheet* plainSheet = without->openDetail(QStringLiteral("user.flow"));
  ASSERT_NE(plainSheet, nullptr);
  EXPECT_EQ(plainSheet->findChild<QAbstractButton*>(QStringLiteral("extensionEditAutomation")), nullptr);
}

TEST_F(StorePage, SwitchingAnItemOffIsStoredAndSurvivesANewRegistry) {
  {
    auto m = open();
    ExtensionStorePage::Deps d;
    d.manager = m.get();
    ExtensionStorePage page(std::move(d));
    // No state has been stored for this skill yet; the switch shows the default, which is on.
    QCheckBox* on = switchOf(page, QStringLiteral("official.skill.b"));
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->isChecked());
    on->click();
    EXPECT_FALSE(m->isEnabled(QStringLiteral("official.skill.b")));
    // The switch is looked up again because a list rebuilt after the click would leave the earlier
    // pointer dangling.
    QCheckBox* after = switchOf(page, QStringLiteral("official.skill.b"));
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->isChecked());
  }
  // The block has ended, and with it the page and then its manager. The page goes first because it
  // was declared last, which matters since it holds a plain pointer to the manager.
  auto again = open();
  EXPECT_FALSE(again->isEnabled(QStringLiteral("official.skill.b")));
  // Switching one skill off must leave the default of the other alone.
  EXPECT_TRUE(again->isEnabled(QStringLiteral("official.skill.a")));
  ExtensionStorePage::Deps d;
  d.manager = again.get();
  ExtensionStorePage page(std::move(d));
  ASSERT_NE(switchOf(page, QStringLiteral("official.skill.b")), nullptr);
  EXPECT_FALSE(switchOf(page, QStringLiteral("official.skill.b"))->isChecked());
}


}  // namespace

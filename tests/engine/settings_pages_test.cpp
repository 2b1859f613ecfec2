/*
 * Checks how settings pages are listed by category and looked up by id. Pages are added to a
 * registry local to each test, so the order of the add() calls is part of what is tested.
 */
#include "engine/ui/settings_pages.h"

#include <gtest/gtest.h>

using hz::engine::ui::SettingsPageEntry;
using hz::engine::ui::SettingsPageRegistry;

namespace {

// Reduces entries to their ids, so content and order are compared in one step.
QStringList idsOf(const std::vector<SettingsPageEntry>& entries) {
  QStringList out;
  for (const SettingsPageEntry& e : entries) out << e.id;
  return out;
}

}  // namespace

TEST(SettingsPages, ACategoryListsItsPagesByOrderThenByRegistration) {
  SettingsPageRegistry pages;
  pages.add({QStringLiteral("sync"), QStringLiteral("设置"), QStringLiteral("网络与同步"), 5});
  pages.add({QStringLiteral("ai"), QStringLiteral("AI 设置"), QStringLiteral("AI 设置"), 1});
  pages.add({QStringLiteral("privacy"), QStringLiteral("设置"), QStringLiteral("隐私与安全"), 4});
  pages.add({QStringLiteral("cache"), QStringLiteral("设置"), QStringLiteral("清理缓存"), 6});
  pages.add({QStringLiteral("storage"), QStringLiteral("设置"), QStringLiteral("存储"), 6});
  struct Case {
    const char* category;
    QStringList ids;
  };
  // The last field of an entry sorts it: privacy has 4, sync 5, and cache and storage share 6 and
  // keep the order they were added in. The whole category name has to match, so the page under "AI
  // 设置" is not listed under "设置". An unknown category gives an empty list.
  const Case cases[] = {
      {"设置", {QStringLiteral("privacy"), QStringLiteral("sync"), QStringLiteral("cache"), QStringLiteral("storage")}},
      {"AI 设置", {QStringLiteral("ai")}},
      {"没有", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOf(pages.inCategory(QString::fromUtf8(c.category))), c.ids) << c.category;
}

TEST(SettingsPages, ALaterEntryOfTheSameIdReplacesTheEarlierOne) {
  SettingsPageRegistry pages;
  pages.add({QStringLiteral("sync"), QStringLiteral("设置"), QStringLiteral("旧"), 5});
  pages.add({QStringLiteral("sync"), QStringLiteral("设置"), QStringLiteral("网络与同步"), 2});
  // Asserted, because the next line dereferences the result.
  ASSERT_NE(pages.find(QStringLiteral("sync")), nullptr);
  EXPECT_EQ(pages.find(QStringLiteral("sync"))->title, QStringLiteral("网络与同步"));
  EXPECT_EQ(pages.inCategory(QStringLiteral("设置")).size(), 1u);
  EXPECT_EQ(pages.find(QStringLiteral("about")), nullptr) << "an unregistered page is not available";
}

/*
 * Checks how ExtensionItem is read from and written to JSON: the values used for absent keys, the
 * spellings a category may have, the types that make reading throw, and the nested definition
 * records. The tests feed literal JSON through fromJson and compare fields, then use toJson to
 * check the written form. No state is shared between the tests.
 */
#include "extensions/core/extension_item.h"

#include "base/json.h"

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;

namespace {

TEST(ExtensionItem, ReadsDefaultsAliasesAndStrictTypes) {
  const ExtensionItem empty = ExtensionItem::fromJson(Json::object());
  EXPECT_EQ(empty.category, ExtensionCategory::plugin);
  EXPECT_TRUE(empty.id.isEmpty());
  EXPECT_EQ(empty.name, QStringLiteral("未命名扩展"));
  EXPECT_EQ(empty.version, QStringLiteral("1.0.0"));
  EXPECT_EQ(empty.author, QStringLiteral("官方"));
  EXPECT_EQ(empty.iconName, QStringLiteral("extension"));
  EXPECT_EQ(empty.source, ExtensionSource::official);
  EXPECT_TRUE(empty.isOfficial);
  EXPECT_FALSE(empty.isBuiltin || empty.isInstalled || empty.isEnabled);

  struct Case {
    const char* json;
    bool fails;
    ExtensionCategory category;
    ExtensionSource source;
  };
  // Rows that expect a throw leave category and source as {} because the loop moves on before
  // reading them. The third row shows that leniency has limits without throwing: a null category
  // reads as plugin, and the spelling "user_custom" is not taken for userCustom but falls back to
  // official.
  const std::vector<Case> cases = {
      {R"({"category":"Workflows"})", false, ExtensionCategory::automation, ExtensionSource::official},
      {R"({"category":"skills","source":"userCustom"})", false, ExtensionCategory::skill, ExtensionSource::userCustom},
      {R"({"category":null,"source":"user_custom"})", false, ExtensionCategory::plugin, ExtensionSource::official},
      {R"({"name":5})", true, {}, {}},
      {R"({"isEnabled":"true"})", true, {}, {}},
      {R"({"tags":"a"})", true, {}, {}},
      {R"({"workflowDefinition":[]})", true, {}, {}},
      {R"({"workflowDefinition":{"nodes":[1]}})", true, {}, {}},
  };
  for (const Case& c : cases) {
    if (c.fails) {
      EXPECT_ANY_THROW(ExtensionItem::fromJson(Json::parse(c.json))) << c.json;
      continue;
    }
    const ExtensionItem item = ExtensionItem::fromJson(Json::parse(c.json));
    EXPECT_EQ(item.category, c.category) << c.json;
    EXPECT_EQ(item.source, c.source) << c.json;
  }
  // An alias is not kept on writing: "Workflows" goes in and "automation" comes out.
  EXPECT_EQ(ExtensionItem::fromJson(Json::parse(R"({"category":"Workflows"})")).toJson()["category"], "automation");
  // Elements inside the list are converted, so the number 1 becomes "1", whereas a bare string in
  // place of the list throws.
  EXPECT_EQ(ExtensionItem::fromJson(Json::parse(R"({"tags":[1,"a"]})")).tags, (QStringList{"1", "a"}));
}

TEST(ExtensionItem, SubRecordsReadTheirDefaultsAndEverythingRoundTrips) {
  const ExtensionItem item = ExtensionItem::fromJson(Json::parse(R"({
    "id":"official.plugin.x","installedVersion":"1.2.0","downloadUrl":"/extensions/x.pext","localConfig":{"k":[1]},
    "pluginDefinition":{"slotTypes":["standalonePageSlot","nope"],"featureFlags":{"a":1,"b":true}},
    "skillDefinition":{},
    "workflowDefinition":{"nodes":[{"id":"n","x":60}]}})"));
  ASSERT_TRUE(item.pluginDefinition && item.skillDefinition && item.workflowDefinition);
  // An unknown slot name is replaced, not dropped: "nope" becomes mindMapNodeSlot and the list
  // keeps its two entries.
  EXPECT_EQ(item.pluginDefinition->slotTypes,
            (std::vector<PluginSlotType>{PluginSlotType::standalonePageSlot, PluginSlotType::mindMapNodeSlot}));
  // The number 1 does not count as true. The flag keeps its key and reads as false.
  EXPECT_EQ(item.pluginDefinition->featureFlags,
            (std::vector<std::pair<QString, bool>>{{"a", false}, {"b", true}}));
  // The empty object in the input still creates the record, filled with defaults.
  EXPECT_EQ(item.skillDefinition->applicableContexts, QStringList{"tovik_chat"});
  EXPECT_EQ(item.skillDefinition->priority, 10);
  EXPECT_TRUE(item.skillDefinition->userEditable);
  // The comparison starts from the item already read, so replaced values such as the unknown slot
  // have to survive writing unchanged.
  EXPECT_EQ(ExtensionItem::fromJson(item.toJson()), item);
  // Empty optional strings are written as null, while an absent definition leaves its key out
  // altogether.
  const Json bare = ExtensionItem().toJson();
  EXPECT_TRUE(bare["installedVersion"].is_null() && bare["downloadUrl"].is_null());
  EXPECT_FALSE(bare.contains("workflowDefinition"));
  EXPECT_EQ(bare["isOfficial"], true);
}

}  // namespace

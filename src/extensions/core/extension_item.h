#pragma once

#include "workflow/workflow_definition.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace hz::extensions {

using base::Json;
using automation::WorkflowDefinition;

enum class ExtensionCategory { plugin, automation, skill };
enum class ExtensionSource { official, builtin, userCustom };
enum class PluginSlotType { mindMapNodeSlot, globalCaptureSlot, standalonePageSlot, textTranslateSlot };

QString categoryName(ExtensionCategory category);
// Lower-cases the text; accepts "skills", "workflows" and "workflow" on read. Anything else
// (and none) is a plugin.
ExtensionCategory categoryFromString(const std::optional<QString>& text);
QString sourceName(ExtensionSource source);
QString slotTypeName(PluginSlotType type);

struct PluginDefinition {
  std::vector<PluginSlotType> slotTypes = {PluginSlotType::mindMapNodeSlot};
  std::vector<std::pair<QString, bool>> featureFlags;  // in stored order
  Json defaultConfig = Json::object();
  bool requiresNodeMatcher = false;
  QStringList linkedStateTypes;

  static PluginDefinition fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const PluginDefinition&, const PluginDefinition&) = default;
};

struct SkillDefinition {
  QString systemPromptTemplate;
  QStringList applicableContexts = {QStringLiteral("tovik_chat")};
  QStringList dynamicVariables;
  qint64 priority = 10;
  bool userEditable = true;

  static SkillDefinition fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const SkillDefinition&, const SkillDefinition&) = default;
};

// One entry of the extension centre: a plugin, an automation or an assistant skill. Its JSON
// form is shared by the registry, the cloud copy and the built-in catalogue.
struct ExtensionItem {
  QString id;
  QString name = QStringLiteral("未命名扩展");
  ExtensionCategory category = ExtensionCategory::plugin;
  QString version = QStringLiteral("1.0.0");
  std::optional<QString> installedVersion;
  QString minAppVersion = QStringLiteral("1.0.0");
  QString author = QStringLiteral("官方");
  QString summary;
  QString description;
  QString iconName = QStringLiteral("extension");
  QStringList tags;
  ExtensionSource source = ExtensionSource::official;
  bool isOfficial = true;
  bool isBuiltin = false;
  bool isInstalled = false;
  bool isEnabled = false;
  std::optional<QString> downloadUrl;
  Json localConfig = Json::object();
  std::optional<SkillDefinition> skillDefinition;
  std::optional<WorkflowDefinition> workflowDefinition;
  std::optional<PluginDefinition> pluginDefinition;

  // Throws automation::WorkflowTypeError for a value of the wrong JSON type.
  static ExtensionItem fromJson(const Json& json);
  Json toJson() const;

  struct Changes {
    bool isEnabled = false;
    std::optional<std::optional<QString>> installedVersion;
    std::optional<bool> isInstalled;
    std::optional<bool> isOfficial;
    std::optional<Json> localConfig;
    std::optional<ExtensionSource> source;
  };
  ExtensionItem copyWith(const Changes& changes) const;

  friend bool operator==(const ExtensionItem&, const ExtensionItem&) = default;
};

}  // namespace hz::extensions

/*
 * Turns extension manifests and registry entries from JSON into ExtensionItem values and back.
 * ExtensionItem::fromJson() reads the common fields itself and hands each nested definition to
 * that type's own reader; toJson() mirrors this. Reading is lenient about absent fields and
 * unknown names, which fall back to defaults, but a record of the wrong shape is an error. The
 * names written by the functions here are ones the readers accept, so both directions must change
 * together.
 */
#include "extensions/core/extension_item.h"

#include <cmath>

namespace hz::extensions {

using automation::readArray;
using automation::readBool;
using automation::readObject;
using automation::readText;
using automation::requireObject;
using automation::WorkflowTypeError;

namespace {

// Keeps "not given" apart from an empty text: a missing key and null both give none, while ""
// gives an empty string.
std::optional<QString> readOptionalText(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  return readText(obj, key);
}

// None is written as null, which readOptionalText() reads as none again.
Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

QStringList textList(const Json& array) {
  QStringList out;
  for (const Json& v : array) out << base::jsonValueText(v);
  return out;
}

Json textArray(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

// A sub-record present with a non-null value must be an object.
const Json* subRecord(const Json& obj, const char* key) {
  // The pointer leads into the caller's JSON and is valid only as long as that lives; fromJson()
  // uses it at once.
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &requireObject(*it, key);
}

// The order matters: a name's position is cast to PluginSlotType and back, so it has to match the
// values of the enumerators. "textTranslateSlot" is at index 3 and stands for the value 3. A new
// slot needs its name here at the same position.
const QStringList& slotNames() {
  static const QStringList names = {QStringLiteral("mindMapNodeSlot"), QStringLiteral("globalCaptureSlot"),
                                    QStringLiteral("standalonePageSlot"), QStringLiteral("textTranslateSlot")};
  return names;
}

}  // namespace

QString categoryName(ExtensionCategory category) {
  switch (category) {
    case ExtensionCategory::plugin: return QStringLiteral("plugin");
    case ExtensionCategory::automation: return QStringLiteral("automation");
    case ExtensionCategory::skill: return QStringLiteral("skill");
  }
  // Reached only by a value outside the enumerators, and it gives the same default as
  // categoryFromString().
  return QStringLiteral("plugin");
}

// Case is ignored and several spellings are accepted, so "Workflows" gives automation, which is
// written back as "automation". Missing or unknown text becomes a plugin instead of an error.
ExtensionCategory categoryFromString(const std::optional<QString>& text) {
  if (!text) return ExtensionCategory::plugin;
  const QString t = text->toLower();
  if (t == QLatin1String("skill") || t == QLatin1String("skills")) return ExtensionCategory::skill;
  if (t == QLatin1String("automation") || t == QLatin1String("workflows") || t == QLatin1String("workflow"))
    return ExtensionCategory::automation;
  return ExtensionCategory::plugin;
}

QString sourceName(ExtensionSource source) {
  switch (source) {
    case ExtensionSource::official: return QStringLiteral("official");
    case ExtensionSource::builtin: return QStringLiteral("builtin");
    case ExtensionSource::userCustom: return QStringLiteral("userCustom");
  }
  return QStringLiteral("official");
}

QString slotTypeName(PluginSlotType type) { return slotNames()[static_cast<int>(type)]; }

PluginDefinition PluginDefinition::fromJson(const Json& json) {
  requireObject(json, "pluginDefinition");
  PluginDefinition p;
  // A missing or null list keeps the default slots of a new PluginDefinition. A list that is
  // present replaces them, so an empty array leaves no slots.
  auto slots = json.find("slotTypes");
  if (slots != json.end() && !slots->is_null()) {
    p.slotTypes.clear();
    for (const Json& v : readArray(json, "slotTypes")) {
      // An entry that is not text or not a known name gets -1 and becomes mindMapNodeSlot, so the
      // result has as many slots as the array.
      const int at = v.is_string() ? slotNames().indexOf(QString::fromStdString(v.get<std::string>())) : -1;
      p.slotTypes.push_back(at < 0 ? PluginSlotType::mindMapNodeSlot : static_cast<PluginSlotType>(at));
    }
  }
  // Kept in a local because items() only refers to the object and the loop needs it alive. A flag
  // counts as on only for a JSON true; 1 or "true" is read as off.
  const Json flags = readObject(json, "featureFlags");
  for (const auto& [key, value] : flags.items())
    p.featureFlags.emplace_back(QString::fromStdString(key), value.is_boolean() && value.get<bool>());
  p.defaultConfig = readObject(json, "defaultConfig");
  p.requiresNodeMatcher = readBool(json, "requiresNodeMatcher");
  p.linkedStateTypes = textList(readArray(json, "linkedStateTypes"));
  return p;
}

Json PluginDefinition::toJson() const {
  Json j = Json::object();
  Json s = Json::array();
  for (PluginSlotType t : slotTypes) s.push_back(slotTypeName(t).toStdString());
  j["slotTypes"] = std::move(s);
  Json flags = Json::object();
  // Should the list hold a key twice, the later entry wins, as an object has one value per key.
  for (const auto& [key, on] : featureFlags) flags[key.toStdString()] = on;
  j["featureFlags"] = std::move(flags);
  j["defaultConfig"] = defaultConfig;
  j["requiresNodeMatcher"] = requiresNodeMatcher;
  j["linkedStateTypes"] = textArray(linkedStateTypes);
  return j;
}

SkillDefinition SkillDefinition::fromJson(const Json& json) {
  requireObject(json, "skillDefinition");
  SkillDefinition s;
  s.systemPromptTemplate = readText(json, "systemPromptTemplate");
  // As with the slots of a plugin, only a list that is present replaces the default contexts.
  // Missing dynamicVariables are not told apart from an empty list.
  if (auto it = json.find("applicableContexts"); it != json.end() && !it->is_null())
    s.applicableContexts = textList(readArray(json, "applicableContexts"));
  s.dynamicVariables = textList(readArray(json, "dynamicVariables"));
  if (auto it = json.find("priority"); it != json.end() && !it->is_null()) {
    // Null or absent keeps the default priority, but another type is refused, so a quoted "5"
    // throws.
    if (!it->is_number()) throw WorkflowTypeError("\"priority\" is not a number");
    // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    s.priority = static_cast<qint64>(std::trunc(it->get<double>()));
  }
  // Without the field a skill can be edited, unlike the other flags here, which are false unless
  // given.
  s.userEditable = readBool(json, "userEditable", true);
  return s;
}

Json SkillDefinition::toJson() const {
  Json j = Json::object();
  j["systemPromptTemplate"] = systemPromptTemplate.toStdString();
  j["applicableContexts"] = textArray(applicableContexts);
  j["dynamicVariables"] = textArray(dynamicVariables);
  j["priority"] = priority;
  j["userEditable"] = userEditable;
  return j;
}

// Where a field's current value is passed as the fallback, the default comes from ExtensionItem
// itself, so changing it there also changes what a sparse manifest means.
ExtensionItem ExtensionItem::fromJson(const Json& json) {
  requireObject(json, "extension manifest");
  ExtensionItem e;
  e.id = readText(json, "id");
  e.name = readText(json, "name", e.name);
  e.category = categoryFromString(readOptionalText(json, "category"));
  e.version = readText(json, "version", e.version);
  e.installedVersion = readOptionalText(json, "installedVersion");
  e.minAppVersion = readText(json, "minAppVersion", e.minAppVersion);
  e.author = readText(json, "author", e.author);
  e.summary = readText(json, "summary");
  e.description = readText(json, "description");
  e.iconName = readText(json, "iconName", e.iconName);
  e.tags = textList(readArray(json, "tags"));
  // Unlike the category, the source is compared with its exact case, so "Builtin" falls to
  // official, as does a missing one.
  const QString source = readText(json, "source");
  e.source = source == QLatin1String("builtin")      ? ExtensionSource::builtin
             : source == QLatin1String("userCustom") ? ExtensionSource::userCustom
                                                     : ExtensionSource::official;
  // Read on its own and not derived from the source; a manifest that leaves it out counts as
  // official.
  e.isOfficial = readBool(json, "isOfficial", true);
  e.isBuiltin = readBool(json, "isBuiltin");
  e.isInstalled = readBool(json, "isInstalled");
  e.isEnabled = readBool(json, "isEnabled");
  e.downloadUrl = readOptionalText(json, "downloadUrl");
  e.localConfig = readObject(json, "localConfig");
  // The definitions depend only on their keys and not on the category, so an item may carry none
  // or several. An error inside one of them ends the reading of the whole item.
  if (const Json* s = subRecord(json, "skillDefinition")) e.skillDefinition = SkillDefinition::fromJson(*s);
  if (const Json* w = subRecord(json, "workflowDefinition")) e.workflowDefinition = WorkflowDefinition::fromJson(*w);
  if (const Json* p = subRecord(json, "pluginDefinition")) e.pluginDefinition = PluginDefinition::fromJson(*p);
  return e;
}

// The optional texts are written as null when unset, while unset definitions are left out
// altogether; fromJson() reads both forms as none.
Json ExtensionItem::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["name"] = name.toStdString();
  j["category"] = categoryName(category).toStdString();
  j["version"] = version.toStdString();
  j["installedVersion"] = optionalText(installedVersion);
  j["minAppVersion"] = minAppVersion.toStdString();
  j["author"] = author.toStdString();
  j["summary"] = summary.toStdString();
  j["description"] = description.toStdString();
  j["iconName"] = iconName.toStdString();
  j["tags"] = textArray(tags);
  j["source"] = sourceName(source).toStdString();
  j["isOfficial"] = isOfficial;
  j["isBuiltin"] = isBuiltin;
  j["isInstalled"] = isInstalled;
  j["isEnabled"] = isEnabled;
  j["downloadUrl"] = optionalText(downloadUrl);
  j["localConfig"] = localConfig;
  if (skillDefinition) j["skillDefinition"] = skillDefinition->toJson();
  if (workflowDefinition) j["workflowDefinition"] = workflowDefinition->toJson();
  if (pluginDefinition) j["pluginDefinition"] = pluginDefinition->toJson();
  return j;
}

ExtensionItem ExtensionItem::copyWith(const Changes& c) const {
  ExtensionItem e = *this;
  // This one is taken over without a test, so a caller who changes something else must still pass
  // the enabled state it wants. The others change only when given.
  e.isEnabled = c.isEnabled;
  if (c.installedVersion) e.installedVersion = *c.installedVersion;
  if (c.isInstalled) e.isInstalled = *c.isInstalled;
  if (c.isOfficial) e.isOfficial = *c.isOfficial;
  // The new configuration replaces the old one whole; keys that are not in it are lost, so a
  // caller changing one setting passes the full object.
  if (c.localConfig) e.localConfig = *c.localConfig;
  if (c.source) e.source = *c.source;
  return e;
}

}  // namespace hz::extensions

/*
 * Translates between the assistant's skills and the registry's extension items, in both
 * directions, and builds the source through which the assistant reads skills from the extension
 * manager. The source keeps no copies: its functions ask the manager at each call.
 */
#include "extensions/area/extension_skills.h"

#include "extensions/core/extension_manager.h"

namespace hz::extensions {

std::vector<ExtensionItem> officialSkillItems() {
  std::vector<ExtensionItem> out;
  for (const assistant::AssistantSkill& s : assistant::officialSkills()) {
    ExtensionItem item;
    item.id = s.id;
    item.name = s.name;
    item.category = ExtensionCategory::skill;
    item.summary = s.summary;
    item.description = s.description;
    item.iconName = s.iconName;
    item.tags = s.tags;
    // A skill without a template gets no skill definition, and skillOf leaves the template unset
    // in turn, so the difference between absent and empty survives both ways.
    if (s.systemPromptTemplate) {
      SkillDefinition d;
      d.systemPromptTemplate = *s.systemPromptTemplate;
      item.skillDefinition = d;
    }
    out.push_back(std::move(item));
  }
  return out;
}

assistant::AssistantSkill skillOf(const ExtensionItem& item) {
  assistant::AssistantSkill s;
  s.id = item.id;
  s.name = item.name;
  s.summary = item.summary;
  s.description = item.description;
  s.iconName = item.iconName;
  s.tags = item.tags;
  if (item.skillDefinition) s.systemPromptTemplate = item.skillDefinition->systemPromptTemplate;
  return s;
}

std::unique_ptr<assistant::SkillSource> makeSkillSource(ExtensionManager& manager) {
  auto source = std::make_unique<assistant::SkillSource>();
  // The closures hold this bare pointer, so the manager must outlive any call to them.
  ExtensionManager* m = &manager;
  source->activeSkills = [m] {
    std::vector<assistant::AssistantSkill> out;
    for (const ExtensionItem& item : m->activeSkills()) out.push_back(skillOf(item));
    return out;
  };
  source->skillById = [m](const QString& id) -> std::optional<assistant::AssistantSkill> {
    const ExtensionItem* item = m->getById(id);
    // An id can belong to an item of another category, which counts as not found. Whether the
    // skill is switched on is not checked here.
    if (!item || item->category != ExtensionCategory::skill) return std::nullopt;
    return skillOf(*item);
  };
  QObject::connect(m, &ExtensionManager::changed, source.get(), &assistant::SkillSource::changed);
  return source;
}

}  // namespace hz::extensions

#pragma once

// The assistant's skills from the extension registry: the official skills switched on and
// the user's own, so that "@" offers what the extension centre and the skill page set.
#include "assistant/chat/skill_engine.h"

#include <memory>
#include <vector>

namespace hz::extensions {

class ExtensionManager;
struct ExtensionItem;

// The fourteen official skills as registry items.
std::vector<ExtensionItem> officialSkillItems();
assistant::AssistantSkill skillOf(const ExtensionItem& item);
std::unique_ptr<assistant::SkillSource> makeSkillSource(ExtensionManager& manager);

}  // namespace hz::extensions

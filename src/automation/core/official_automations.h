#pragma once

#include "workflow/workflow_definition.h"
#include "extensions/core/extension_item.h"

#include <vector>

namespace hz::automation {

// The program's constant tables: the 20 standard blocks the block library offers, each with
// the parameters a new block of its type receives, and the 12 official automations.
// Callers work on copies.
struct OfficialAutomations {
  static const std::vector<WorkflowNode>& availableBuildingBlocks();
  static const std::vector<extensions::ExtensionItem>& all();
  // The catalogue's category of a block type; none for a type outside the catalogue.
  static std::optional<WorkflowNodeCategory> categoryOfType(const QString& type);
  // The catalogue's name of a block type ("题目生成" for learning_quiz_generate): what the
  // screen says of a step, never its id; "学习步骤" for a type outside the catalogue.
  static QString nameOfType(const QString& type);
};

}  // namespace hz::automation

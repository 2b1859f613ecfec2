#pragma once

// The official plugins that ship in the program's catalogue, in catalogue order. The four
// content plugins bring their data as packages fetched through a signed ticket.
#include "extensions/core/extension_item.h"

#include <functional>
#include <vector>

namespace hz::extensions {

const std::vector<ExtensionItem>& officialPlugins();

// The official automations, as the automation area (which owns their definitions) supplies
// them to the registry and the catalogue.
struct OfficialAutomationSource {
  std::function<std::vector<ExtensionItem>()> all;
};
const ExtensionItem* officialPlugin(const QString& id);

}  // namespace hz::extensions

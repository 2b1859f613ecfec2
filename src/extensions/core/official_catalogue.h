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

// One line of what an official content pack holds, as its manifest's "contents" list it.
struct PackContent {
  int count = 0;
  QString unit;  // "段合成音频"
  friend bool operator==(const PackContent&, const PackContent&) = default;
};
// What the pack of an official content plugin holds (nothing for a tool plugin), said
// before the pack is installed; the packs the project builds are held to it by a test.
const std::vector<PackContent>& officialPackContents(const QString& id);
// "4 个瓣膜听诊区 · 15 道听诊题 · 15 段合成音频"
QString packContentsText(const std::vector<PackContent>& contents);

}  // namespace hz::extensions

/*
 * Builds the model menu's entries, picks a replacement for a selection the catalogue lacks, and
 * computes where the menu goes. The functions keep no state: the entries from the first are the
 * input of the second, and placement needs only measurements.
 */
#include "assistant/core/model_menu_entries.h"

#include "ai/core/ai_models.h"

#include <algorithm>

namespace hz::assistant {

std::vector<ModelMenuEntry> modelMenuEntries(bool catalogueInForce, const std::vector<ai::AiModelOption>& catalog,
                                             const std::function<QString(const QString&)>& displayName) {
  std::vector<ModelMenuEntry> out;
  // A catalogue in force is used even when empty; the fixed models are not a fallback for it.
  if (catalogueInForce) {
    for (const ai::AiModelOption& o : catalog)
      out.push_back({o.id, o.name, o.supportsVision ? std::optional<QString>(QStringLiteral("可识图")) : std::nullopt});
    return out;
  }
  auto fixed = [&](const char* id) {
    const QString key = QString::fromLatin1(id);
    // Without a displayName function the id serves as the label.
    return ModelMenuEntry{key, displayName ? displayName(key) : key, std::nullopt};
  };
  out.push_back(fixed("qwen-plus"));
  out.push_back(fixed("qwen-max"));
  // A default entry has an empty id, which is what marks a separator.
  out.push_back(ModelMenuEntry{});
  out.push_back(fixed("deepseek-chat"));
  out.push_back(fixed("deepseek-reasoner"));
  return out;
}

std::optional<QString> modelSelectionFix(bool catalogueInForce, const std::vector<ModelMenuEntry>& entries,
                                         const QString& selected) {
  if (!catalogueInForce) return std::nullopt;
  std::optional<QString> first;
  for (const ModelMenuEntry& e : entries) {
    if (e.isSeparator()) continue;
    // A match anywhere in the list wins over the first entry remembered so far, so the loop has to
    // go on after finding that entry.
    if (e.id == selected) return std::nullopt;
    if (!first) first = e.id;
  }
  return first;
}

ModelMenuPlacement placeModelMenu(const QRectF& pill, const QSizeF& window, double widestText, double height) {
  const double maxWidth = window.width() - 24;
  // A window narrower than the minimum still gets a menu that keeps its margins.
  const double width = std::max(0.0, std::min(std::max(widestText + 50, 160.0), maxWidth));
  // Example: a pill at 100 with width 200 and a menu 160 wide give 100 + 40 / 2 = 120.
  double left = pill.left() + (pill.width() - width) / 2;
  if (left < 12) left = 12;
  if (left + width > window.width() - 12) left = window.width() - width - 12;
  ModelMenuPlacement out;
  out.rect = QRectF(left, pill.bottom() + 6, width, height);
  const double centre = pill.center().x();
  // Maps the pill's centre from 0 .. window width to -1 .. 1: 200 in a window of 1000 gives -0.6.
  // A window without width gives 0 and avoids the division.
  out.alignX = window.width() > 0 ? std::clamp(centre / window.width() * 2 - 1, -1.0, 1.0) : 0.0;
  return out;
}

}  // namespace hz::assistant

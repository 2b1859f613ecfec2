/*
 * Builds the rows of the model menu and computes where the menu opens. Both functions work from
 * their arguments alone and keep no state, so the caller has to measure the text and call again
 * when the window or the list changes.
 */
#include "assistant/chat/model_menu_entries.h"

#include "assistant/chat/assistant_chat.h"

#include <algorithm>
#include <cmath>

namespace hz::assistant {

std::vector<ModelMenuEntry> modelMenuEntries(bool catalogueInForce, const std::vector<ChatModelEntry>& models) {
  std::vector<ModelMenuEntry> out;
  for (const ChatModelEntry& m : models) {
    const bool deepSeek = m.id.startsWith(QLatin1String("deepseek"));
    // Only a change from another model to a DeepSeek one adds a separator. A list that starts with
    // DeepSeek gets none, and a run of DeepSeek models gets one at most.
    if (!catalogueInForce && deepSeek && !out.empty() && !out.back().isSeparator() &&
        !out.back().id.startsWith(QLatin1String("deepseek")))
      out.push_back(ModelMenuEntry{});
    std::optional<QString> subtitle;
    if (catalogueInForce && m.supportsVision) subtitle = QStringLiteral("可识图");
    out.push_back(ModelMenuEntry{m.id, m.name, subtitle});
  }
  return out;
}

ModelMenuPlacement placeModelMenu(const QRectF& pill, const QSizeF& window, double widestText, double height) {
  const double maxWidth = window.width() - 24;
  // A window narrower than the minimum still gets a menu that keeps its margins.
  // Whole pixels, so that the edges keep their margins exactly.
  const double width = std::max(0.0, std::min(std::max(std::ceil(widestText + 50), 160.0), maxWidth));
  // For a 400 wide window, a pill from 360 to 400 and text of 130.2, the width is 181. Centring
  // gives 289.5, whose right edge passes 388, so left becomes 207.
  double left = pill.left() + (pill.width() - width) / 2;
  if (left < 12) left = 12;
  if (left + width > window.width() - 12) left = window.width() - width - 12;
  ModelMenuPlacement out;
  out.rect = QRectF(left, pill.bottom() + 6, width, height);
  const double centre = pill.center().x();
  // Follows the pill's centre, not the shifted menu's: a centre at 380 of 400 gives 0.9.
  out.alignX = window.width() > 0 ? std::clamp(centre / window.width() * 2 - 1, -1.0, 1.0) : 0.0;
  return out;
}

}  // namespace hz::assistant

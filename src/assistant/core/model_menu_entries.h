#pragma once

// What the model menu lists and where it goes: the catalogue's models when the gateway serves
// one, else the fixed four with a separator; its width and place under the pill.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::ai { struct AiModelOption; }

namespace hz::assistant {

inline const QString kModelPreferenceKey = QStringLiteral("floating_ai_model");

struct ModelMenuEntry {
  QString id;  // empty for the separator
  QString label;
  std::optional<QString> subtitle;
  bool isSeparator() const { return id.isEmpty(); }
  bool operator==(const ModelMenuEntry&) const = default;
};

// Catalogue in force: each option in order, "可识图" under those that take images. Else
// "qwen-plus", "qwen-max", a separator, "deepseek-chat", "deepseek-reasoner" by display name.
std::vector<ModelMenuEntry> modelMenuEntries(bool catalogueInForce, const std::vector<ai::AiModelOption>& catalog,
                                             const std::function<QString(const QString&)>& displayName);

// The model to select instead of `selected` before the menu shows: the first entry when the
// catalogue is in force, has entries and lacks `selected`.
std::optional<QString> modelSelectionFix(bool catalogueInForce, const std::vector<ModelMenuEntry>& entries,
                                         const QString& selected);

struct ModelMenuPlacement {
  QRectF rect;      // in window coordinates
  double alignX = 0;  // the scale origin on the top edge, -1 (left) .. 1 (right)
};

// The widest text + 50, within 160 .. window width - 24; centred under the pill, 12 from
// the window's edges, 6 below the pill.
ModelMenuPlacement placeModelMenu(const QRectF& pill, const QSizeF& window, double widestText, double height);

}  // namespace hz::assistant

#pragma once

// What the model menu lists and where it goes: the catalogue's models when the gateway serves
// one, else the fixed four with a separator; its width and place under the pill.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace hz::assistant {

struct ChatModelEntry;

inline const QString kModelPreferenceKey = QStringLiteral("floating_ai_model");

struct ModelMenuEntry {
  QString id;  // empty for the separator
  QString label;
  std::optional<QString> subtitle;
  bool isSeparator() const { return id.isEmpty(); }
  bool operator==(const ModelMenuEntry&) const = default;
};

// The chat's models as the menu lists them. Catalogue in force: each in order, "可识图"
// under those that take images. Else the fixed list, with a separator between the Qwen and
// the DeepSeek models.
std::vector<ModelMenuEntry> modelMenuEntries(bool catalogueInForce, const std::vector<ChatModelEntry>& models);

struct ModelMenuPlacement {
  QRectF rect;      // in window coordinates
  double alignX = 0;  // the scale origin on the top edge, -1 (left) .. 1 (right)
};

// The widest text + 50, within 160 .. window width - 24; centred under the pill, 12 from
// the window's edges, 6 below the pill.
ModelMenuPlacement placeModelMenu(const QRectF& pill, const QSizeF& window, double widestText, double height);

}  // namespace hz::assistant

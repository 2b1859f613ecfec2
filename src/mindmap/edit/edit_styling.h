#pragma once

#include "mindmap/edit/edit_common.h"

#include <optional>

namespace hz::mindmap {

// Copies the node-level look from `source` onto `target`: palette and custom colour, font,
// the four text flags, text and highlight colour, shape, fill and border. Unset values are
// copied too. Text, connector, branch, paragraph settings, tags and media stay.
void inheritNodeStyle(RavelNode& target, const RavelNode& source);

// Why a topic is being selected; the armed format painter paints only what the user points at.
enum class SelectCause { tap, dragStart, addedTopic, pastedTopic, other };

// The node format painter of one editor page (never saved).
struct FormatPainter {
  bool active = false;
  bool continuous = false;
  QString sourceId;

  // Whether selecting a topic for this cause paints it instead of selecting it. A topic the
  // user has just added or pasted is selected as usual and keeps its own look.
  bool paintsOnSelect(SelectCause cause) const {
    return active && !sourceId.isEmpty() && (cause == SelectCause::tap || cause == SelectCause::dragStart);
  }
};

// Arms, re-arms (continuous request) or ends the node painter. Needs a selected topic.
// `exitKey` is the key that ends a continuous painter, as bound; empty: none is named.
EditOutcome toggleFormatPainter(FormatPainter& painter, const editing::SelectionOwner& sel, bool isContinuous,
                                const QString& exitKey = QStringLiteral("Esc"));
// Ends an armed painter (Escape); false when it was not armed.
bool cancelFormatPainter(FormatPainter& painter, EditOutcome* outcome);
// Paints `targetId` from the painter's source: the node style and the text's character
// style. A single painter ends after one use.
EditOutcome applyFormatPainter(MindMapDocument& doc, FormatPainter& painter, const QString& targetId);

// Colour scope of the colour panel: 0 the node, 1 the node and its subtree, 2 its siblings.
enum class ColorScope { node = 0, subtree = 1, siblings = 2 };
// A palette colour (index 0 clears the colour) or a custom ARGB colour by scope; with two or
// more selected topics the scope is ignored and exactly those change.
EditOutcome applyColorWithScope(MindMapDocument& doc, const editing::SelectionOwner& sel, const QString& nodeId,
                                int paletteIndex, ColorScope scope);
EditOutcome applyCustomColorWithScope(MindMapDocument& doc, const editing::SelectionOwner& sel, const QString& nodeId,
                                      Argb color, ColorScope scope);

// Why a connector style would not show on `targets` (their ids; empty: the whole main tree):
// a connector is drawn from a topic to its children, logic layouts always draw brackets and
// the tree layout its elbows. Nothing when the style shows on at least one of them.
std::optional<QString> connectorLayoutNotice(const MindMapDocument& doc, const QStringList& targets,
                                             const QString& style);

// Connector style or shape on the selection, or on the whole main tree. A style the map
// already shows there changes nothing and says so; one the layout cannot show says why.
EditOutcome applyConnectorStyleToSelected(MindMapDocument& doc, const editing::SelectionOwner& sel, const QString& style,
                                          bool wholeMap);
EditOutcome applyShapeToSelected(MindMapDocument& doc, const editing::SelectionOwner& sel,
                                 const std::optional<QString>& shape, bool wholeMap);

// The six fields of a gallery preset this command uses.
struct StylePreset {
  QString displayName;
  std::optional<QString> nodeShape;
  QString connectorStyle;
  std::optional<QString> rootShape;
  bool isRainbow = false;
  std::optional<Argb> primaryColor;
};
EditOutcome applyStylePreset(MindMapDocument& doc, const editing::SelectionOwner& sel, const StylePreset& preset,
                             bool wholeMap);

}  // namespace hz::mindmap

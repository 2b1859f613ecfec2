/*
 * Walks the main tree and then the floating ones, testing each reachable topic's card against the
 * marquee. One `seen` set spans the base ids and all trees, so a base topic that is also hit keeps
 * its earlier place.
 */
#include "mindmap/editor/mind_map_marquee_controller.h"

#include "scene/core/marquee.h"

#include <QSet>

namespace hz::mindmap {

namespace {

void walk(const RavelNode& node, const QRectF& marquee, const MindMapMarqueeController::CardRect& cardRect,
          QStringList& out, QSet<QString>& seen) {
  // A topic without a card is not hit itself, but its children are still visited.
  if (const auto card = cardRect(node); card && scene::Marquee::hits(marquee, *card)) {
    if (!seen.contains(node.id)) {
      seen.insert(node.id);
      out << node.id;
    }
  }
  // Checked after the hit test, so a folded topic can itself be selected.
  if (!node.isExpanded) return;
  for (const RavelNode& child : node.children) walk(child, marquee, cardRect, out, seen);
}

}  // namespace

QStringList MindMapMarqueeController::selectionFor(const MindMapDocument& doc, const QRectF& marquee,
                                                   const QStringList& base, const CardRect& cardRect) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& id : base) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    out << id;
  }
  walk(doc.rootNode, marquee, cardRect, out, seen);
  for (const RavelNode& tree : doc.floatingNodes) walk(tree, marquee, cardRect, out, seen);
  return out;
}

}  // namespace hz::mindmap

#include "mindmap/layout/layout_ahead.h"

namespace hz::mindmap {

quint64 LayoutAhead::NoCanvasContent::stamp(const RavelNode& node) {
  // A canvas stamps a card without picture or formula 0; any other card is left to it.
  const bool picture = node.imageUrl && !node.imageUrl->trimmed().isEmpty();
  const bool formula = node.equation && !node.equation->isEmpty();
  return picture || formula ? 0xa5f0c3d2e1b49687ull : 0;
}

LayoutAhead::LayoutAhead(const MindMapDocument& doc, std::unique_ptr<QtTextMeasure> sizes)
    : sizes_(std::move(sizes)), measurer_(*sizes_, content_), layout_(measurer_) {
  LayoutState state;
  state.selected.insert(doc.rootNode.id);
  layout_.update(doc, state);
}

}  // namespace hz::mindmap

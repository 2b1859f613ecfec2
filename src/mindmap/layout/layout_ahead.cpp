#include "mindmap/layout/layout_ahead.h"

#include "base/lanes.h"

#include <new>
#include <utility>
#include <vector>

namespace hz::mindmap {

quint64 LayoutAhead::NoCanvasContent::stamp(const RavelNode& node) {
  // A canvas stamps a card without picture or formula 0; any other card is left to it, and so
  // is a topic with annotation cards: their column beside it is measured by the canvas only.
  return leftToCanvas(node) ? 0xa5f0c3d2e1b49687ull : 0;
}

bool LayoutAhead::NoCanvasContent::leftToCanvas(const RavelNode& node) {
  const bool picture = node.imageUrl && !node.imageUrl->trimmed().isEmpty();
  const bool formula = node.equation && !node.equation->isEmpty();
  return picture || formula || !node.qeltAnnotations.empty();
}

namespace {

// A thread's own sizes, fonts and layout: a text measure is never shared between threads (even
// a lookup reorders its cache), nor is a font (its engines are the thread's).
struct Helper {
  explicit Helper(CardContent& content) : measurer(sizes, content, &fonts), layout(measurer) {}
  QtTextMeasure sizes;
  CardFonts fonts;
  CardMeasurer measurer;
  TreeLayout layout;
};

}  // namespace

LayoutAhead::LayoutAhead(const MindMapDocument& doc, std::unique_ptr<QtTextMeasure> sizes, base::Lane* lane,
                         int threads, const std::function<void()>& laidOut)
    : sizes_(std::move(sizes)), measurer_(*sizes_, content_, &fonts_), layout_(measurer_) {
  LayoutState state;
  state.selected.insert(doc.rootNode.id);
  std::vector<std::unique_ptr<Helper>> helpers;
  std::vector<TreeLayout*> layouts;
  for (int i = 1; lane && i < threads; ++i) {
    helpers.push_back(std::make_unique<Helper>(content_));
    helpers.back()->sizes.fitToMap(sizes_->capacity() / 2);  // as much room as the sizes kept
    layouts.push_back(&helpers.back()->layout);
  }
  layout_.updateSpread(doc, state, layouts, lane);
  if (laidOut) laidOut();
  // Placed here too: a large map's placing is a walk over every topic that the window's
  // thread is spared.
  scene_.emplace();
  scene_->rebuild(doc, layout_);
  placed_ = {&doc.rootNode,     doc.rootNode.children.data(), doc.rootNode.children.size(),
             doc.floatingNodes.data(), doc.floatingNodes.size(), doc.summaries.data(),
             doc.summaries.size()};
  // The canvas would walk every topic for these before its first frame.
  std::vector<const RavelNode*> stack{&doc.rootNode};
  for (const RavelNode& f : doc.floatingNodes) stack.push_back(&f);
  for (const RavelSummary& s : doc.summaries) stack.push_back(&s.summaryNode);
  while (!stack.empty()) {
    const RavelNode* n = stack.back();
    stack.pop_back();
    ++topics_;
    if (!leavesCardsToCanvas_ && NoCanvasContent::leftToCanvas(*n)) leavesCardsToCanvas_ = true;
    for (const RavelNode& child : n->children) stack.push_back(&child);
  }
  if (!helpers.empty()) {
    auto join = [sizes = sizes_.get(), helpers = std::move(helpers)]() mutable {
      // A join that runs out of memory loses sizes only: a canvas measures those again.
      try {
        for (const auto& h : helpers) sizes->adopt(h->sizes);
      } catch (const std::bad_alloc&) {
      }
      helpers.clear();  // freed before the join counts as finished
    };
    // A stopped lane refuses the join (and drops the helpers with it): those sizes are lost.
    sizesJoined_ = lane->run(std::move(join));
  }
}

void LayoutAhead::waitForSizes() {
  try {
    sizesJoined_.waitForFinished();
  } catch (const base::LaneStopped&) {
  }
}

LayoutAhead::~LayoutAhead() { waitForSizes(); }  // the join writes `sizes_`

TreeLayout& LayoutAhead::layout() {
  // The layout's own sizer measures into `sizes_`.
  waitForSizes();
  return layout_;
}

std::optional<MapScene> LayoutAhead::takeScene(const MindMapDocument& doc) {
  std::optional<MapScene> out = std::exchange(scene_, std::nullopt);
  // A moved document hands its topics' storage over: only the root itself has a new place.
  // A copy has storage of its own, which the scene does not point into.
  const bool moved = doc.rootNode.children.data() == placed_.rootChildren &&
                     doc.rootNode.children.size() == placed_.rootChildCount &&
                     doc.floatingNodes.data() == placed_.floating && doc.floatingNodes.size() == placed_.floatingCount &&
                     doc.summaries.data() == placed_.summaries && doc.summaries.size() == placed_.summaryCount;
  if (!out || !moved) return std::nullopt;
  out->retargetNode(placed_.root, &doc.rootNode);
  return out;
}

QtTextMeasure& LayoutAhead::sizes() {
  waitForSizes();
  return *sizes_;
}

void LayoutAhead::handLayoutTo(TreeLayout& to) { to.adopt(layout_); }

}  // namespace hz::mindmap

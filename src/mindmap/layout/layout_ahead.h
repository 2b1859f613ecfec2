#pragma once

#include "mindmap/layout/card_measure.h"
#include "mindmap/layout/map_scene.h"
#include "mindmap/layout/tree_layout.h"
#include "mindmap/model/mind_map_document.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

// A document's first layout made before its canvas exists, on any thread: the root selected,
// nothing edited, the texts measured ahead in `sizes` (kept with it, for the canvas to take).
// Pictures and formulas are only known to a canvas: their cards (and the blocks around them)
// carry a signature no canvas gives, so the canvas builds those again and takes every other
// block as it is.
class LayoutAhead {
 public:
  // Spread over `threads` threads (this one and jobs of `lane`; none: this one alone); the
  // texts are measured as the cards are laid out, into `sizes` (which may hold some already).
  // `laidOut`, when given, is called once the layout is made, before it is placed.
  LayoutAhead(const MindMapDocument& doc, std::unique_ptr<QtTextMeasure> sizes, base::Lane* lane = nullptr,
              int threads = 1, const std::function<void()>& laidOut = {});
  ~LayoutAhead();
  LayoutAhead(const LayoutAhead&) = delete;
  LayoutAhead& operator=(const LayoutAhead&) = delete;

  // Both wait until the sizes the other threads measured are in `sizes()`.
  TreeLayout& layout();
  QtTextMeasure& sizes();
  // The layout's blocks handed to `to` (TreeLayout::adopt) without waiting for the sizes:
  // their joining never reads the layout. Whoever lays out with `to` takes `sizes()` first,
  // or measures again what they hold.
  void handLayoutTo(TreeLayout& to);
  // The layout placed in the scene on the same thread, once, for `doc` when it is the
  // document laid out, moved since but not copied (the topics below the trees' tops are where
  // they were); none otherwise. The scene points into the layout's blocks: it is used with the
  // layout that adopted them, and placed again from it (MapScene::replace) once that layout is
  // checked against the document (shown before only for the very document laid out).
  std::optional<MapScene> takeScene(const MindMapDocument& doc);
  // Of the document laid out, counted on the thread that laid it out: every topic (trees,
  // floating and summary topics), and whether any of them is a card left to the canvas.
  qsizetype topics() const { return topics_; }
  bool leavesCardsToCanvas() const { return leavesCardsToCanvas_; }

  // What a card shows besides its text, as far as a layout without a canvas can tell.
  class NoCanvasContent final : public CardContent {
   public:
    Picture picture(const RavelNode&) override { return {}; }
    Formula formula(const QString&, double) override { return {}; }
    quint64 stamp(const RavelNode& node) override;
    // A card this content cannot measure as a canvas does: a canvas lays it out again.
    static bool leftToCanvas(const RavelNode& node);
  };

 private:
  std::unique_ptr<QtTextMeasure> sizes_;
  NoCanvasContent content_;
  CardFonts fonts_;
  CardMeasurer measurer_;
  TreeLayout layout_;
  std::optional<MapScene> scene_;
  qsizetype topics_ = 0;
  bool leavesCardsToCanvas_ = false;
  // Where the laid-out document kept its topics when the scene was placed.
  struct Placed {
    const RavelNode* root = nullptr;
    const RavelNode* rootChildren = nullptr;
    size_t rootChildCount = 0;
    const RavelNode* floating = nullptr;
    size_t floatingCount = 0;
    const RavelSummary* summaries = nullptr;
    size_t summaryCount = 0;
  } placed_;
  // The other threads' sizes going into `sizes_`, one by one, on a job of the lane: the layout
  // is ready without them, and the page that takes it has more to build meanwhile.
  QFuture<void> sizesJoined_;
  void waitForSizes();
};

}  // namespace hz::mindmap

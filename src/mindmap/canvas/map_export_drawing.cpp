/*
 * Lays out a copy of a document in a private canvas, measures what will be drawn and paints it
 * through CanvasPainter::paintMap. The constructor and refresh() both end in measure(), whose
 * bounds_ then fixes the picture's size, its origin and the card positions. Measuring and painting
 * share exported(), so a hidden button neither shows nor widens the bounds. prepareMapDrawing()
 * builds the drawing, waits for pending content and has it laid out again if it had to wait.
 */
#include "mindmap/canvas/map_export_drawing.h"

#include "base/await.h"
#include "mindmap/canvas/canvas_painter.h"
#include "richtext/core/formula_renderer.h"

#include <QElapsedTimer>
#include <QPaintEngine>

namespace hz::mindmap {

namespace {

// The canvas's buttons are for the pointer; a collapsed branch keeps its sign.
bool exported(const Decoration& d) {
  if (d.kind == Decoration::Kind::collapseButton) return false;
  if (d.kind == Decoration::Kind::treeHandle) return !d.expanded;
  return true;
}

}  // namespace

void CanvasPainter::paintMap(QPainter& p, const QRectF& area, double pixelScale) {
  ++frameClock_;
  Frame f;
  f.theme = c_.theme();
  f.dark = f.theme.dark;
  f.viewport = area.toAlignedRect();
  // A picture is drawn as the canvas draws at that zoom (texts too small to read become
  // bars, as on screen); a PDF can be zoomed into, so everything is drawn in full there.
  const bool vectors = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
  // Zoom times dpr equals pixelScale either way: a scale of 2 gives 2 and 1 for a picture, 1 and 2
  // for a PDF. Only the frame carries it; p itself is not scaled here.
  f.view = scene::ViewTransform{vectors ? 1.0 : pixelScale, 0, 0};
  f.dpr = vectors ? pixelScale : 1.0;
  const MindMapDocument* doc = c_.paintedDocument();
  f.rootTheme = doc ? rootThemeColor(doc->rootNode, f.theme) : f.theme.editorTheme;
  f.page = opaqueOver(QColor::fromRgba(f.theme.canvasBackground(doc ? doc->canvasCustomBgColor : std::nullopt)),
                      QColor::fromRgba(f.theme.canvasBackground(std::nullopt)));
  f.scene = area;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(area, f.page);
  if (doc) {
    // The order of painting is the stacking order: relations beneath, then the items in scene
    // order, and ink on top.
    paintRelations(p, f);
    const auto& items = c_.scene().items();
    const auto& cards = c_.scene().cards();
    for (const SceneItem& item : items) {
      const SceneCard& card = cards[static_cast<size_t>(item.card)];
      // A negative index stands for the card itself; others point into the decorations of the
      // card's block.
      if (item.decoration < 0) {
        paintCard(p, f, card);
        paintAnnotations(p, f, card);
        continue;
      }
      const Decoration& d = card.block->decorations[static_cast<size_t>(item.decoration)];
      if (exported(d)) paintDecoration(p, f, card, d);
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (const DrawingStroke& s : c_.shownInk().strokes().strokes()) ink::paintStroke(p, s);
  }
  p.restore();
}

CanvasMapDrawing::CanvasMapDrawing(const MindMapDocument& doc, CanvasServices services, Argb editorTheme)
    : doc_(std::make_unique<MindMapDocument>(doc)), editorTheme_(editorTheme) {
  // The export's canvas writes no ink settings.
  services.prefs = nullptr;
  canvas_ = std::make_unique<MindMapCanvas>(services);
  canvas_->setTheme(false, editorTheme_);
  canvas_->setDocument(doc_.get());
  measure();
}

CanvasMapDrawing::~CanvasMapDrawing() {
  // The canvas was given a bare pointer to doc_, so it is detached before the members are
  // destroyed.
  if (canvas_) canvas_->setDocument(nullptr);
}

void CanvasMapDrawing::measure() {
  const MapScene& scene = canvas_->scene();
  QRectF r;
  auto add = [&r](const QRectF& b) {
    // A rectangle is null when width and height are both zero, so a flat line with some length
    // still counts.
    if (b.isNull()) return;
    r = r.isNull() ? b : r.united(b);
  };
  const auto& items = scene.items();
  for (size_t i = 0; i < items.size(); ++i) {
    const SceneItem& item = items[i];
    if (item.decoration >= 0) {
      const SceneCard& card = scene.cards()[static_cast<size_t>(item.card)];
      if (!exported(card.block->decorations[static_cast<size_t>(item.decoration)])) continue;
    }
    add(scene.itemBounds(static_cast<int>(i)));
  }
  for (const SceneRelation& line : scene.relations()) {
    add(line.geometry.path.boundingRect().united(line.geometry.arrows.boundingRect()));
  }
  const StrokeList& strokes = canvas_->ink().strokes();
  for (size_t i = 0; i < strokes.size(); ++i) {
    // A stroke 4 wide grows its bounds by 3 on each side.
    const double half = strokes.strokes()[i].strokeWidth / 2 + 1;
    add(strokes.bounds(i).adjusted(-half, -half, half, half));
  }
  // With nothing to draw, a unit square keeps the size above zero: 81 by 81 with the margins.
  bounds_ = r.isNull() ? QRectF(kRootAnchor, QSizeF(1, 1)) : r;
}

QSizeF CanvasMapDrawing::size() const { return bounds_.size() + QSizeF(2 * kMargin, 2 * kMargin); }

std::optional<QRectF> CanvasMapDrawing::cardInPicture(const QString& nodeId) const {
  const std::optional<QRectF> r = canvas_->scene().cardRect(nodeId);
  if (!r) return std::nullopt;
  // The same shift as in paint(): with bounds starting at (-100, -50), a card at (0, 0) lies at
  // (140, 90).
  return r->translated(-bounds_.topLeft() + QPointF(kMargin, kMargin));
}

void CanvasMapDrawing::paint(QPainter& p, bool dark, double pixelScale) const {
  // The canvas keeps the theme of the last call, so repeated paints in the same mode skip the
  // switch.
  if (canvas_->theme().dark != dark) canvas_->setTheme(dark, editorTheme_);
  const QPointF origin = bounds_.topLeft() - QPointF(kMargin, kMargin);
  p.save();
  p.translate(-origin);
  canvas_->paintMap(p, QRectF(origin, size()), pixelScale);
  p.restore();
}

bool CanvasMapDrawing::contentPending() const { return canvas_->contentPending(); }

void CanvasMapDrawing::refresh() {
  // The canvas has to hear of the change first, because measure() reads the scene it lays out.
  canvas_->documentChanged();
  measure();
}

base::Task<std::shared_ptr<const MapDrawing>> prepareMapDrawing(MindMapDocument doc, CanvasServices services,
                                                                Argb editorTheme, std::chrono::milliseconds wait) {
  auto drawing = std::make_shared<CanvasMapDrawing>(doc, services, editorTheme);
  QElapsedTimer waited;
  waited.start();
  bool changed = false;
  while (drawing->contentPending() && waited.elapsed() < wait.count()) {
    co_await base::sleepFor(std::chrono::milliseconds(15));
    changed = true;
  }
  // A wait that ran out refreshes too, taking in whatever did arrive. With nothing pending at the
  // start, the constructor's layout stands.
  if (changed) drawing->refresh();
  co_return drawing;
}

}  // namespace hz::mindmap

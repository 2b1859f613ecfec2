#pragma once

#include "base/task.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/canvas/mind_map_canvas.h"

#include <chrono>
#include <memory>

namespace hz::mindmap {

// The map as the canvas draws it, for the PNG and PDF exports: the canvas's own layout,
// cards, colours, connectors, summaries, boundaries, relationship lines, pictures, formulas
// and ink, with nothing selected and without the canvas's buttons, on the canvas's page
// colour (no grid) with a margin around. A canvas of its own lays the map out, so that the
// editor's selection and view play no part.
class CanvasMapDrawing : public MapDrawing {
 public:
  static constexpr double kMargin = 40;

  // The canvas services give the pictures and formulas; their preferences are not used.
  CanvasMapDrawing(const MindMapDocument& doc, CanvasServices services, Argb editorTheme);
  ~CanvasMapDrawing() override;

  QSizeF size() const override;
  void paint(QPainter& p, bool dark, double pixelScale) const override;

  // The map's part of the picture, in the canvas's scene coordinates (margins excluded).
  QRectF sceneBounds() const { return bounds_; }
  // Where a topic's card lies in the picture (logical pixels), when it is shown.
  std::optional<QRectF> cardInPicture(const QString& nodeId) const;
  // Pictures or formulas of shown topics still on their way.
  bool contentPending() const;
  // Lays the map out again with what has arrived.
  void refresh();

 private:
  void measure();

  std::unique_ptr<MindMapDocument> doc_;
  std::unique_ptr<MindMapCanvas> canvas_;
  Argb editorTheme_;
  QRectF bounds_;
};

// The drawing once the map's pictures and formulas are in, waiting at most `wait`; what has
// not arrived by then is drawn as the canvas shows it meanwhile.
base::Task<std::shared_ptr<const MapDrawing>> prepareMapDrawing(MindMapDocument doc, CanvasServices services,
                                                                Argb editorTheme,
                                                                std::chrono::milliseconds wait = std::chrono::seconds(3));

}  // namespace hz::mindmap

#pragma once

#include "ink/core/drawing_stroke.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <cstddef>

class QPainter;

namespace hz::ink {

// Where a surface shows its scene: the scene point x lies at s·x + t in the viewport.
struct InkView {
  double s = 1;
  double tx = 0;
  double ty = 0;
  QTransform toQTransform() const { return QTransform(s, 0, 0, s, tx, ty); }
  friend bool operator==(const InkView&, const InkView&) = default;
};

// Moves an image's pixels by (dx, dy) in place; what is uncovered keeps old pixels.
void scrollPixels(QImage& image, int dx, int dy);

// One stroke as the ink layer draws it (also for previews and exports).
void paintStroke(QPainter& p, const DrawingStroke& stroke);

// The finished strokes of a surface as last painted, over the viewport and a margin. A frame
// after a pan scrolls it by the pan and draws the strips it uncovers once the viewport
// reaches into them; strokes appended since are drawn on top of it; any other change of the
// strokes, a zoom or a resize draws it whole.
class InkLayer {
 public:
  // What a frame shows.
  struct Frame {
    InkView view;
    QSize viewport;  // logical pixels
    qreal dpr = 1;
    bool dark = false;
  };

  // The strokes over the viewport. `p` may hold any transform; it is kept.
  void paint(QPainter& p, const StrokeList& strokes, const Frame& f);
  // Whether the layer as it is shows `strokes` for this frame but for its scale (a step of a
  // zoom gesture may then show it scaled).
  bool canScale(const StrokeList& strokes, const Frame& f) const;
  // The layer as it is, scaled from the view it was drawn for to the frame's, in viewport
  // coordinates.
  void paintScaled(QPainter& p, const StrokeList& strokes, const Frame& f);
  // Finished strokes drawn into the layer in the last frame: none when it was reused.
  int lastStrokesDrawn() const { return lastStrokes_; }

 private:
  void update(const Frame& f, const StrokeList& strokes);
  // Moves the layer's pixels by the pans not applied to them yet.
  void settle();

  struct Key {
    quint64 rewrites = 0;
    double scale = 0;
    QSize size;
    qreal dpr = 0;
    bool dark = false;
    friend bool operator==(const Key&, const Key&) = default;
  };
  QImage layer_;  // the viewport and a margin around it
  QRect valid_;   // the part of the layer that holds the strokes as they are
  // Pans (device pixels) not yet applied to the pixels: what valid_ places at p is held at
  // p - pending_. A pan inside the margin then moves no pixel; the layer is drawn offset.
  QPoint pending_;
  Key key_;
  InkView view_;
  size_t count_ = 0;  // the strokes the layer holds
  int lastStrokes_ = 0;
};

}  // namespace hz::ink

#include "ink/ui/ink_layer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace hz::ink {
namespace {

const QSize kViewport(300, 200);

// Wavy strokes of several widths over an area larger than the view and its margin.
StrokeList sampleStrokes() {
  std::vector<DrawingStroke> strokes;
  for (int i = 0; i < 60; ++i) {
    DrawingStroke s;
    s.id = QString::number(i);
    s.strokeWidth = 1.5 + (i % 5);
    s.color = 0xFF000000u | static_cast<Argb>((i * 0x3A5F1Bu) & 0xFFFFFFu);
    for (int k = 0; k < 40; ++k)
      s.points.emplace_back(-900 + k * 55 + (i % 7) * 9, -700 + i * 27 + 18 * std::sin(k * 0.7 + i));
    strokes.push_back(std::move(s));
  }
  StrokeList list;
  list.assign(std::move(strokes));
  return list;
}

QImage frameOf(InkLayer& layer, const StrokeList& strokes, const InkView& view, qreal dpr) {
  QImage image((QSizeF(kViewport) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setClipRect(QRect(QPoint(), kViewport));
  layer.paint(p, strokes, {view, kViewport, dpr, false});
  return image;
}

// The largest difference of one channel between two frames.
int largestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

// Pans inside the layer's margin move no pixel of it (it is drawn offset), pans past it draw
// a strip, strokes appended between pans are drawn over what it keeps: every frame shows
// what a layer drawn afresh for the same view shows, at every device-pixel ratio.
TEST(InkLayer, PannedFramesShowWhatAFreshLayerShows) {
  const StrokeList strokes = sampleStrokes();
  for (const qreal dpr : {1.0, 2.0, 1.5}) {
    SCOPED_TRACE(dpr);
    InkLayer layer;
    StrokeList shown = strokes;
    InkView view{0.8, 10, 20};
    frameOf(layer, shown, view, dpr);
    int idle = 0, partly = 0;
    for (int step = 0; step < 48; ++step) {
      SCOPED_TRACE(step);
      // Whole device pixels: 13 and 9 of them, back and forth, and a long run one way.
      const double sign = step < 16 ? 1 : step < 28 ? -1 : 1;
      const double dx = (step < 28 ? 13 : 40) * sign / dpr, dy = (step < 28 ? 9 : -25) * sign / dpr;
      view.tx += dx;
      view.ty += dy;
      if (step == 20) {
        DrawingStroke added;
        added.id = QStringLiteral("added");
        added.strokeWidth = 4;
        added.points = {QPointF(-50, 30), QPointF(120, 90), QPointF(260, 40)};
        shown.append(added);
      }
      const QImage got = frameOf(layer, shown, view, dpr);
      const int drawn = layer.lastStrokesDrawn();
      InkLayer fresh;
      const QImage expected = frameOf(fresh, shown, view, dpr);
      if (drawn == 0) ++idle;
      else if (drawn < fresh.lastStrokesDrawn()) ++partly;
      // A layer kept over pans was drawn with an earlier view's offset: an edge may fall a
      // 64th of a pixel apart, a few shades. A stroke misplaced or missing is far more.
      EXPECT_LE(largestDifference(got, expected), 9);
    }
    EXPECT_GT(idle, 20) << "pans inside the margin draw no stroke";
    EXPECT_GT(partly, 0) << "a pan past the margin draws a strip, not the whole layer";
  }
}

}  // namespace
}  // namespace hz::ink

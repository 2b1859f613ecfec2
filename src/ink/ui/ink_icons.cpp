/*
 * Draws the ink tools' icons and the sample strokes of the width menu from shapes computed at
 * paint time. paintInkIcon lays an icon out in the box it is given, and InkIconWidget wraps it in
 * a fixed-size widget that hands over its whole rectangle. paintWaveStroke is independent of both
 * and turns a tool's real width into one that suits a small preview. Both painting functions save
 * and restore the painter, so the caller's pen, brush and font survive.
 */
#include "ink/ui/ink_icons.h"

#include "kit/ui/kit_paint.h"
#include "scene/ui/canvas_icons.h"

#include <QPainterPath>

#include <cmath>

namespace hz::ink {

QSize inkIconSize(InkIcon icon) {
  return icon == InkIcon::lasso || icon == InkIcon::textMode ? QSize(20, 20) : QSize(22, 22);
}

void paintInkIcon(QPainter& p, InkIcon icon, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double w = box.width(), h = box.height();
  // P maps fractions of the box to painter coordinates and R spans two such points: in a 22 × 22
  // box P(0.5, 0.95) lies 11 right and 20.9 down. Corner radii, pen widths and some small parts
  // are fixed lengths instead and do not grow with the box.
  auto P = [&](double x, double y) { return box.topLeft() + QPointF(x * w, y * h); };
  auto R = [&](double x0, double y0, double x1, double y1) { return QRectF(P(x0, y0), P(x1, y1)); };
  p.setPen(Qt::NoPen);
  switch (icon) {
    case InkIcon::pen:
      p.setBrush(color);
      p.drawPolygon(QPolygonF({P(0.3, 0.1), P(0.7, 0.1), P(0.65, 0.65), P(0.35, 0.65)}));
      p.drawPolygon(QPolygonF({P(0.35, 0.65), P(0.65, 0.65), P(0.5, 0.95)}));
      p.drawEllipse(P(0.5, 0.95), 1, 1);
      break;
    case InkIcon::marker: {
      p.setBrush(QColor::fromRgba(0xFF475569));
      p.drawRoundedRect(R(0.25, 0.1, 0.75, 0.65), 2, 2);
      p.setBrush(color);
      p.drawRect(R(0.25, 0.45, 0.75, 0.65));
      QPainterPath tip;
      tip.moveTo(P(0.35, 0.65));
      tip.lineTo(P(0.65, 0.65));
      tip.lineTo(P(0.58, 0.88));
      // Qt counts angles counter-clockwise from three o'clock, so a sweep of -180 runs from the
      // right through the bottom to the left and rounds the tip downwards.
      tip.arcTo(QRectF(P(0.5, 0.88) - QPointF(2, 2), QSizeF(4, 4)), 0, -180);
      tip.lineTo(P(0.42, 0.88));
      tip.closeSubpath();
      p.drawPath(tip);
      break;
    }
    case InkIcon::highlighter:
      p.setBrush(QColor::fromRgba(0xFF64748B));
      p.drawRoundedRect(R(0.22, 0.1, 0.78, 0.62), 3, 3);
      p.setBrush(color);
      p.drawRect(R(0.22, 0.42, 0.78, 0.62));
      p.drawPolygon(QPolygonF({P(0.32, 0.64), P(0.68, 0.64), P(0.62, 0.92), P(0.38, 0.84)}));
      break;
    case InkIcon::eraser:
      p.setBrush(QColor::fromRgba(0xFFF472B6));
      p.drawRect(R(0.25, 0.2, 0.75, 0.55));
      p.setBrush(QColor::fromRgba(0xFF94A3B8));
      p.drawRect(R(0.25, 0.55, 0.75, 0.85));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor::fromRgba(0xFF475569), 1.2));
      p.drawRoundedRect(R(0.25, 0.2, 0.75, 0.85), 2, 2);
      break;
    case InkIcon::lasso: {
      p.setPen(QPen(color, 1.3));
      const QRectF circle(P(0.45, 0.45) - QPointF(0.38 * w, 0.38 * w), QSizeF(0.76 * w, 0.76 * w));
      // drawArc takes sixteenths of a degree: six dashes of 20° start 60° apart, which leaves gaps
      // of 40°.
      for (int start = 0; start < 360; start += 60) p.drawArc(circle, start * 16, 20 * 16);
      p.setPen(QPen(QColor::fromRgba(0xFF10B981), 2, Qt::SolidLine, Qt::RoundCap));
      const QPointF c = P(0.78, 0.78);
      p.drawLine(c - QPointF(4, 0), c + QPointF(4, 0));
      p.drawLine(c - QPointF(0, 4), c + QPointF(0, 4));
      break;
    }
    case InkIcon::textMode: {
      // An arrow cursor at the top left and an "A" at the bottom right.
      p.setBrush(color);
      const QPointF o = box.topLeft() + QPointF(0, 1);
      const double s = 14.4 / 20.0 * w;
      p.drawPolygon(QPolygonF({o, o + QPointF(0, s), o + QPointF(s * 0.28, s * 0.72), o + QPointF(s * 0.62, s * 0.62)}));
      QFont font = kit::kitFont(11, 800);
      p.setFont(font);
      p.setPen(color);
      p.drawText(R(0.45, 0.4, 1.0, 1.0), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("A"));
      break;
    }
    case InkIcon::inkColor: {
      scene::paintCanvasIcon(p, scene::CanvasIcon::palette, box, QColor::fromRgba(0xFF607D8B));
      // The given colour appears only in this dot; the palette behind it keeps its own fixed
      // colour.
      const double d = 9.24;
      const QRectF dot(box.right() - d, box.bottom() - d, d, d);
      kit::paintBoxShadow(p, dot, d / 2, QColor(0, 0, 0, 50), QPointF(0, 1), 2);
      p.setPen(QPen(Qt::white, 1.5));
      p.setBrush(color);
      p.drawEllipse(dot);
      break;
    }
  }
  p.restore();
}

void paintWaveStroke(QPainter& p, const QRectF& box, double widthPx, const QColor& color, bool isHighlighter,
                     DrawingTool tool) {
  const double W = box.width(), H = box.height();
  // The flag outranks the tool: a pen or marker passed with isHighlighter set is drawn as a
  // highlighter.
  const bool highlighter = isHighlighter || tool == DrawingTool::highlighter;
  const bool marker = !highlighter && tool == DrawingTool::marker;
  double width = widthPx;
  QColor c = color;
  if (highlighter) {
    // The cap from the box height is applied last, so it beats the minimum. In a box 18 high, a
    // width of 22 gives 6.16 and is raised to 7, while 60 gives 16.8 and is cut to 15.3. A pen
    // takes neither branch and keeps its full width.
    width = std::min(0.85 * H, std::max(7.0, 0.28 * widthPx));
    c.setAlphaF(0.42f);
  } else if (marker) {
    width = std::min(0.65 * H, std::max(3.5, 0.5 * widthPx));
    c.setAlphaF(0.82f);
  }
  QPainterPath wave;
  const QPointF o = box.topLeft();
  wave.moveTo(o + QPointF(0.1 * W, 0.7 * H));
  wave.cubicTo(o + QPointF(0.35 * W, 0.1 * H), o + QPointF(0.65 * W, 0.9 * H), o + QPointF(0.9 * W, 0.3 * H));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c, width, Qt::SolidLine, highlighter ? Qt::SquareCap : Qt::RoundCap, highlighter ? Qt::BevelJoin : Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  p.restore();
}

InkIconWidget::InkIconWidget(InkIcon icon, QColor color, QWidget* parent) : QWidget(parent), icon_(icon), color_(color) {
  setFixedSize(inkIconSize(icon));
  setAttribute(Qt::WA_TranslucentBackground);
}

void InkIconWidget::setColor(QColor color) {
  if (color == color_) return;  // only a new colour repaints
  color_ = color;
  update();
}

void InkIconWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintInkIcon(p, icon_, QRectF(rect()), color_);
}

}  // namespace hz::ink

#pragma once

#include "ink/core/drawing_stroke.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

namespace hz::ink {

// The painted tool icons of the ink surfaces (their boxes: 22 × 22, the lasso and text mode
// 20 × 20).
enum class InkIcon { pen, marker, highlighter, eraser, lasso, textMode, inkColor };

QSize inkIconSize(InkIcon icon);
void paintInkIcon(QPainter& p, InkIcon icon, const QRectF& box, const QColor& color);

// A stroke preview: one S curve in the tool's width, colour and ends.
void paintWaveStroke(QPainter& p, const QRectF& box, double widthPx, const QColor& color, bool isHighlighter,
                     DrawingTool tool);

// An icon as a widget (other editors' drawing tabs use them too).
class InkIconWidget : public QWidget {
  Q_OBJECT
 public:
  InkIconWidget(InkIcon icon, QColor color, QWidget* parent = nullptr);
  void setColor(QColor color);
  QSize sizeHint() const override { return inkIconSize(icon_); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  InkIcon icon_;
  QColor color_;
};

}  // namespace hz::ink

#pragma once

#include "workflow/workflow_definition.h"

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

namespace hz::automation::canvas {

QColor categoryColor(WorkflowNodeCategory category);
// A glyph for the block type on cards and in the library.
QString nodeGlyph(const QString& type);
// The at most two short parameter texts a card shows.
QStringList keyParams(const WorkflowNode& node);

// Where a card was hit, in canvas units relative to the card's block.
enum class CardPart { none, body, close, configure, outputPort };
CardPart cardPartAt(const WorkflowNode& node, QPointF canvasPoint);
QRectF cardRect(const WorkflowNode& node);
QPointF outputPort(const WorkflowNode& node);
QPointF inputPort(const WorkflowNode& node);

struct CardLook {
  bool selected = false;
  bool running = false;
  bool completed = false;
  bool dark = false;
};
// Paints one card in canvas coordinates.
void paintCard(QPainter& p, const WorkflowNode& node, const CardLook& look);

struct LinkLook {
  std::optional<QString> runningNodeId;
  double phase = 0;  // 0 to 1, the run animation
  bool isRunning = false;
  bool dark = false;
  // The moving dots of a run (the canvas draws them itself from cached curves).
  bool withDots = true;
};
// Paints every link whose ends are both blocks (canvas coordinates). Only a run measures the
// curves for the moving dots.
void paintLinks(QPainter& p, const std::vector<WorkflowNode>& nodes, const std::vector<WorkflowConnection>& links,
                const LinkLook& look);

// The dot grid in screen space, drawn from one cached tile per zoom and theme.
class DotGrid {
 public:
  static double spacing(double scale) { return 28.0 * scale; }
  static double radius(double scale);
  void paint(QPainter& p, const QRectF& area, QPointF offset, double scale, bool dark, qreal dpr);
  int tilesMade() const { return made_; }

 private:
  QPixmap tile_;
  double scale_ = -1;
  bool dark_ = false;
  qreal dpr_ = 0;
  int made_ = 0;
};

}  // namespace hz::automation::canvas

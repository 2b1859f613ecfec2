#pragma once

#include "mindmap/model/mind_map_layout.h"
#include "mindmap/model/ravel_node.h"
#include "mindmap/model/ravel_overlays.h"

#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace hz::mindmap {

// Children side by side along x (the strip is horizontal): down, up, logicDown.
bool isVerticalLayout(MindMapLayout layout);
// Children towards smaller x or y: left, up.
bool isReversedLayout(MindMapLayout layout);

// Curves are never one cubic: 2^depth pieces, depth 3 … 7 by the larger coordinate
// distance of the end points (above 1000, 3000, 6000, 10000).
int subdivisionDepth(QPointF from, QPointF to);
void addSubdividedCubic(QPainterPath& path, QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth);

enum class ConnectorKind { bezier, straight, bracket };
// The logic layouts always use the bracket (comb); otherwise the node's connector style.
ConnectorKind connectorKind(const QString& connectorStyle, MindMapLayout layout);

// The branch connector of a strip (its rectangle given in the block's coordinates) to
// children whose centres along the cross axis are given in the same coordinates. Starts
// in the middle of the strip's near edge, ends on its far edge.
QPainterPath branchConnector(ConnectorKind kind, MindMapLayout layout, const QRectF& strip,
                             const std::vector<double>& centres);

// The tree-right elbow beside one child item: the trunk at the middle of the 40 px strip,
// down to the joining height `joinY` (the last child) or past the item's end, then across
// to 2.5 px beyond the strip.
QPainterPath treeElbow(const QRectF& strip, double joinY, bool isLast);

// The summary brace over a covered group's box (which holds the 30 px strip on the far
// side): horizontal braces from `topInset` to 4 px above the bottom, vertical ones from
// `leftInset` to `rightInset` before the right end.
QPainterPath summaryBrace(MindMapLayout layout, const QRectF& box, double topInset, double leftInset,
                          double rightInset);

// The boundary frame: the box grown by 8 px on every side, corner radius 16.
QPainterPath boundaryFrame(const QRectF& box);

// Where cut dashes go: each dash starts with `moveTo` and follows the line's corners with
// `lineTo`. One cutter feeds outlines kept as paths and lines drawn as separate segments.
class DashSink {
 public:
  virtual ~DashSink() = default;
  virtual void moveTo(QPointF point) = 0;
  virtual void lineTo(QPointF point) = 0;
};

// Collects the dashes as one path of short subpaths.
class PathDashSink final : public DashSink {
 public:
  explicit PathDashSink(QPainterPath& out) : out_(out) {}
  void moveTo(QPointF point) override { out_.moveTo(point); }
  void lineTo(QPointF point) override { out_.lineTo(point); }

 private:
  QPainterPath& out_;
};

// Collects the dashes as straight segments, a dash across a corner as one segment per leg.
class SegmentDashSink final : public DashSink {
 public:
  explicit SegmentDashSink(std::vector<QLineF>& out) : out_(out) {}
  void moveTo(QPointF point) override { at_ = point; }
  void lineTo(QPointF point) override {
    if (point != at_) out_.emplace_back(at_, point);
    at_ = point;
  }

 private:
  std::vector<QLineF>& out_;
  QPointF at_;
};

// Dashes cut by length along each contour of a path: `dash` on, `gap` off, starting at
// `from` and ending at `to` along the contour (negative: its end); the last dash is cut
// there. Independent of the pen width, unlike a pen's dash pattern.
QPainterPath dashPath(const QPainterPath& path, double dash, double gap, double from = 0, double to = -1);
// The same on a polyline; with a window, only the dashes that reach into it (a long line
// is cut for what is on screen, in the same phase), and an unbroken line (no gap) only
// where it runs inside the window.
// `upTo`, when given, holds the length of the line up to each of its points (measured once
// for a line cut again in every frame).
void cutDashes(DashSink& out, const QPolygonF& line, double dash, double gap, double from, double to,
               const QRectF& window = QRectF(), const std::vector<double>* upTo = nullptr);
void appendDashes(QPainterPath& out, const QPolygonF& line, double dash, double gap, double from, double to,
                  const QRectF& window = QRectF(), const std::vector<double>* upTo = nullptr);
// The length of a polyline up to each of its points.
std::vector<double> lengthsAlong(const QPolygonF& line);
double polylineLength(const QPolygonF& line);

// The pieces (lines and cubics) of a stroked path whose control points meet `window`, in
// order; consecutive pieces stay joined. A connector spanning a large map is drawn for
// what is on screen; the window must hold the pen's reach. With `maxPiece`, lines and
// curves reaching further are cut into halves, at places that do not depend on the window
// (a part of a frame draws there what the whole frame draws).
QPainterPath piecesIn(const QPainterPath& path, const QRectF& window, double maxPiece = 0);

// Where a line from a card's centre towards a point leaves the card's box grown by 4 px;
// the point itself when it lies inside.
QPointF edgePoint(QPointF centre, QSizeF cardSize, QPointF toward);

// A relationship line between two placed cards.
struct RelationGeometry {
  QPointF p, q;              // end points on the cards' grown outlines
  QPointF c1, c2;            // control points (card centre + offset)
  QPainterPath path;         // the whole line
  QPolygonF polyline;        // the same, flattened
  std::vector<double> upTo;  // the polyline's length up to each of its points
  // What is stroked: the stretch between the arrows (by length along the polyline), cut
  // into `dash` on, `gap` off (a solid line is one dash). Cut when painted, for the
  // part on screen: a long dashed line holds thousands of dashes.
  double strokeFrom = 0, strokeTo = 0;
  double dash = 0, gap = 0;
  QPainterPath arrows;       // filled arrow heads
  bool bezier = false;       // curve type exactly "bezier": the selected line shows handles
  QRectF bounds;             // everything drawn, handles included
};
RelationGeometry relationGeometry(const RavelConnection& line, const QRectF& startCard, const QRectF& endCard);
// The stroked stretch of a relationship line cut into its dashes: all of them, or those on
// reach into `window`.
QPainterPath relationStroke(const RelationGeometry& g, const QRectF& window = QRectF());
// The arrow head with its tip at `tip` for a line arriving at angle `angle` (radians).
QPainterPath arrowHead(QPointF tip, double angle);
// Distance from a point to the line as drawn (its own curve type).
double distanceToRelation(const RelationGeometry& g, QPointF point);

}  // namespace hz::mindmap

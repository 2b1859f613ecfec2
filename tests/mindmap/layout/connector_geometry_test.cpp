#include "mindmap/layout/connector_geometry.h"

#include <QImage>
#include <QLineF>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace hz::mindmap {
namespace {

int cubicPieces(const QPainterPath& path) {
  int n = 0;
  for (int i = 0; i < path.elementCount(); ++i) n += path.elementAt(i).type == QPainterPath::CurveToElement;
  return n;
}

TEST(ConnectorGeometry, CurvesAreSubdividedByTheirReach) {
  const QRectF strip(0, 0, 24, 20);
  EXPECT_EQ(cubicPieces(branchConnector(ConnectorKind::bezier, MindMapLayout::right, strip, {500})), 8);
  EXPECT_EQ(cubicPieces(branchConnector(ConnectorKind::bezier, MindMapLayout::right, strip, {12000})), 128);
  EXPECT_EQ(subdivisionDepth({0, 0}, {0, 1000}), 3);
  EXPECT_EQ(subdivisionDepth({0, 0}, {1001, 0}), 4);
  EXPECT_EQ(subdivisionDepth({0, 0}, {0, 6001}), 6);
  // The pieces still make one S curve from the near edge's middle to the child's centre,
  // with both control points on the strip's middle line.
  const QPainterPath s = branchConnector(ConnectorKind::bezier, MindMapLayout::right, strip, {70});
  EXPECT_EQ(s.elementAt(0), QPointF(0, 10));
  EXPECT_EQ(s.currentPosition(), QPointF(24, 70));
  EXPECT_NEAR(s.pointAtPercent(0.5).x(), 12, 1e-9);
  EXPECT_NEAR(s.pointAtPercent(0.5).y(), 40, 1e-6);
}

TEST(ConnectorGeometry, StraightConnectorIsOneLinePerChild) {
  const QPainterPath p = branchConnector(ConnectorKind::straight, MindMapLayout::down, QRectF(0, 0, 20, 24), {-30, 50});
  const QList<QPolygonF> lines = p.toSubpathPolygons();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QPolygonF({QPointF(10, 0), QPointF(-30, 24)}));
  EXPECT_EQ(lines[1], QPolygonF({QPointF(10, 0), QPointF(50, 24)}));
  // Reversed: from the far side of the strip (up: its bottom edge).
  const QList<QPolygonF> up =
      branchConnector(ConnectorKind::straight, MindMapLayout::up, QRectF(0, 0, 20, 24), {50}).toSubpathPolygons();
  EXPECT_EQ(up[0], QPolygonF({QPointF(10, 24), QPointF(50, 0)}));
}

TEST(ConnectorGeometry, BracketBendsAtMostFifteenAndSharesTheMiddleLine) {
  // S = (0, 10); middle line x = 12; children at -50, 10, 70.
  const QPainterPath p = branchConnector(ConnectorKind::bracket, MindMapLayout::right, QRectF(0, 0, 24, 20), {-50, 10, 70});
  // Each branch: move, quad (stored as a cubic: three elements), line, quad; then a tooth.
  ASSERT_EQ(p.elementCount(), 18);
  auto at = [&](int i) { return QPointF(p.elementAt(i)); };
  EXPECT_EQ(at(0), QPointF(0, 10));
  EXPECT_EQ(at(3), QPointF(12, -5));   // on the middle line, 15 towards the first child
  EXPECT_EQ(at(4), QPointF(12, -35));  // 15 short of its centre
  EXPECT_EQ(at(7), QPointF(24, -50));
  EXPECT_EQ(at(11), QPointF(12, 25));
  EXPECT_EQ(at(12), QPointF(12, 55));
  EXPECT_EQ(at(15), QPointF(24, 70));
  EXPECT_EQ(at(16), QPointF(12, 10));  // the middle child: a tooth from the middle line
  EXPECT_EQ(at(17), QPointF(24, 10));
  // A child closer than 30 px along the cross axis: the bends are half the distance.
  const QPainterPath near = branchConnector(ConnectorKind::bracket, MindMapLayout::right, QRectF(0, 0, 24, 20), {-10, 60});
  EXPECT_EQ(QPointF(near.elementAt(3)), QPointF(12, 0));
}

TEST(ConnectorGeometry, LogicLayoutsDrawAComb) {
  const QList<QPolygonF> comb =
      branchConnector(ConnectorKind::bracket, MindMapLayout::logicRight, QRectF(0, 0, 24, 20), {-40, 10, 60})
          .toSubpathPolygons();
  ASSERT_EQ(comb.size(), 5);
  EXPECT_EQ(comb[0], QPolygonF({QPointF(0, 10), QPointF(12, 10)}));    // stub
  EXPECT_EQ(comb[1], QPolygonF({QPointF(12, -40), QPointF(12, 60)}));  // bar
  EXPECT_EQ(comb[3], QPolygonF({QPointF(12, 10), QPointF(24, 10)}));   // the middle tooth too
  const QList<QPolygonF> one =
      branchConnector(ConnectorKind::bracket, MindMapLayout::logicDown, QRectF(0, 0, 20, 24), {40}).toSubpathPolygons();
  EXPECT_EQ(one[0], QPolygonF({QPointF(10, 0), QPointF(10, 12), QPointF(40, 12), QPointF(40, 24)}));
}

TEST(ConnectorGeometry, BraceSpansItsBoxAndClampsShortOnes) {
  // Horizontal, tree values: from 36 to 4 px above the bottom, tip at H / 2 + 16.
  const QPainterPath tree = summaryBrace(MindMapLayout::right, QRectF(0, 0, 150, 140), 36, 0, 0);
  EXPECT_EQ(tree.elementAt(0), QPointF(124, 36));
  EXPECT_EQ(QPointF(tree.elementAt(3)), QPointF(150, 86));
  EXPECT_EQ(tree.currentPosition(), QPointF(124, 136));
  // 30 px box with a 36 px top inset: from 20 to 30.
  const QPainterPath short_ = summaryBrace(MindMapLayout::right, QRectF(0, 0, 100, 30), 36, 0, 0);
  EXPECT_EQ(short_.elementAt(0), QPointF(74, 20));
  EXPECT_EQ(short_.currentPosition(), QPointF(74, 30));
  // Vertical (down): in the strip below, tip at the middle of the width.
  const QPainterPath down = summaryBrace(MindMapLayout::down, QRectF(0, 0, 200, 80), 4, 4, 4);
  EXPECT_EQ(down.elementAt(0), QPointF(4, 54));
  EXPECT_EQ(QPointF(down.elementAt(3)), QPointF(100, 80));
  // Reversed (left): mirrored, tip on the left edge.
  EXPECT_EQ(QPointF(summaryBrace(MindMapLayout::left, QRectF(0, 0, 100, 60), 4, 4, 4).elementAt(3)), QPointF(0, 30));
  EXPECT_TRUE(summaryBrace(MindMapLayout::right, QRectF(0, 0, 0, 40), 4, 4, 4).isEmpty());
}

TEST(ConnectorGeometry, DashesAreCutByLengthAlongTheContour) {
  QPolygonF line({QPointF(0, 0), QPointF(100, 0)});
  QPainterPath dashed;
  appendDashes(dashed, line, 6, 4.5, 0, -1);
  const QList<QPolygonF> dashes = dashed.toSubpathPolygons();
  ASSERT_EQ(dashes.size(), 10);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(dashes[i].first().x(), 10.5 * i, 1e-9);
    EXPECT_NEAR(polylineLength(dashes[i]), 6, 1e-9);
  }
  EXPECT_NEAR(polylineLength(dashes[9]), 100 - 94.5, 1e-9);  // the last dash is cut
  // A dash follows the line round a corner; the lengths do not depend on any pen.
  QPainterPath corner;
  appendDashes(corner, QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}), 15, 5, 0, -1);
  EXPECT_EQ(corner.toSubpathPolygons().front(), QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 5)}));
  // Only a stretch of the line.
  QPainterPath stretch;
  appendDashes(stretch, line, 2.5, 4.5, 10, 20);
  ASSERT_EQ(stretch.toSubpathPolygons().size(), 2);
  EXPECT_NEAR(stretch.toSubpathPolygons()[1].first().x(), 17, 1e-9);
}

TEST(ConnectorGeometry, DashesCutForAWindowAreTheFullCutsDashesThatMeetIt) {
  // A long zigzag: the window keeps the phase of the whole line and drops the dashes that
  // lie wholly off it (but for one that ends in the gap before a run enters it).
  const QPolygonF line({QPointF(0, 0), QPointF(3000, 0), QPointF(3000, 2000), QPointF(100, 2000), QPointF(100, 4000)});
  QPainterPath fullPath;
  appendDashes(fullPath, line, 6, 4.5, 10, -1);
  const QList<QPolygonF> full = fullPath.toSubpathPolygons();
  auto meets = [](const QPolygonF& dash, const QRectF& r) {
    for (int i = 1; i < dash.size(); ++i) {
      const QRectF box = QRectF(dash[i - 1], dash[i]).normalized();
      if (box.right() >= r.left() && box.left() <= r.right() && box.bottom() >= r.top() && box.top() <= r.bottom())
        return true;
    }
    return false;
  };
  enum class Share { none, some, all };
  const struct {
    QRectF window;
    Share share;
  } cases[] = {
      {QRectF(1000, -50, 400, 100), Share::some},    // the middle of the first run
      {QRectF(2950, -50, 100, 200), Share::some},    // round the first corner
      {QRectF(-500, 1900, 4000, 200), Share::some},  // the whole third run
      {QRectF(50, 3990, 100, 100), Share::some},     // the end
      {QRectF(1500, 500, 300, 300), Share::none},    // inside the loop, off the line
      {QRectF(-10, -10, 5000, 5000), Share::all},
  };
  for (const auto& c : cases) {
    const QRectF& w = c.window;
    SCOPED_TRACE(QString("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height()).toStdString());
    QPainterPath cutPath;
    appendDashes(cutPath, line, 6, 4.5, 10, -1, w);
    const QList<QPolygonF> cut = cutPath.toSubpathPolygons();
    int meeting = 0;
    for (const QPolygonF& d : full) meeting += meets(d, w) ? 1 : 0;
    // Every dash on screen is there, each exactly as in the full cut.
    EXPECT_GE(cut.size(), meeting);
    EXPECT_LE(cut.size(), meeting + 2);
    int cursor = 0;
    for (const QPolygonF& d : cut) {
      while (cursor < full.size() && full[cursor].first() != d.first()) ++cursor;
      ASSERT_LT(cursor, full.size()) << "a dash out of phase at " << d.first().x() << "," << d.first().y();
      EXPECT_EQ(full[cursor], d);
    }
    switch (c.share) {
      case Share::none: EXPECT_TRUE(cut.isEmpty()); break;
      case Share::some: EXPECT_LT(cut.size(), full.size() / 3); break;
      case Share::all: EXPECT_EQ(cut, full); break;
    }
  }
  // Unbroken: only the runs inside the window, each with its corners.
  const struct {
    QRectF window;
    QList<QPolygonF> runs;
  } solid[] = {
      {QRectF(50, 3990, 100, 100), {QPolygonF({QPointF(100, 3990), QPointF(100, 4000)})}},
      {QRectF(2900, -10, 200, 110), {QPolygonF({QPointF(2900, 0), QPointF(3000, 0), QPointF(3000, 100)})}},
      {QRectF(50, -10, 100, 4020),
       {QPolygonF({QPointF(50, 0), QPointF(150, 0)}),
        QPolygonF({QPointF(150, 2000), QPointF(100, 2000), QPointF(100, 4000)})}},
      {QRectF(1500, 500, 300, 300), {}},
  };
  for (const auto& c : solid) {
    QPainterPath cut;
    appendDashes(cut, line, 10000, 0, 0, -1, c.window);
    EXPECT_EQ(cut.toSubpathPolygons(), c.runs);
  }
}

TEST(ConnectorGeometry, PiecesInAWindowKeepOnlyWhatMeetsItJoinedWhereTheyTouch) {
  QPainterPath path;
  path.moveTo(0, 0);
  path.lineTo(100, 0);
  path.lineTo(100, 100);
  path.lineTo(200, 100);
  path.moveTo(500, 500);
  path.cubicTo(QPointF(600, 500), QPointF(600, 600), QPointF(700, 600));
  const struct {
    QRectF window;
    QList<QPolygonF> expected;  // subpaths of the result
    int curves;
  } cases[] = {
      {QRectF(40, -5, 20, 10), {QPolygonF({QPointF(0, 0), QPointF(100, 0)})}, 0},
      {QRectF(95, -5, 10, 10), {QPolygonF({QPointF(0, 0), QPointF(100, 0), QPointF(100, 100)})}, 0},
      // Met at the edge of the first line only.
      {QRectF(-5, -5, 50, 5), {QPolygonF({QPointF(0, 0), QPointF(100, 0)})}, 0},
      {QRectF(150, 95, 10, 10), {QPolygonF({QPointF(100, 100), QPointF(200, 100)})}, 0},
      {QRectF(590, 520, 5, 5), {}, 1},  // the curve's control box meets it
      {QRectF(300, 300, 50, 50), {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1,%2").arg(c.window.x()).arg(c.window.y()).toStdString());
    const QPainterPath cut = piecesIn(path, c.window);
    int curves = 0;
    for (int i = 0; i < cut.elementCount(); ++i) curves += cut.elementAt(i).isCurveTo() ? 1 : 0;
    EXPECT_EQ(curves, c.curves);
    if (c.curves == 0) {
      EXPECT_EQ(cut.toSubpathPolygons(), c.expected);
    } else {
      EXPECT_EQ(cut.elementAt(0), QPointF(500, 500));
      EXPECT_EQ(cut.currentPosition(), QPointF(700, 600));
    }
  }
  // Everything in the window: the same path.
  EXPECT_EQ(piecesIn(path, QRectF(-10, -10, 1000, 1000)), path);
}

TEST(ConnectorGeometry, SegmentSinkHoldsThePathsDashesLegByLeg) {
  // A zigzag with corners inside dashes, cut for a window: both sinks get the same dashes.
  const QPolygonF line({QPointF(0, 0), QPointF(103, 0), QPointF(103, 57), QPointF(20, 140), QPointF(400, 140)});
  for (const QRectF& window : {QRectF(), QRectF(90, -20, 60, 200)}) {
    QPainterPath path;
    appendDashes(path, line, 15, 4.5, 3, -1, window);
    std::vector<QLineF> segments;
    SegmentDashSink sink(segments);
    cutDashes(sink, line, 15, 4.5, 3, -1, window);
    std::vector<QLineF> legs;
    for (const QPolygonF& dash : path.toSubpathPolygons())
      for (qsizetype i = 1; i < dash.size(); ++i) legs.emplace_back(dash[i - 1], dash[i]);
    ASSERT_FALSE(legs.empty());
    EXPECT_EQ(segments, legs);
  }
}

TEST(ConnectorGeometry, LongPiecesAreHalvedAtTheSamePlacesWhateverTheWindow) {
  // A curve running 20,000 units down, then a long line: what a connector to a far child
  // looks like.
  QPainterPath path;
  path.moveTo(0, 0);
  path.cubicTo(QPointF(600, 0), QPointF(-600, 20000), QPointF(0, 20000));
  path.lineTo(8000, 20000);
  constexpr double kPiece = 64;
  struct Piece {
    QPointF p0, p1, p2, p3;  // a line repeats its end
    bool operator==(const Piece&) const = default;
  };
  auto piecesOf = [](const QPainterPath& cut) {
    std::vector<Piece> out;
    QPointF at;
    for (int i = 0; i < cut.elementCount(); ++i) {
      const QPainterPath::Element e = cut.elementAt(i);
      if (e.isMoveTo()) {
        at = e;
      } else if (e.isLineTo()) {
        out.push_back({at, e, e, e});
        at = e;
      } else if (e.isCurveTo()) {
        const QPointF end = cut.elementAt(i + 2);
        out.push_back({at, e, cut.elementAt(i + 1), end});
        at = end;
        i += 2;
      }
    }
    return out;
  };
  auto box = [](const Piece& p) { return QPolygonF({p.p0, p.p1, p.p2, p.p3}).boundingRect(); };
  const std::vector<Piece> all = piecesOf(piecesIn(path, QRectF(-1000, -1000, 10000, 22000), kPiece));
  const QRectF windows[] = {QRectF(-300, 9000, 600, 400), QRectF(-50, -30, 100, 60), QRectF(-200, 19900, 900, 200),
                            QRectF(5000, 19990, 40, 20)};
  for (const QRectF& w : windows) {
    SCOPED_TRACE(QString("%1,%2").arg(w.x()).arg(w.y()).toStdString());
    const std::vector<Piece> cut = piecesOf(piecesIn(path, w, kPiece));
    ASSERT_FALSE(cut.empty());
    EXPECT_LT(cut.size(), 40u) << "only the pieces near the window";
    for (const Piece& p : cut) {
      const QRectF b = box(p);
      EXPECT_TRUE(b.right() >= w.left() && b.left() <= w.right() && b.bottom() >= w.top() && b.top() <= w.bottom());
      EXPECT_LE(std::max(b.width(), b.height()), 3 * kPiece);
      EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << "a piece cut elsewhere for another window";
    }
    // Nothing of the path inside the window is missing: each point of it lies in a piece.
    const QPolygonF flat = path.toFillPolygon();
    for (qsizetype i = 0; i + 1 < flat.size(); ++i) {
      for (double t = 0; t <= 1; t += 0.01) {
        const QPointF at = flat[i] + (flat[i + 1] - flat[i]) * t;
        if (!w.contains(at)) continue;
        const bool held = std::any_of(cut.begin(), cut.end(), [&](const Piece& p) { return box(p).adjusted(-2, -2, 2, 2).contains(at); });
        ASSERT_TRUE(held) << "at " << at.x() << "," << at.y();
      }
    }
  }
  // Stroked, the pieces show what the whole path shows in the window.
  const QRectF w(-300, 9000, 600, 400);
  auto drawn = [&w](const QPainterPath& p) {
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-w.topLeft());
    painter.setPen(QPen(QColor(0x33, 0x66, 0x99), 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPath(p);
    return image;
  };
  const QImage whole = drawn(path), pieces = drawn(piecesIn(path, w.adjusted(-4, -4, 4, 4), kPiece));
  int inked = 0, off = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) {
      const QRgb a = whole.pixel(x, y), b = pieces.pixel(x, y);
      inked += a != qRgb(255, 255, 255);
      off += std::abs(qRed(a) - qRed(b)) > 16 || std::abs(qBlue(a) - qBlue(b)) > 16;
    }
  EXPECT_GT(inked, 600);
  EXPECT_EQ(off, 0);
}

TEST(ConnectorGeometry, EdgePointLeavesTheGrownCardOrStopsAtAnInnerPoint) {
  const QPointF c(50, 20);
  const QSizeF card(100, 40);
  EXPECT_EQ(edgePoint(c, card, c), c);
  EXPECT_EQ(edgePoint(c, card, QPointF(60, 25)), QPointF(60, 25));  // inside the grown box
  EXPECT_EQ(edgePoint(c, card, QPointF(50, -200)), QPointF(50, -4));  // straight up, no division by zero
  EXPECT_EQ(edgePoint(c, card, QPointF(1050, 20)), QPointF(104, 20));
}

RavelConnection lineOf(const QString& curve, const QString& style, const QString& arrows) {
  RavelConnection c;
  c.curveType = curve;
  c.lineStyle = style;
  c.arrowStyle = arrows;
  return c;
}

TEST(ConnectorGeometry, RelationLineStrokesBetweenItsArrows) {
  // A new line runs centre to centre; its arrow head lies under the end card.
  const QRectF a(0, 0, 100, 40), b(300, 0, 100, 40);
  const RelationGeometry g = relationGeometry(lineOf("straight", "solid", "end"), a, b);
  EXPECT_EQ(g.p, a.center());
  EXPECT_EQ(g.q, b.center());
  EXPECT_NEAR(polylineLength(relationStroke(g).toSubpathPolygons().front()), 300 - 10, 1e-9);
  EXPECT_EQ(g.arrows.elementAt(0), b.center());
  EXPECT_NEAR(g.arrows.elementAt(2).x, 350 - 9.36, 1e-9);  // the notch
  // Both arrows on a 15 px line: nothing stroked, two heads.
  const RelationGeometry tiny =
      relationGeometry(lineOf("straight", "dashed", "both"), QRectF(0, 0, 10, 10), QRectF(15, 0, 10, 10));
  EXPECT_TRUE(relationStroke(tiny).isEmpty());
  EXPECT_EQ(tiny.arrows.toSubpathPolygons().size(), 2);
  // Orthogonal: across, down, across.
  const RelationGeometry ortho = relationGeometry(lineOf("orthogonal", "dotted", "none"), a, QRectF(300, 200, 100, 40));
  EXPECT_EQ(ortho.polyline, QPolygonF({QPointF(50, 20), QPointF(200, 20), QPointF(200, 220), QPointF(350, 220)}));
  EXPECT_FALSE(ortho.bezier);
  EXPECT_TRUE(relationGeometry(lineOf("bezier", "dashed", "end"), a, b).bezier);
  EXPECT_FALSE(relationGeometry(lineOf("wavy", "dashed", "end"), a, b).bezier);
}

TEST(ConnectorGeometry, RelationHitTestFollowsTheLinesOwnCurve) {
  const QRectF a(0, 0, 100, 40), b(1000, 600, 100, 40);
  // Through the same centres an orthogonal line runs across first, a Bezier one diagonally.
  const RelationGeometry ortho = relationGeometry(lineOf("orthogonal", "solid", "end"), a, b);
  const RelationGeometry curve = relationGeometry(lineOf("bezier", "solid", "end"), a, b);
  EXPECT_LT(distanceToRelation(ortho, {300, 25}), 40);
  EXPECT_GT(distanceToRelation(ortho, {300, 170}), 40);
  EXPECT_LT(distanceToRelation(curve, {300, 170}), 40);
  EXPECT_GT(distanceToRelation(curve, {300, 25}), 40);
  // Between two far samples of a long line, still on the line.
  const RelationGeometry longLine = relationGeometry(lineOf("straight", "solid", "none"), a, QRectF(5000, 0, 100, 40));
  EXPECT_LT(distanceToRelation(longLine, {2600, 20}), 1);
}

}  // namespace
}  // namespace hz::mindmap

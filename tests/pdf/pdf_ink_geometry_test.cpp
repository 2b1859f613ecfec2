// The ink geometry: widths from pressure, the sampled outline, the centre line, bounds, the
// cache kept with each stroke, and what the page painter paints of the visible pages.
#include "ink/core/pressure_ink.h"
#include "pdf/core/pdf_ink_geometry.h"
#include "pdf/core/pdf_ink_tools.h"
#include "pdf/core/pdf_page_locator.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

PdfDrawingStroke strokeOf(std::vector<PdfDrawingPoint> points, double width = 3, bool highlighter = false) {
  PdfDrawingStroke s;
  s.points = std::move(points);
  s.strokeWidth = width;
  s.isHighlighter = highlighter;
  return s;
}

TEST(PdfInkGeometry, WidthsAndSampleCountsFollowTheirRules) {
  EXPECT_DOUBLE_EQ(ink::pressureWidth(3, 1.0), 3.9);
  EXPECT_DOUBLE_EQ(ink::pressureWidth(3, 0.0), 3 * 0.58);
  EXPECT_DOUBLE_EQ(ink::singleDotRadius(3, 1.0), 1.95);
  EXPECT_EQ(ink::segmentSampleCount(10), 29);
  EXPECT_EQ(ink::segmentSampleCount(16.8), 48);
  EXPECT_EQ(ink::segmentSampleCount(400), 48);
  EXPECT_EQ(ink::segmentSampleCount(0.0), 1);
  EXPECT_DOUBLE_EQ(eraserCrossHalf(8), 4.5);
  EXPECT_DOUBLE_EQ(eraserCrossHalf(20), 9);
}

TEST(PdfInkGeometry, ATwoPointStrokeIsAStraightBandWithRoundEnds) {
  const auto [c1, c2] = ink::segmentControls({QPointF(0, 0), QPointF(10, 0)}, 0);
  EXPECT_NEAR(c1.y(), 0, 1e-12);
  EXPECT_NEAR(c2.y(), 0, 1e-12);
  EXPECT_NEAR(c1.x(), 10.0 / 3, 1e-9);
  const PdfDrawingStroke s = strokeOf({{0, 0, 1, 0}, {10, 0, 1, 0}});
  const QRectF box = PdfInkGeometry::outlineFor(s).boundingRect();
  // Half width 1.95 on both sides and a half circle of that radius at each end.
  EXPECT_NEAR(box.top(), -1.95, 1e-6);
  EXPECT_NEAR(box.bottom(), 1.95, 1e-6);
  EXPECT_NEAR(box.left(), -1.95, 0.01);
  EXPECT_NEAR(box.right(), 11.95, 0.01);
  EXPECT_TRUE(PdfInkGeometry::outlineFor(s).contains(QPointF(5, 1.8)));
  EXPECT_FALSE(PdfInkGeometry::outlineFor(s).contains(QPointF(5, 2.1)));
}

TEST(PdfInkGeometry, PointsWithinAThousandthCollapseIntoTheLaterOne) {
  const std::vector<ink::InkSample> kept =
      ink::dedupeSamples({{QPointF(1, 1), 0.2}, {QPointF(1.0005, 1), 0.9}, {QPointF(1, 1.0004), 0.4}});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_DOUBLE_EQ(kept[0].pressure, 0.4);
  // The outline is then a circle of the last pressure's width; a highlighter a round dot.
  const PdfDrawingStroke s = strokeOf({{1, 1, 0.2, 0}, {1.0005, 1, 0.9, 0}, {1, 1.0004, 0.4, 0}});
  EXPECT_NEAR(PdfInkGeometry::outlineFor(s).boundingRect().width(), ink::pressureWidth(3, 0.4), 1e-9);
  EXPECT_EQ(PdfInkGeometry::centerlineFor(s).boundingRect().size(), QSizeF(0, 0));
  PdfDrawingStroke marker = s;
  marker.isHighlighter = true;
  marker.strokeWidth = 10;
  marker.color = 0xFF0000FF;
  QImage image(20, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.translate(9, 9);
    PdfInkGeometry::paintStroke(p, marker);
  }
  EXPECT_EQ(qAlpha(image.pixel(10, 10)), 97);   // inside the dot of diameter 10
  EXPECT_EQ(qAlpha(image.pixel(10, 17)), 0);    // beyond its radius of 5
}

TEST(PdfInkGeometry, PathsAreBuiltOncePerPointCountAndBoundsCoverTheWidth) {
  PdfDrawingStroke s = strokeOf({{10, 10, 1, 0}, {20, 30, 0.5, 0}}, 2);
  const QPainterPath* first = &PdfInkGeometry::outlineFor(s);
  const QPainterPath before = *first;
  EXPECT_EQ(&PdfInkGeometry::outlineFor(s), first);
  EXPECT_EQ(PdfInkGeometry::boundsFor(s), QRectF(QPointF(8, 8), QPointF(22, 32)));
  // A new point makes all three again; a point changed in place is not noticed.
  s.points.push_back({40, 30, 1, 0});
  EXPECT_NE(PdfInkGeometry::outlineFor(s), before);
  EXPECT_EQ(PdfInkGeometry::boundsFor(s), QRectF(QPointF(8, 8), QPointF(42, 32)));
  s.points.back().x = 100;
  EXPECT_EQ(PdfInkGeometry::boundsFor(s), QRectF(QPointF(8, 8), QPointF(42, 32)));
  EXPECT_EQ(PdfInkGeometry::boundsFor(strokeOf({})), QRectF());
}

// A long stroke's outline: both sides are quadratic pieces joined end to start, so the only
// pieces that are not quadratics are the four quarter arcs of the caps, and the band covers
// every point it was drawn through.
TEST(PdfInkGeometry, ALongOutlineIsQuadraticPiecesAroundTheDrawnPoints) {
  const auto wavy = [](int n, double step, double wave) {
    std::vector<PdfDrawingPoint> points;
    for (int i = 0; i < n; ++i)
      points.push_back({20 + i * step, 300 + wave * std::sin(i / 9.0), 0.4 + 0.5 * std::abs(std::sin(i / 23.0)), 0});
    return points;
  };
  std::vector<PdfDrawingPoint> repeated = wavy(40, 2, 5);
  for (size_t i = 0; i < repeated.size(); i += 4) repeated.insert(repeated.begin() + qsizetype(i), repeated[i]);
  const struct {
    const char* what;
    std::vector<PdfDrawingPoint> points;
  } cases[] = {
      {"3,000 points of a wave", wavy(3000, 0.9, 12)},
      {"a zigzag of long steps", {{0, 0, 1, 0}, {30, 40, 0.2, 0}, {60, 0, 1, 0}, {90, 40, 0.6, 0}, {120, 0, 0.3, 0}, {150, 40, 1, 0}}},
      {"points drawn twice", repeated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PdfDrawingStroke s = strokeOf(c.points, 2.5);
    const QPainterPath& outline = PdfInkGeometry::outlineFor(s);
    int arcs = 0;
    for (int i = 1; i < outline.elementCount(); ++i) {
      const QPainterPath::Element e = outline.elementAt(i);
      if (e.type == QPainterPath::MoveToElement) ADD_FAILURE() << "a second subpath at " << i;
      if (e.type != QPainterPath::CurveToElement) continue;
      ASSERT_LT(i + 2, outline.elementCount());
      const QPointF from = outline.elementAt(i - 1), c1 = e, c2 = outline.elementAt(i + 1), to = outline.elementAt(i + 2);
      // A quadratic through control q is stored as from + 2(q - from)/3 and to + 2(q - to)/3.
      const QPointF q1 = (3 * c1 - from) / 2, q2 = (3 * c2 - to) / 2;
      if (std::abs(q1.x() - q2.x()) + std::abs(q1.y() - q2.y()) > 1e-6 * (1 + std::abs(q1.x()) + std::abs(q1.y()))) ++arcs;
    }
    EXPECT_EQ(arcs, 4);
    // Every seventh point: asking a 75,000-element path for each of 3,000 points takes seconds.
    for (size_t i = 0; i < c.points.size(); i += c.points.size() > 100 ? 7 : 1)
      EXPECT_TRUE(outline.contains(c.points[i].pos())) << c.points[i].x << "," << c.points[i].y;
    EXPECT_FALSE(outline.contains(QPointF(c.points.front().x, c.points.front().y + 30)));
  }
}

bool sameElements(const QPainterPath& a, const QPainterPath& b) {
  if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule()) return false;
  for (int i = 0; i < a.elementCount(); ++i) {
    const QPainterPath::Element x = a.elementAt(i), y = b.elementAt(i);
    if (x.type != y.type || x.x != y.x || x.y != y.y) return false;
  }
  return true;
}

// An outline built on from the last one is the outline built afresh, element for element,
// whatever changed since: points added or taken back at the end, a point collapsing into the
// last, an early point moved, another width.
TEST(PdfInkGeometry, AnOutlineBuiltOnIsTheOutlineBuiltAfresh) {
  using Samples = std::vector<ink::InkSample>;
  const auto wave = [](int i) { return ink::InkSample{QPointF(20 + i * 0.9, 300 + 12 * std::sin(i / 9.0)), 0.4 + 0.5 * std::abs(std::sin(i / 23.0))}; };
  const struct {
    const char* what;
    std::function<void(Samples&, double&, int)> step;  // the change before outline `k`
  } cases[] = {
      {"drawn point by point", [&](Samples& s, double&, int k) { s.push_back(wave(k)); }},
      {"the last point taken back and drawn again",
       [&](Samples& s, double&, int k) { k % 2 ? s.pop_back() : s.push_back(wave(k / 2 + 40)); }},
      {"a point within a thousandth of the last collapses into it",
       [&](Samples& s, double&, int k) { s.push_back(k % 3 ? wave(k) : ink::InkSample{s.back().pos + QPointF(0.0004, 0), 0.9}); }},
      {"an early point moved", [&](Samples& s, double&, int k) {
         s.push_back(wave(k));
         if (k % 7 == 0) s[size_t(k) % 30].pos += QPointF(0, 0.5);
       }},
      {"another width", [&](Samples& s, double& width, int k) {
         s.push_back(wave(k));
         if (k % 11 == 0) width += 0.5;
       }},
      {"the second, third or fourth point from the end moved", [&](Samples& s, double&, int k) {
         if (k % 4 == 0) s.push_back(wave(k));
         else s[s.size() - size_t(k % 4 + 1)].pos += QPointF(0.2, 0.3);
       }},
      {"a short stroke, then another of long steps in its place", [&](Samples& s, double&, int k) {
         if (k == 40) s.resize(12);
         else if (k == 41) s = {{QPointF(0, 0), 1}, {QPointF(40, 30), 0.5}, {QPointF(80, 0), 1}, {QPointF(120, 30), 0.5}};
         else s.push_back({QPointF(40.0 * (k - 38), 30.0 * (k % 2)), 0.7});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Samples samples;
    for (int i = 0; i < 40; ++i) samples.push_back(wave(i));
    double width = 2.5;
    ink::OutlineReuse reuse;
    for (int k = 40; k < 200; ++k) {
      c.step(samples, width, k);
      const QPainterPath built = ink::pressureOutline(samples, width, reuse);
      ASSERT_TRUE(sameElements(built, ink::pressureOutline(samples, width))) << "outline " << k << " of " << samples.size();
    }
  }
  // Through a stroke drawn in the reader: its outline after each point is that of a copy read whole.
  PdfDrawingStroke drawn = strokeOf({}, 2.5);
  for (int i = 0; i < 300; ++i) {
    drawn.points.push_back({wave(i).pos.x(), wave(i).pos.y(), wave(i).pressure, 0});
    PdfDrawingStroke read = drawn;
    read.cache = {};
    ASSERT_TRUE(sameElements(PdfInkGeometry::outlineFor(drawn), PdfInkGeometry::outlineFor(read))) << i;
  }
}

// Paints into an image: only pages in view, only strokes whose bounds meet the view with
// some area, masks over the ink of their page.
TEST(PdfInkGeometry, PagePainterPaintsVisibleInkAndMasksOverIt) {
  PdfPageLocator locator;
  locator.setPageSizes({QSizeF(100, 100), QSizeF(100, 100), QSizeF(100, 100), QSizeF(100, 100)});
  locator.setLayoutWidth(200);  // 2 pixels per point
  locator.setViewport(QSizeF(200, 300));
  auto stroke = [](int page, double x, double y) {
    auto s = std::make_shared<PdfDrawingStroke>();
    s->pageNumber = page;
    s->points = {{x, y, 1, 0}, {x + 10, y, 1, 0}};
    return StrokePtr(s);
  };
  const std::vector<StrokePtr> strokes{stroke(1, 10, 10), stroke(1, 10, 60), stroke(3, 10, 10), stroke(4, 10, 10)};
  PdfMaskRect mask;
  mask.pageNumber = 1;
  mask.x = 0;
  mask.y = 50;
  mask.width = 50;
  mask.height = 20;
  mask.color = 0xFF00FF00;
  QImage image(200, 300, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    paintPageInk(p, locator, strokes, {mask}, image.size());
  }
  EXPECT_EQ(QColor(image.pixel(30, 20)), QColor(Qt::black));  // page 1 stroke at (15, 10) pt
  EXPECT_EQ(QColor(image.pixel(30, 120)), QColor(0, 255, 0));  // the hidden mask covers the second one
  // Page 3 starts at 408 pixels, within the extent of 120 below the view but its stroke
  // outside the view: tested by its bounds, never built. Page 4 (612) is not visited at all.
  EXPECT_TRUE(strokes[0]->cache.outlineCount.has_value());
  EXPECT_TRUE(strokes[2]->cache.boundsCount.has_value());
  EXPECT_FALSE(strokes[2]->cache.outlineCount.has_value());
  EXPECT_FALSE(strokes[3]->cache.boundsCount.has_value());

  // A stroke whose bounds only touch the view's edge is skipped.
  locator.setScroll(QPointF(0, 2 * (10 + 3)));  // the view's top is at y = 13 pt of page 1, the bounds' bottom
  const std::vector<StrokePtr> touching{stroke(1, 10, 10)};
  QImage second(200, 300, QImage::Format_ARGB32);
  second.fill(Qt::transparent);
  {
    QPainter p(&second);
    paintPageInk(p, locator, touching, {}, second.size());
  }
  EXPECT_FALSE(touching[0]->cache.outlineCount.has_value());
}

TEST(PdfInkGeometry, HighlighterKeepsItsColourWithAlphaSetNotMultiplied) {
  EXPECT_EQ(PdfInkGeometry::highlighterColor(0x40FFEB3B).alpha(), 97);
  EXPECT_EQ(PdfInkGeometry::highlighterColor(0xFFFFEB3B).rgb(), QColor(0xFF, 0xEB, 0x3B).rgb());
}

StrokePtr line(QString id, int page, std::vector<QPointF> pts, double width = 2) {
  auto s = std::make_shared<PdfDrawingStroke>();
  s->id = std::move(id);
  s->pageNumber = page;
  for (QPointF p : pts) s->points.push_back({p.x(), p.y(), 1, 0});
  s->strokeWidth = width;
  return s;
}

TEST(PdfInkTools, TheEraserRemovesOrCutsOnlyWhatItReaches) {
  const std::vector<QPointF> row{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
  const std::vector<StrokePtr> strokes{line("a", 1, row), line("b", 2, row), line("dot", 1, {{100, 100}}, 4)};
  struct Case {
    const char* name;
    int page;
    QPointF at;
    double r;
    bool cut;
    std::vector<QString> ids;  // empty: nothing hit
  };
  const std::vector<Case> cases{
      {"segment between samples, whole", 1, {15, 4}, 3, false, {"b", "dot"}},
      {"just out of reach", 1, {15, 4.01}, 3, false, {}},
      {"other page only", 3, {15, 0}, 3, false, {}},
      {"dot within half width plus radius", 1, {100, 104.5}, 3, false, {"a", "b"}},
      {"cut through the middle", 1, {20, 1}, 3, true, {"a_0", "a_1", "b", "dot"}},
      {"cut only the end", 1, {40, 0}, 3, true, {"a_0", "b", "dot"}},
      {"cut between samples misses", 1, {15, 0}, 3, true, {}},
  };
  for (const Case& c : cases) {
    const auto out = eraseStrokesAt(strokes, c.page, c.at, c.r, c.cut);
    if (c.ids.empty()) {
      EXPECT_FALSE(out.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(out.has_value()) << c.name;
    std::vector<QString> ids;
    for (const StrokePtr& s : *out) ids.push_back(s->id);
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  // The pieces keep the stroke's look; untouched strokes are the same records.
  const auto cut = *eraseStrokesAt(strokes, 1, {20, 1}, 3, true);
  EXPECT_EQ(cut[0]->points.size(), 2u);
  EXPECT_EQ(cut[1]->points.size(), 2u);
  EXPECT_EQ(cut[1]->points[0].x, 30);
  EXPECT_EQ(cut[0]->strokeWidth, 2);
  EXPECT_EQ(cut[2], strokes[1]);
  EXPECT_DOUBLE_EQ(distToSegment({5, 5}, {0, 0}, {0, 0}), std::hypot(5, 5));
  EXPECT_DOUBLE_EQ(distToSegment({-3, 4}, {0, 0}, {10, 0}), 5);
}

}  // namespace
}  // namespace hz::pdf

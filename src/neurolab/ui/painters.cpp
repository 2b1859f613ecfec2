/*
 * Draws the body map, the pathway flow, the eyes and the visual fields with a QPainter, from input
 * structs and a canvas size alone. Geometry is kept in functions of its own, such as
 * bodyMapGeometry, flowNodePositions and gazeIrisCentre, which the paint functions call. For a
 * pathway, flowEdges gives the connections, flowLost searches them for stations cut off by a
 * lesion, and lines, impulse and nodes are coloured from the results. A visual pathway with eight
 * segments uses fixed tables; other pathways are drawn as a simple chain. The public paint
 * functions that change painter state save and restore it.
 */
#include "neurolab/ui/painters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace hz::neurolab::ui {

namespace {

QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

QPainterPath rounded(const QRectF& r, double radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

// Fills one region according to how many deficits it has: none gives the base colour, one gives a
// plain tint, and several give diagonal stripes that show all of them. With clipOval the shape is
// the part of rect inside the oval, which is how two half boxes make a round head; otherwise it is
// a rounded box.
void drawBodyPart(QPainter& p, const QRectF& rect, const std::vector<QColor>& colors, const QColor& base,
                  const std::optional<QRectF>& clipOval) {
  QPainterPath shape;
  if (clipOval) {
    QPainterPath oval;
    oval.addEllipse(*clipOval);
    QPainterPath box;
    box.addRect(rect);
    shape = box.intersected(oval);
  } else {
    shape = rounded(rect, 6);
  }
  if (colors.size() <= 1) {
    p.fillPath(shape, colors.empty() ? base : alpha(colors.front(), 0.85));
    return;
  }
  p.save();
  // The stripes run past the region on purpose, so the clip has to be set before them.
  p.setClipPath(shape);
  p.fillRect(rect, base);
  const double h = rect.height();
  // Each stripe moves h to the right over a height of h, so stripes must cover the width plus the
  // height. For a region of 60 by 120 that is 180 / 6 = 30 steps, and the four extra on both ends
  // keep the corners filled.
  const int n = static_cast<int>(std::ceil((rect.width() + h) / 6.0));
  const int k = static_cast<int>(colors.size());
  for (int i = -(n + 4); i <= n + 4; ++i) {
    // abs keeps the colour index valid for negative i. With three colours the sequence around i =
    // 0 reads 2, 1, 0, 1, 2. Stripes lie 6 apart horizontally but are 6 thick across their slant,
    // so they overlap and leave no gaps.
    p.setPen(QPen(alpha(colors[static_cast<size_t>(std::abs(i) % k)], 0.9), 6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(rect.left() - h + 6 * i, rect.top()), QPointF(rect.left() + 6 * i, rect.bottom()));
  }
  p.restore();
}

// Measures and draws with the same line breaking, so a box sized from a first call fits the text
// of a second one with the same font, width and line limit. Breaks fall between characters, not
// words. `measured` may be null.
void drawLabelText(QPainter& p, const QString& text, const QFont& font, double maxWidth, int maxLines, QPointF at, const QColor& color,
                   QSizeF* measured) {
  // Lays out up to `maxLines` lines, the last one ended by an ellipsis when text is left over.
  QFontMetricsF fm(font);
  QStringList lines;
  QString rest = text;
  while (!rest.isEmpty() && lines.size() < maxLines) {
    int fit = 0;
    while (fit < rest.size() && fm.horizontalAdvance(rest.left(fit + 1)) <= maxWidth) ++fit;
    // A width too small for even one character still takes one, otherwise the loop would never
    // shorten the rest.
    if (fit == 0) fit = 1;
    // Only the last permitted line is elided, and it gets the whole remainder so that the ellipsis
    // stands for everything dropped.
    if (lines.size() == maxLines - 1 && fit < rest.size()) {
      lines << fm.elidedText(rest, Qt::ElideRight, maxWidth);
      rest.clear();
      break;
    }
    lines << rest.left(fit);
    rest = rest.mid(fit);
  }
  double w = 0;
  for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
  const double lineH = fm.height();
  if (measured) *measured = QSizeF(w, lineH * lines.size());
  // A far negative x asks for measurement only; drawFlowLabel passes -1e9 for this. It returns
  // before the painter's font and pen are touched.
  if (at.x() < -1e8) return;
  p.setFont(font);
  p.setPen(color);
  // drawText places the baseline, so the ascent is added to make `at` the top left corner of the
  // text.
  for (int i = 0; i < lines.size(); ++i) p.drawText(QPointF(at.x(), at.y() + fm.ascent() + i * lineH), lines[i]);
}

}  // namespace

// The fixed order of the checks decides the order of the stripes, so the same set of deficits
// looks alike in every region. An empty result means no deficit.
std::vector<QColor> regionColors(const BodyMapInput& in, BodyRegion region) {
  std::vector<QColor> out;
  if (in.motorRegions.count(region)) out.push_back(body_colors::kMotor);
  if (in.crudeTouchRegions.count(region)) out.push_back(body_colors::kCrudeTouch);
  if (in.fineTouchRegions.count(region)) out.push_back(body_colors::kFineTouch);
  if (in.painTemperatureRegions.count(region)) out.push_back(body_colors::kPainTemperature);
  if (in.deepSensationRegions.count(region)) out.push_back(body_colors::kDeep);
  return out;
}

// Proportions hang mostly on the height, and limb widths on the width. Slots come in left and
// right pairs: 0 and 1 face, 2 and 3 upper limbs, 4 and 5 trunk, 6 and 7 lower limbs. paintBodyMap
// indexes them by BodyRegion value, so slots and enum must agree. At a height of 400 the head is
// 52 across, from y 8 to 60; the trunk starts at 69.6 and the legs end at 368.6.
BodyMapGeometry bodyMapGeometry(QSizeF size) {
  const double W = size.width(), H = size.height(), cx = W / 2;
  const double d = 0.13 * H;
  BodyMapGeometry g;
  g.head = QRectF(cx - d / 2, 0.085 * H - d / 2, d, d);
  g.regions[0] = QRectF(g.head.left(), g.head.top(), d / 2, d);
  g.regions[1] = QRectF(cx, g.head.top(), d / 2, d);
  const double trunkTop = g.head.bottom() + 0.024 * H, trunkH = 0.3 * H, half = 0.775 * d;
  g.regions[4] = QRectF(cx - half, trunkTop, half, trunkH);
  g.regions[5] = QRectF(cx, trunkTop, half, trunkH);
  const double armW = 0.046 * W, armTop = trunkTop + 4, armH = 1.05 * trunkH;
  g.regions[2] = QRectF(cx - half - 5 - armW, armTop, armW, armH);
  g.regions[3] = QRectF(cx + half + 5, armTop, armW, armH);
  const double legW = 0.075 * W, legTop = trunkTop + trunkH + 3, legH = 0.44 * H;
  g.regions[6] = QRectF(cx - 2.5 - legW, legTop, legW, legH);
  g.regions[7] = QRectF(cx + 2.5, legTop, legW, legH);
  return g;
}

// Parts are filled first and outlined afterwards, so the stripes cannot cover the outlines. Head
// and trunk each consist of two regions but get a single outline around both halves.
void paintBodyMap(QPainter& p, QSizeF size, const BodyMapInput& in) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = in.isDark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0);
  const QPen outline(in.isDark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1), 1.4);
  const BodyMapGeometry g = bodyMapGeometry(size);
  auto part = [&](BodyRegion r, std::optional<QRectF> oval = std::nullopt) {
    drawBodyPart(p, g.regions[static_cast<int>(r)], regionColors(in, r), base, oval);
  };
  part(BodyRegion::faceLeft, g.head);
  part(BodyRegion::faceRight, g.head);
  p.setPen(outline);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(g.head);
  const double d = g.head.width();
  // The neck overlaps its neighbours by one pixel at each end, so no seam shows. At a height of
  // 400 it runs from 59 to 70.6, between a head ending at 60 and a trunk starting at 69.6. The
  // trunk is painted later and covers the lower overlap.
  const double neckW = 0.45 * d, neckH = 0.024 * size.height() + 2;
  p.fillPath(rounded(QRectF(size.width() / 2 - neckW / 2, g.head.bottom() - 1, neckW, neckH), 2), base);
  part(BodyRegion::trunkLeft);
  part(BodyRegion::trunkRight);
  p.setPen(outline);
  p.drawPath(rounded(g.regions[4].united(g.regions[5]), 8));
  for (BodyRegion r : {BodyRegion::upperLimbLeft, BodyRegion::upperLimbRight}) {
    part(r);
    p.setPen(outline);
    p.drawPath(rounded(g.regions[static_cast<int>(r)], 6));
  }
  for (BodyRegion r : {BodyRegion::lowerLimbLeft, BodyRegion::lowerLimbRight}) {
    part(r);
    p.setPen(outline);
    p.drawPath(rounded(g.regions[static_cast<int>(r)], 7));
  }
  // The figure's halves are the patient's own sides: say so beside them.
  QFont font = p.font();
  font.setPixelSize(12);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(in.isDark ? QColor(0xCB, 0xD5, 0xE1) : QColor(0x47, 0x55, 0x69));
  for (const BodyMapSideMark& m : bodyMapSideMarks(size)) p.drawText(m.box, Qt::AlignCenter, m.text);
  p.restore();
}

std::vector<BodyMapSideMark> bodyMapSideMarks(QSizeF size) {
  const BodyMapGeometry g = bodyMapGeometry(size);
  const QRectF left = g.regions[static_cast<int>(BodyRegion::upperLimbLeft)];
  const QRectF right = g.regions[static_cast<int>(BodyRegion::upperLimbRight)];
  const double w = 44, h = 18, y = g.head.center().y() - h / 2;
  // The marks stand 6 pixels outside the arms at head height and are held at the canvas edge when
  // there is no room. With a canvas of 200 by 400 the left arm starts at 45.5, so the left mark
  // would begin at -4.5 and is moved to 0.
  return {{QRectF(std::max(0.0, left.left() - w - 6), y, w, h), QStringLiteral("左 (L)")},
          {QRectF(std::min(size.width() - w, right.right() + 6), y, w, h), QStringLiteral("右 (R)")}};
}

// Gives, for each segment, whether the fibres have crossed by then. A "crossing" segment flips the
// state and already carries the new value; a segment flagged as crossed can only switch it on.
// Left, crossing, right without flags gives false, true, true, and a second crossing would flip it
// back.
std::vector<bool> flowCrossedStates(const NeuroPathway& pathway) {
  std::vector<bool> out;
  bool crossed = false;
  for (const PathwaySegment& s : pathway.segments) {
    if (s.side == QLatin1String("crossing"))
      crossed = !crossed;
    else if (s.crossed)
      crossed = true;
    out.push_back(crossed);
  }
  return out;
}

namespace {

// The test for exactly eight segments guards the tables below, which are indexed by station. A
// visual pathway of another length falls back to the chain drawing.
bool isVisualChain(const NeuroPathway& pathway) {
  return pathway.type == PathwayType::visualPathway && pathway.segments.size() == 8;
}

// The visual pathway as both eyes' fibres run, the patient's left on the viewer's left: the
// left eye's nasal fibres cross at the chiasm into the right tract, its temporal fibres pass
// the lateral chiasm into the left tract; the right eye's fibres and the left tract's stations
// are drawn faint beside the eight stations that can be cut.
constexpr double kVisualAt[8][2] = {{0.22, 0.92}, {0.50, 0.76}, {0.34, 0.73}, {0.70, 0.60},
                                    {0.74, 0.46}, {0.90, 0.33}, {0.60, 0.24}, {0.76, 0.09}};
// Which side of its node each station's label stands on.
constexpr bool kVisualLabelLeft[8] = {true, false, true, false, false, false, true, false};
struct Ghost {
  const char* label;
  double x, y;
};
constexpr Ghost kVisualGhosts[] = {{"右侧视神经", 0.78, 0.92}, {"左侧视束", 0.30, 0.60}, {"左侧外侧膝状体", 0.26, 0.46},
                                   {"左侧枕叶视皮层", 0.24, 0.09}};
constexpr int kGhost = 100;  // ghost i is node kGhost + i
// From, to, and whether the fibres on it have crossed.
constexpr int kVisualEdges[][3] = {{0, 1, 1}, {0, 2, 0}, {1, 3, 1}, {3, 4, 1}, {4, 5, 1}, {4, 6, 1}, {5, 7, 1}, {6, 7, 1}};
constexpr int kVisualGhostEdges[][3] = {{kGhost + 0, 3, 0}, {kGhost + 0, 1, 1},         {1, kGhost + 1, 1},
                                        {2, kGhost + 1, 0}, {kGhost + 1, kGhost + 2, 0}, {kGhost + 2, kGhost + 3, 0}};
// Each neighbouring pair must also be an edge in kVisualEdges, because paintFlowImpulse looks up
// the colour of the pair there. Stations 2 and 6 lie on side branches that the moving impulse does
// not visit.
constexpr int kVisualRoute[] = {0, 1, 3, 4, 5, 7};

// Table positions are fractions of the canvas, so the drawing scales with it: node 1 on 400 by 500
// is at (200, 380). Numbers from kGhost up select the faint stations.
QPointF visualAt(int node, QSizeF size) {
  if (node >= kGhost) return QPointF(kVisualGhosts[node - kGhost].x * size.width(), kVisualGhosts[node - kGhost].y * size.height());
  return QPointF(kVisualAt[node][0] * size.width(), kVisualAt[node][1] * size.height());
}

struct FlowEdge {
  int from, to;
  bool crossed;
};

std::vector<FlowEdge> flowEdges(const NeuroPathway& pathway) {
  std::vector<FlowEdge> out;
  if (isVisualChain(pathway)) {
    for (const auto& e : kVisualEdges) out.push_back({e[0], e[1], e[2] != 0});
    return out;
  }
  const auto crossed = flowCrossedStates(pathway);
  // An edge takes the state of the station it leads to, so the line into a crossing already has
  // the crossed colour. Writing the test as j + 1 < size keeps an empty pathway from wrapping
  // below zero.
  for (size_t j = 0; j + 1 < pathway.segments.size(); ++j) out.push_back({int(j), int(j + 1), bool(crossed[j + 1])});
  return out;
}

std::vector<int> flowRoute(const NeuroPathway& pathway) {
  if (isVisualChain(pathway)) return std::vector<int>(std::begin(kVisualRoute), std::end(kVisualRoute));
  std::vector<int> out;
  for (size_t i = 0; i < pathway.segments.size(); ++i) out.push_back(int(i));
  return out;
}

// The stations the impulse no longer reaches from the first one with the cut station out.
std::vector<bool> flowLost(const NeuroPathway& pathway, std::optional<int> lesionLevel) {
  const size_t n = pathway.segments.size();
  std::vector<bool> lost(n, false);
  // No lesion means nothing is lost, and the callers then draw the whole pathway as conducting.
  if (!lesionLevel || n == 0) return lost;
  std::vector<bool> reached(n, false);
  std::vector<int> todo;
  // Stations are matched by level, not by index. If the first one is cut the search has no start,
  // and every station with another level ends up lost.
  if (pathway.segments[0].level != *lesionLevel) {
    reached[0] = true;
    todo.push_back(0);
  }
  const auto edges = flowEdges(pathway);
  // A search along the edges is needed because the visual pathway branches. Cutting station 5
  // loses nothing else, since 7 is still reached through 6; cutting station 4 loses 5, 6 and 7. In
  // a plain chain it comes down to everything behind the cut.
  while (!todo.empty()) {
    const int at = todo.back();
    todo.pop_back();
    for (const FlowEdge& e : edges)
      if (e.from == at && !reached[size_t(e.to)] && pathway.segments[size_t(e.to)].level != *lesionLevel) {
        reached[size_t(e.to)] = true;
        todo.push_back(e.to);
      }
  }
  // The cut station is not reported as lost, so callers that care must test its level separately.
  for (size_t i = 0; i < n; ++i) lost[i] = !reached[i] && pathway.segments[i].level != *lesionLevel;
  return lost;
}

}  // namespace

std::vector<QPointF> flowNodePositions(const NeuroPathway& pathway, QSizeF size) {
  std::vector<QPointF> out;
  const int n = static_cast<int>(pathway.segments.size());
  if (isVisualChain(pathway)) {
    for (int i = 0; i < n; ++i) out.push_back(visualAt(i, size));
    return out;
  }
  // Ascending and visual pathways start at the bottom, the others at the top.
  const bool up = pathway.type == PathwayType::sensoryAscending || pathway.type == PathwayType::visualPathway;
  for (int i = 0; i < n; ++i) {
    // Dividing by n + 1 leaves an equal margin at both ends. Three segments on a height of 400
    // stand at 100, 200 and 300, and upward pathways get 300, 200 and 100.
    double y = size.height() / (n + 1) * (i + 1);
    if (up) y = size.height() - y;
    const QString& side = pathway.segments[static_cast<size_t>(i)].side;
    // A side other than left or right, such as "crossing", is put on the midline.
    const double x = side == QLatin1String("left") ? 0.28 * size.width() : side == QLatin1String("right") ? 0.72 * size.width() : 0.5 * size.width();
    out.emplace_back(x, y);
  }
  return out;
}

// Reduces a segment name to what fits beside a node: the leading number and everything from the
// first bracket on are dropped, so "3. Medulla (caudal)" becomes "Medulla". An ASCII bracket
// counts only after a space; a full-width one counts anywhere.
QString flowLabelText(const QString& segmentName) {
  static const QRegularExpression kNumber(QStringLiteral("^\\d+\\.\\s*"));
  QString t = segmentName;
  t.remove(kNumber);
  if (int i = t.indexOf(QStringLiteral(" (")); i >= 0) t.truncate(i);
  if (int i = t.indexOf(QStringLiteral("（")); i >= 0) t.truncate(i);
  return t.trimmed();
}

QString flowNodeLabel(const NeuroPathway& pathway, size_t index) {
  // The index is not checked, so it must lie within the segments.
  const PathwaySegment& s = pathway.segments[index];
  QString text = flowLabelText(s.name);
  // In the binocular drawing every station says which side it is on.
  if (isVisualChain(pathway) && s.side != QLatin1String("crossing") && !text.startsWith(QStringLiteral("左")) &&
      !text.startsWith(QStringLiteral("右")))
    text.prepend(s.side == QLatin1String("right") ? QStringLiteral("右侧") : QStringLiteral("左侧"));
  return text;
}

// Maps progress from 0 to 1 evenly over the steps of the route, whatever their drawn length. On
// the six visual stations 0.5 gives b = 2.5, so the impulse is halfway between route entries 2 and
// 3, which are stations 3 and 4. The result is empty when there is no pathway, fewer than two
// stations, or a cut behind the impulse.
std::optional<QPointF> flowImpulseCentre(const FlowInput& in, QSizeF size) {
  if (!in.pathway) return std::nullopt;
  const std::vector<int> route = flowRoute(*in.pathway);
  const int n = static_cast<int>(route.size());
  if (n < 2) return std::nullopt;
  const double b = std::clamp(in.progress, 0.0, 1.0) * (n - 1);
  // Stopping at n - 2 keeps a next station available at the very end: with n = 6 and progress 1, k
  // is 4 and f is 1, which lands on the last station.
  const int k = std::clamp(static_cast<int>(b), 0, n - 2);
  const auto lost = flowLost(*in.pathway, in.lesionLevel);
  const auto& segs = in.pathway->segments;
  const size_t from = size_t(route[size_t(k)]), to = size_t(route[size_t(k + 1)]);
  // Hidden from the cut on: the run ends at the station that was cut.
  if (in.lesionLevel && (lost[from] || segs[from].level == *in.lesionLevel)) return std::nullopt;
  const auto pos = flowNodePositions(*in.pathway, size);
  const double f = b - k;
  return pos[from] + (pos[to] - pos[from]) * f;
}

void paintFlowLines(QPainter& p, QSizeF size, const FlowInput& in) {
  if (!in.pathway || in.pathway->segments.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const auto pos = flowNodePositions(*in.pathway, size);
  const auto lost = flowLost(*in.pathway, in.lesionLevel);
  const auto& segs = in.pathway->segments;
  const QColor grey = in.isDark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1);
  if (isVisualChain(*in.pathway)) {
    // The faint edges go first so that the stations' own lines lie above them. They ignore the
    // lesion.
    for (const auto& e : kVisualGhostEdges) {
      QColor c = e[2] ? flow_colors::kCrossed : flow_colors::kUncrossed;
      c.setAlphaF(0.35f);
      p.setPen(QPen(c, 2, Qt::DashLine, Qt::RoundCap));
      p.drawLine(visualAt(e[0], size), visualAt(e[1], size));
    }
  }
  for (const FlowEdge& e : flowEdges(*in.pathway)) {
    const size_t a = size_t(e.from), b = size_t(e.to);
    // An edge turns grey when its start is cut or lost. The line leading into the cut station
    // keeps its colour, which shows that conduction ends there.
    const bool gone = in.lesionLevel && (lost[a] || segs[a].level == *in.lesionLevel);
    if (gone)
      p.setPen(QPen(grey, 2, Qt::SolidLine, Qt::RoundCap));
    else
      p.setPen(QPen(e.crossed ? flow_colors::kCrossed : flow_colors::kUncrossed, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pos[a], pos[b]);
  }
  p.restore();
}

// Draws a soft halo with a white core. flowImpulseCentre has already rejected a missing pathway
// and short routes, so the pathway can be dereferenced after the early return.
void paintFlowImpulse(QPainter& p, QSizeF size, const FlowInput& in) {
  const auto centre = flowImpulseCentre(in, size);
  if (!centre) return;
  const std::vector<int> route = flowRoute(*in.pathway);
  const int n = static_cast<int>(route.size());
  // Must be computed exactly as in flowImpulseCentre, otherwise the halo could take the colour of
  // a different edge from the one it is on.
  const int k = std::clamp(static_cast<int>(std::clamp(in.progress, 0.0, 1.0) * (n - 1)), 0, n - 2);
  bool pink = false;
  for (const FlowEdge& e : flowEdges(*in.pathway))
    if (e.from == route[size_t(k)] && e.to == route[size_t(k + 1)]) pink = e.crossed;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(alpha(pink ? flow_colors::kCrossed : flow_colors::kUncrossed, 0.45));
  p.drawEllipse(*centre, 12, 12);
  p.setBrush(Qt::white);
  p.drawEllipse(*centre, 5.5, 5.5);
  p.restore();
}

namespace {

// A station's label in its box beside the node, kept inside the canvas.
void drawFlowLabel(QPainter& p, QSizeF size, QPointF c, double radius, const QString& text, bool preferLeft, bool cut,
                   const QColor& hue, const QColor& textColor, bool isDark) {
  const double W = size.width(), H = size.height();
  const QColor redAccent(0xFF, 0x52, 0x52);
  QFont font = p.font();
  font.setPixelSize(11);
  font.setWeight(cut ? QFont::Bold : QFont::DemiBold);
  bool left = preferLeft;
  // The 32 pixels are the 14 between node and box, 14 of padding inside the box and the 4 kept
  // free at the canvas edge. What remains is the width open to the text.
  const double roomLeft = c.x() - 32, roomRight = W - c.x() - 32;
  const double oneLine = QFontMetricsF(font).horizontalAdvance(text);
  const double room = left ? roomLeft : roomRight, other = left ? roomRight : roomLeft;
  // Changes sides only if the text does not fit on one line, the preferred side is tight and the
  // other has more room. With a width of 300 and a node at x = 80, the left has 48 and the right
  // 188, so a text of 90 moves right. With 56 or more it stays and wraps.
  if (oneLine > room && room < 56 && other > room) left = !left;
  // The floor of 24 keeps a usable line width for nodes close to the edge; the box is then pushed
  // back inside below.
  const double maxW = std::max(24.0, left ? roomLeft : roomRight);
  QSizeF t;
  // First pass, for size only: the box has to be painted before the text that lies on it.
  drawLabelText(p, text, font, maxW, 3, QPointF(-1e9, 0), textColor, &t);
  const double bw = t.width() + 14, bh = t.height() + 6;
  double bx = left ? c.x() - bw - 14 : c.x() + 14;
  // The inner max matters when the box is wider than the canvas: std::clamp requires the upper
  // bound not to be below the lower one.
  bx = std::clamp(bx, 4.0, std::max(4.0, W - bw - 4));
  const double by = std::clamp(c.y() - bh / 2, 4.0, std::max(4.0, H - bh - 4));
  const QRectF box(bx, by, bw, bh);
  p.setPen(Qt::NoPen);
  p.setBrush(cut ? alpha(flow_colors::kCut, isDark ? 0.25 : 0.12) : alpha(isDark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white), 0.95));
  p.drawRoundedRect(box, 5, 5);
  p.setBrush(Qt::NoBrush);
  p.setPen(cut ? QPen(redAccent, 1.4) : QPen(hue, 0.9));
  p.drawRoundedRect(box, 5, 5);
  // The leader line starts at the rim of the node, which is why the radius is passed in, and ends
  // at the edge of the box facing it. It follows the box after clamping.
  p.setPen(QPen(cut ? redAccent : (isDark ? QColor(0x64, 0x74, 0x8B) : QColor(0x94, 0xA3, 0xB8)), 1));
  if (left)
    p.drawLine(QPointF(c.x() - radius, c.y()), QPointF(box.right(), c.y()));
  else
    p.drawLine(QPointF(c.x() + radius, c.y()), QPointF(box.left(), c.y()));
  // Offsets 7 and 3 are half of the padding added to the measured size, which centres the text
  // block in its box.
  drawLabelText(p, text, font, maxW, 3, QPointF(box.left() + 7, box.top() + 3), textColor, nullptr);
}

}  // namespace

// Draws stations with their labels. A cut station is larger, red and marked with a cross; a lost
// one is grey; the rest carry the colour of their fibres. The faint stations of the visual drawing
// come first, so that real stations and labels lie on top of them.
void paintFlowNodes(QPainter& p, QSizeF size, const FlowInput& in) {
  if (!in.pathway || in.pathway->segments.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const auto& segs = in.pathway->segments;
  const auto pos = flowNodePositions(*in.pathway, size);
  const auto crossed = flowCrossedStates(*in.pathway);
  const auto lost = flowLost(*in.pathway, in.lesionLevel);
  const QColor plainText = in.isDark ? QColor(Qt::white) : QColor(0x0F, 0x17, 0x2A);
  const QColor faintText = in.isDark ? QColor(0xCB, 0xD5, 0xE1) : QColor(0x47, 0x55, 0x69);
  const QColor faintNode = in.isDark ? QColor(0x64, 0x74, 0x8B) : QColor(0x94, 0xA3, 0xB8);
  const bool visual = isVisualChain(*in.pathway);
  if (visual) {
    for (size_t g = 0; g < std::size(kVisualGhosts); ++g) {
      const QPointF c = visualAt(kGhost + int(g), size);
      p.setPen(QPen(faintNode, 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(c, 7, 7);
      drawFlowLabel(p, size, c, 7, QString::fromUtf8(kVisualGhosts[g].label), kVisualGhosts[g].x < 0.5, false, faintNode,
                    faintText, in.isDark);
    }
  }
  for (size_t i = 0; i < segs.size(); ++i) {
    const PathwaySegment& s = segs[i];
    // Tested apart from `lost`, because flowLost leaves the cut station unmarked.
    const bool cut = in.lesionLevel && s.level == *in.lesionLevel;
    const bool active = !lost[i];
    const double radius = cut ? 14 : 9;
    // In the binocular drawing each station has its own fibres; a chain carries its state on.
    const bool pink = visual ? s.crossed : bool(crossed[i]);
    const QColor hue = pink ? flow_colors::kCrossed : flow_colors::kUncrossed;
    const QPointF c = pos[i];
    p.setPen(Qt::NoPen);
    p.setBrush(cut ? flow_colors::kCut : active ? hue : (in.isDark ? QColor(0x47, 0x55, 0x69) : QColor(0x94, 0xA3, 0xB8)));
    p.drawEllipse(c, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, radius, radius);
    if (cut) {
      p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
      p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
    } else if (s.side == QLatin1String("crossing")) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(c, 4, 4);
    }
    const QColor textColor = cut ? (in.isDark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB7, 0x1C, 0x1C)) : plainText;
    // The visual drawing takes label sides from its table. In a chain, a label stands on the outer
    // side of a left or right station, while midline stations alternate by index, even ones to the
    // left, so that neighbours do not crowd each other.
    const bool left = visual ? kVisualLabelLeft[i]
                             : s.side == QLatin1String("left") || (s.side != QLatin1String("right") && i % 2 == 0);
    drawFlowLabel(p, size, c, radius, flowNodeLabel(*in.pathway, i), left, cut, hue, textColor, in.isDark);
  }
  if (visual) {
    // Whose eye each optic nerve comes from.
    QFont font = p.font();
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(faintText);
    for (const auto& [text, node] : {std::pair{QStringLiteral("左眼 (OS)"), 0}, std::pair{QStringLiteral("右眼 (OD)"), kGhost}}) {
      // Station 0 is the left optic nerve, and kGhost itself is faint station 0, the right one.
      // The text is centred below each of them.
      const QPointF c = node == 0 ? pos[0] : visualAt(node, size);
      p.drawText(QRectF(c.x() - 50, c.y() + 10, 100, 16), Qt::AlignCenter, text);
    }
  }
  p.restore();
}

// Painting order makes the layers: the impulse runs above the lines but passes beneath the nodes,
// which also hide the line ends.
void paintPathwayFlow(QPainter& p, QSizeF size, const FlowInput& in) {
  paintFlowLines(p, size, in);
  paintFlowImpulse(p, size, in);
  paintFlowNodes(p, size, in);
}

namespace {

struct EyeShape {
  double cx, cy, W, H, xL, xR;
  QPainterPath outline;
};

// Shared by both eye views, so the outline, lid and iris use the same measures. A quadratic curve
// reaches only half way to its control point, so the opening extends 0.325 H above the centre and
// 0.275 H below it. On a height of 100, H is 68 and these are about 22 and 19 pixels.
EyeShape eyeShape(QSizeF size) {
  EyeShape e;
  e.cx = size.width() / 2;
  e.cy = size.height() / 2;
  e.W = 0.9 * size.width();
  e.H = 0.68 * size.height();
  e.xL = e.cx - e.W / 2;
  e.xR = e.cx + e.W / 2;
  e.outline.moveTo(e.xL, e.cy);
  e.outline.quadTo(QPointF(e.cx, e.cy - 0.65 * e.H), QPointF(e.xR, e.cy));
  e.outline.quadTo(QPointF(e.cx, e.cy + 0.55 * e.H), QPointF(e.xL, e.cy));
  e.outline.closeSubpath();
  return e;
}

// Fills from far above the eye down to a curved lid edge, so the caller must have set the eye
// outline as the clip. At level 0 the edge would follow the upper outline; at level 1 its middle
// lies 0.15 H below the centre. Levels up to 0.05 draw nothing.
void drawDroopingLid(QPainter& p, const EyeShape& e, bool hasPtosis, double level, bool dark) {
  if (!hasPtosis || level <= 0.05) return;
  QPainterPath lid;
  lid.moveTo(e.xL - 2, e.cy - e.H);
  lid.lineTo(e.xL - 2, e.cy);
  lid.quadTo(QPointF(e.cx, e.cy - 0.65 * e.H + 0.95 * e.H * level), QPointF(e.xR + 2, e.cy));
  lid.lineTo(e.xR + 2, e.cy - e.H);
  lid.closeSubpath();
  p.fillPath(lid, dark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1));
}

QRadialGradient irisGradient(QPointF c, double r) {
  QRadialGradient g(c, r);
  g.setColorAt(0, QColor(0x7D, 0xD3, 0xFC));
  g.setColorAt(0.65, QColor(0x0E, 0xA5, 0xE9));
  g.setColorAt(1, QColor(0x1E, 0x40, 0xAF));
  return g;
}

}  // namespace

// R repeats the iris radius of paintPupilEye, 0.46 of the eye's H, and the two must be changed
// together. The scale is R / 5.5 pixels per millimetre: on a height of 200, R is 62.56 and a pupil
// of 4 mm gets a radius of about 22.7. The floor of 6 pixels keeps very small pupils visible.
double pupilRadius(QSizeF size, double diameterMm) {
  const double R = 0.46 * 0.68 * size.height();
  return std::max(6.0, R / 5.5 * diameterMm / 2);
}

QPointF gazeIrisCentre(QSizeF size, double dx, double dy) {
  // The travel is scaled to the eye. On 200 by 100, a dx of 1 moves the iris 39.6 pixels to the
  // left and a dy of 1 moves it 13.6 down.
  const EyeShape e = eyeShape(size);
  // The eyes stand in the patient's own frame (OS on the viewer's left), so his left is the
  // screen's left: a positive dx moves the iris leftwards.
  return QPointF(e.cx - 0.22 * e.W * dx, e.cy + 0.2 * e.H * dy);
}

void paintPupilEye(QPainter& p, QSizeF size, const PupilEyeInput& in) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const EyeShape e = eyeShape(size);
  const QColor slate(0x64, 0x74, 0x8B);
  p.fillPath(e.outline, in.isDark ? QColor(0xE2, 0xE8, 0xF0) : QColor(0xF8, 0xFA, 0xFC));
  // A nested save confines the clip to the contents of the eye. It ends before the outline, which
  // would otherwise lose the outer half of its stroke.
  p.save();
  p.setClipPath(e.outline);
  const QPointF c(e.cx, e.cy);
  const double R = 0.46 * e.H;
  p.setPen(QPen(QColor(0x1D, 0x4E, 0xD8), 2));
  p.setBrush(irisGradient(c, R));
  p.drawEllipse(c, R, R);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x0B, 0x0F, 0x19));
  const double pr = pupilRadius(size, in.diameterMm);
  p.drawEllipse(c, pr, pr);
  // The two reflections come after the pupil and before the lid, so a drooping lid covers them.
  p.setBrush(alpha(Qt::white, 0.85));
  p.drawEllipse(QPointF(e.cx - 0.28 * R, e.cy - 0.28 * R), 3.5, 3.5);
  p.drawEllipse(QPointF(e.cx - 0.16 * R, e.cy - 0.38 * R), 1.8, 1.8);
  drawDroopingLid(p, e, in.hasPtosis, in.ptosisLevel, in.isDark);
  p.setPen(QPen(slate, 2));
  p.drawLine(QPointF(e.xL, 0.9 * e.cy), QPointF(e.xR, 0.9 * e.cy));
  p.restore();
  p.setPen(QPen(slate, 2.2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(e.outline);
  // The light is painted last and outside the clip: its glow has a radius of 0.65 W, while the
  // corners of the eye are only 0.5 W from the centre. It fades to full transparency at its rim.
  if (in.isLit) {
    QRadialGradient glow(c, 0.65 * e.W);
    glow.setColorAt(0, alpha(QColor(0xFF, 0xC4, 0x00), 0.6));
    glow.setColorAt(0.55, alpha(QColor(0xFF, 0xC1, 0x07), 0.25));
    glow.setColorAt(1, alpha(QColor(0xFF, 0xC1, 0x07), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 0.65 * e.W, 0.65 * e.W);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xFF, 0xC4, 0x00), 2));
    p.drawEllipse(c, 1.3 * R, 1.3 * R);
  }
  p.restore();
}

void paintGazeEye(QPainter& p, QSizeF size, const GazeEyeInput& in) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const EyeShape e = eyeShape(size);
  p.fillPath(e.outline, in.isDark ? QColor(0xE2, 0xE8, 0xF0) : QColor(0xF8, 0xFA, 0xFC));
  p.save();
  p.setClipPath(e.outline);
  // The iris is clipped by the outline, so an extreme gaze hides part of it behind the lids.
  const QPointF ic = gazeIrisCentre(size, in.dx, in.dy);
  const double r = 0.44 * e.H;
  p.setPen(Qt::NoPen);
  p.setBrush(irisGradient(ic, r));
  p.drawEllipse(ic, r, r);
  p.setBrush(QColor(0x0B, 0x0F, 0x19));
  p.drawEllipse(ic, 0.48 * r, 0.48 * r);
  p.setBrush(Qt::white);
  // This dot belongs to the centre of the eye, not to the iris, so it stays in place while the
  // gaze moves. The lid is drawn after it and can cover it.
  p.drawEllipse(QPointF(e.cx, e.cy), 3, 3);
  drawDroopingLid(p, e, in.hasPtosis, in.ptosisLevel, in.isDark);
  p.restore();
  p.setPen(QPen(QColor(0x64, 0x74, 0x8B), 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(e.outline);
  p.restore();
}

void paintEyeField(QPainter& p, QSizeF size, const SingleEyeField& field, bool isLeftEye, bool isDark) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Uses the shorter side, so the field stays a circle on a canvas of any shape.
  const double r = 0.44 * std::min(size.width(), size.height());
  const QPointF c(size.width() / 2, size.height() / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(isDark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xF8, 0xFA, 0xFC));
  p.drawEllipse(c, r, r);
  const QColor grid = isDark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(grid, 1));
  p.drawEllipse(c, 0.4 * r, 0.4 * r);
  p.drawEllipse(c, 0.7 * r, 0.7 * r);
  p.setPen(QPen(grid, 1.5));
  p.drawEllipse(c, r, r);
  p.setPen(QPen(grid, 1));
  p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
  const QRectF square(c.x() - r, c.y() - r, 2 * r, 2 * r);
  // Screen angles (0 right, 90 down) turned into Qt's counter-clockwise degrees.
  auto sector = [&](double fromScreen) {
    QPainterPath path(c);
    // Both angles are negated because Qt counts upwards from the right. sector(180) therefore
    // starts at the left and sweeps 90 degrees clockwise on the screen to the top, which fills the
    // upper left quadrant.
    path.arcTo(square, -fromScreen, -90);
    path.closeSubpath();
    p.fillPath(path, isDark ? alpha(QColor(0x0F, 0x17, 0x2A), 0.95) : alpha(QColor(0x1E, 0x29, 0x3B), 0.88));
    p.setPen(QPen(alpha(QColor(0xEF, 0x44, 0x44), 0.75), 1.5));
    p.drawPath(path);
  };
  // Left and right are taken as seen on the screen for both eyes; isLeftEye affects only the blind
  // spot further down.
  if (field.upperLeftBlind) sector(180);
  if (field.upperRightBlind) sector(270);
  if (field.lowerLeftBlind) sector(90);
  if (field.lowerRightBlind) sector(0);
  // Sparing takes precedence over central blindness when both are set. Its disc is drawn after the
  // sectors so that it covers their tips and leaves a seeing centre.
  if (field.macularSparing) {
    p.setPen(QPen(alpha(isDark ? QColor(0x18, 0xFF, 0xFF) : QColor(0x03, 0xA9, 0xF4), 0.4), 2));
    p.setBrush(isDark ? QColor(0x38, 0xBD, 0xF8) : QColor(0x02, 0x84, 0xC7));
    p.drawEllipse(c, 0.22 * r, 0.22 * r);
  } else if (field.centralBlind) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDC, 0x26, 0x26));
    p.drawEllipse(c, 0.22 * r, 0.22 * r);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(isDark ? alpha(Qt::white, 0.30) : alpha(Qt::black, 0.26));
  // The blind spot lies on the outer side of each eye's field, left for the left eye and right for
  // the right, and slightly below the centre.
  p.drawEllipse(QPointF(c.x() + (isLeftEye ? -0.38 : 0.38) * r, c.y() + 0.08 * r), 4.5, 3);
  p.setBrush(Qt::NoBrush);
  // The rim is drawn a second time because blind sectors have painted over the first one.
  p.setPen(QPen(isDark ? QColor(0x64, 0x74, 0x8B) : QColor(0x94, 0xA3, 0xB8), 2));
  p.drawEllipse(c, r, r);
  p.setPen(Qt::NoPen);
  p.setBrush(isDark ? alpha(Qt::white, 0.70) : alpha(Qt::black, 0.87));
  p.drawEllipse(c, 2.5, 2.5);
  p.restore();
}

}  // namespace hz::neurolab::ui

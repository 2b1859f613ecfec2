/*
 * Draws study progress with plain QPainter calls and keeps no state between paints, so a caller
 * gets the same picture for the same arguments. Icons and badge outlines are built as paths, on a
 * 24-unit grid or in fractions of the box, and scaled to the target when drawn. paintLeagueBadge()
 * combines badgeLook(), badgePath() and paintStudyIcon(). The heat map functions share one date
 * window of 15 Monday-based weeks and one colour scale. The celebration effects take a progress
 * value, and the caller moves them by painting again with a larger one.
 */
#include "review/progress_ui/progress_paint.h"

#include "kit/ui/widget_style.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace hz::review::ui {

namespace {

constexpr double kPi = std::numbers::pi;

// Multiplies the colour's own alpha instead of replacing it: a colour at 0.5 passed with 0.5 comes
// out at 0.25. The clamp keeps a factor outside 0 to 1 from leaving the valid range.
QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(std::clamp(a, 0.0, 1.0) * c.alphaF()));
  return c;
}

// Linear blend per channel: t = 0 gives a, t = 1 gives b. Alpha is not carried over, so the result
// is opaque.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Shapes on a 24-unit grid.
QPainterPath flame() {
  QPainterPath p;
  p.moveTo(12, 2);
  p.cubicTo(14, 7, 19, 9, 19, 15);
  p.cubicTo(19, 19.5, 16, 22, 12, 22);
  p.cubicTo(8, 22, 5, 19.5, 5, 15);
  p.cubicTo(5, 11.5, 7.5, 9.5, 9, 8);
  p.cubicTo(9, 10.5, 10, 12, 11.5, 12.5);
  p.cubicTo(11, 9, 11.2, 5, 12, 2);
  p.closeSubpath();
  return p;
}

QPainterPath lockShape() {
  QPainterPath p;
  p.addRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
  QPainterPath shackle;
  shackle.moveTo(8, 10);
  shackle.lineTo(8, 7.5);
  // Qt measures arc angles counter-clockwise from three o'clock, so 180 starts at the left end (8,
  // 7.5) and the negative sweep runs over the top to (16, 7.5).
  shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
  shackle.lineTo(16, 10);
  QPainterPathStroker s;
  s.setWidth(2.2);
  // The stroker turns the open shackle line into an area, so the whole lock can be filled with one
  // brush and no pen.
  return p.united(s.createStroke(shackle));
}

QPainterPath shieldShape() {
  QPainterPath p;
  p.moveTo(12, 2);
  p.lineTo(20, 5);
  p.cubicTo(20, 13, 17, 19, 12, 22);
  p.cubicTo(7, 19, 4, 13, 4, 5);
  p.closeSubpath();
  return p;
}

QPainterPath flagShape() {
  QPainterPath p;
  p.addRect(QRectF(5, 3, 2, 18));
  p.moveTo(7, 4);
  p.lineTo(19, 4);
  p.lineTo(16, 8.5);
  p.lineTo(19, 13);
  p.lineTo(7, 13);
  p.closeSubpath();
  return p;
}

QPainterPath trophyShape() {
  QPainterPath p;
  p.moveTo(7, 3);
  p.lineTo(17, 3);
  p.lineTo(17, 9);
  p.cubicTo(17, 12.5, 14.5, 14.5, 12, 14.5);
  p.cubicTo(9.5, 14.5, 7, 12.5, 7, 9);
  p.closeSubpath();
  p.addRect(QRectF(11, 14, 2, 4));
  p.addRoundedRect(QRectF(7.5, 18, 9, 3), 1, 1);
  QPainterPath handles;
  // The rings reach from x = 3.5 to 8.5 and overlap the cup, which starts at 7; uniting them with
  // it leaves only the outer part visible as a handle.
  handles.addEllipse(QRectF(3.5, 4.5, 5, 5));
  handles.addEllipse(QRectF(15.5, 4.5, 5, 5));
  QPainterPathStroker s;
  s.setWidth(1.6);
  return p.united(s.createStroke(handles));
}

QString symbolFor(const QString& name) {
  static const QHash<QString, QString> table = {
      {"star", "★"},        {"water_drop", "💧"}, {"favorite", "♥"},   {"eco", "❦"},        {"auto_awesome", "✦"},
      {"brightness_7", "☀"}, {"bolt", "ϟ"},      {"diamond", "◆"},    {"military_tech", "✪"}, {"calendar_month", "▦"},
      {"hourglass_bottom", "⧗"}, {"trending_up", "↗"}, {"workspace_premium", "✪"}, {"directions_run", "»"},
      {"weekend", "⌂"},      {"event_available", "☑"}, {"replay_circle_filled", "↻"}, {"stars", "✪"},
      {"self_improvement", "☯"}, {"wb_twilight", "☼"}, {"nightlight", "☾"}, {"account_tree", "⋔"}, {"school", "✎"},
      {"style", "▤"},        {"edit_note", "✎"},   {"ios_share", "⇪"},  {"lock_outline", "⊘"}, {"check_circle", "✔"}};
  return table.value(name, QStringLiteral("•"));
}

}  // namespace

// Names with a shape fill `path`, which is then scaled to the box; for other names it stays empty
// and symbolFor() supplies a character, a bullet if the name is not in its table either.
void paintStudyIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  bool stroke = false;
  if (name == QLatin1String("local_fire_department")) path = flame();
  else if (name == QLatin1String("lock")) path = lockShape();
  else if (name == QLatin1String("shield")) path = shieldShape();
  else if (name == QLatin1String("flag")) path = flagShape();
  else if (name == QLatin1String("emoji_events")) path = trophyShape();
  else if (name == QLatin1String("check")) {
    path.moveTo(5, 12.5);
    path.lineTo(10, 17.5);
    path.lineTo(19.5, 7);
    stroke = true;
  } else if (name == QLatin1String("ac_unit")) {
    for (int i = 0; i < 3; ++i) {
      // Three diameters 60 degrees apart, at 0, 60 and 120, give six arms of length 9 around the
      // grid's centre (12, 12).
      const double a = i * kPi / 3;
      path.moveTo(12 + 9 * std::cos(a), 12 + 9 * std::sin(a));
      path.lineTo(12 - 9 * std::cos(a), 12 - 9 * std::sin(a));
    }
    stroke = true;
  }
  if (!path.isEmpty()) {
    p.translate(box.topLeft());
    // The scale applies to the pen as well: the 2.6 wide stroke becomes 5.2 in a 48-pixel box, so
    // line icons keep their proportions.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    if (stroke) {
      p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
    }
    p.drawPath(path);
  } else {
    QFont f = kit::kitFont(kit::FontSpec{box.height() * 0.62, 700});
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, symbolFor(name));
  }
  p.restore();
}

// ---- league badge

BadgeLook badgeLook(const QString& id) {
  static const QHash<QString, BadgeLook> table = {
      {"bronze", {BadgeShape::Shield, "military_tech"}}, {"silver", {BadgeShape::Shield, "star"}},
      {"gold", {BadgeShape::Crest, "emoji_events"}},     {"sapphire", {BadgeShape::Hexagon, "water_drop"}},
      {"ruby", {BadgeShape::Octagon, "favorite"}},       {"emerald", {BadgeShape::Hexagon, "eco"}},
      {"amethyst", {BadgeShape::Crystal, "auto_awesome"}}, {"pearl", {BadgeShape::Circle, "brightness_7"}},
      {"obsidian", {BadgeShape::Pentagon, "bolt"}},      {"diamond", {BadgeShape::Gem, "diamond"}}};
  return table.value(id, BadgeLook{BadgeShape::Shield, QStringLiteral("shield")});
}

namespace {

// A regular polygon inscribed in a circle of half the shorter side, so in a box that is not square
// it is centred and not stretched. With y growing downwards, a rotation of -pi/2 puts the first
// corner at the top.
QPainterPath polygon(double w, double h, int n, double rotation) {
  const QPointF c(w / 2, h / 2);
  const double r = std::min(w, h) / 2;
  QPainterPath p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n + rotation;
    const QPointF v(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0) p.moveTo(v);
    else p.lineTo(v);
  }
  p.closeSubpath();
  return p;
}

}  // namespace

QPainterPath badgePath(BadgeShape shape, double w, double h) {
  QPainterPath p;
  // Corners are given as fractions of the box: (0.5, 0.98) in a 62 by 62 badge is (31, 60.76).
  auto pt = [w, h](double x, double y) { return QPointF(x * w, y * h); };
  switch (shape) {
    case BadgeShape::Shield:
      p.moveTo(pt(0.5, 0.02));
      p.lineTo(pt(0.92, 0.16));
      p.quadTo(pt(0.94, 0.66), pt(0.5, 0.98));
      p.quadTo(pt(0.06, 0.66), pt(0.08, 0.16));
      p.closeSubpath();
      break;
    case BadgeShape::Crest:
      p.moveTo(pt(0.08, 0.10));
      p.lineTo(pt(0.30, 0.20));
      p.lineTo(pt(0.50, 0.04));
      p.lineTo(pt(0.70, 0.20));
      p.lineTo(pt(0.92, 0.10));
      p.quadTo(pt(0.96, 0.68), pt(0.5, 0.98));
      p.quadTo(pt(0.04, 0.68), pt(0.08, 0.10));
      p.closeSubpath();
      break;
    case BadgeShape::Hexagon: return polygon(w, h, 6, -kPi / 2);
    // An eighth of pi puts corners at 22.5 and 67.5 degrees and so on, which leaves a flat edge on
    // top.
    case BadgeShape::Octagon: return polygon(w, h, 8, kPi / 8);
    case BadgeShape::Pentagon: return polygon(w, h, 5, -kPi / 2);
    case BadgeShape::Crystal:
      p.moveTo(pt(0.5, 0));
      p.lineTo(pt(0.86, 0.30));
      p.lineTo(pt(0.72, 1));
      p.lineTo(pt(0.28, 1));
      p.lineTo(pt(0.14, 0.30));
      p.closeSubpath();
      break;
    case BadgeShape::Circle: p.addEllipse(QRectF(0, 0, w, h)); break;
    case BadgeShape::Gem:
      p.moveTo(pt(0.24, 0.10));
      p.lineTo(pt(0.76, 0.10));
      p.lineTo(pt(1, 0.38));
      p.lineTo(pt(0.5, 1));
      p.lineTo(pt(0, 0.38));
      p.closeSubpath();
      break;
  }
  return p;
}

void paintLeagueBadge(QPainter& p, const StudyLeague& league, const QRectF& box, bool locked) {
  const BadgeLook look = badgeLook(league.id);
  const QColor light = locked ? QColor(0xFFCBD5E1u) : QColor(league.color);
  const QColor dark = locked ? QColor(0xFF94A3B8u) : QColor(league.darkColor);
  const double w = box.width();
  const double h = box.height();
  const double s = std::min(w, h);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  const QPainterPath path = badgePath(look.shape, w, h);
  const QPen rim(dark, 0.05 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // A dark copy, 5% of the height lower, goes down first; the body then covers all but its lower
  // edge, which reads as thickness.
  p.save();
  p.translate(0, 0.05 * h);
  p.setPen(rim);
  p.setBrush(dark);
  p.drawPath(path);
  p.restore();
  QLinearGradient body(0, 0, w, h);
  body.setColorAt(0, mix(light, Qt::white, 0.25));
  body.setColorAt(0.55, light);
  body.setColorAt(1, dark);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawPath(path);
  p.save();
  // The gloss is a plain triangle over the top left corner, so it has to be clipped to the
  // outline. The inner save and restore drop the clip again before the white rim is drawn.
  p.setClipPath(path);
  QPainterPath gloss;
  gloss.moveTo(0, 0);
  gloss.lineTo(0.62 * w, 0);
  gloss.lineTo(0, 0.62 * h);
  gloss.closeSubpath();
  p.fillPath(gloss, QColor(255, 255, 255, 56));
  p.restore();
  p.setPen(QPen(QColor(255, 255, 255, 230), 0.05 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  const double icon = 0.42 * s;
  const double drop = (look.shape == BadgeShape::Shield || look.shape == BadgeShape::Crest) ? 0 : 0.02 * s;
  const QRectF iconBox(w / 2 - icon / 2, h / 2 - icon / 2 + drop, icon, icon);
  const QString name = locked ? QStringLiteral("lock") : look.icon;
  // The icon is painted twice: a translucent dark copy slightly lower as its shadow, then the
  // white one on top. The order matters, as the shadow would otherwise cover the icon.
  paintStudyIcon(p, name, iconBox.translated(0, 0.02 * s), alpha(dark, 0.6));
  paintStudyIcon(p, name, iconBox, Qt::white);
  p.restore();
}

// ---- heat map

HeatmapGrid heatmapGrid(const QDate& today, double width) {
  HeatmapGrid g;
  // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so this is the Sunday of today's week: a
  // Wednesday adds 4 days, a Sunday none.
  const QDate end = today.addDays(7 - today.dayOfWeek());
  // 104 days before that Sunday is a Monday: 14 full weeks plus 6 days, which makes 105 days or 15
  // columns of 7.
  g.start = end.addDays(-104);
  // The 56 is 14 gaps of 4. A width of 296 gives cells of 16 and a step of 20; at 400 the cell
  // stops at 18 and the step grows to about 27.3, so the last column still ends at the right edge.
  g.cell = std::min((width - 56) / 15.0, 18.0);
  g.columnStep = 15 > 1 ? (width - g.cell) / 14.0 : 0;
  return g;
}

// Each limit belongs to the stronger band: 14 minutes gives 30% green, 15 gives 50%, 59 gives 75%
// and 60 the full colour.
QColor heatColor(int m, bool dark) {
  if (m < 1) return dark ? QColor(255, 255, 255, 15) : QColor(0xFFEFF2F5u);
  if (m < 15) return alpha(kGreen, 0.30);
  if (m < 30) return alpha(kGreen, 0.50);
  if (m < 60) return alpha(kGreen, 0.75);
  return kGreen;
}

std::optional<QColor> heatCellColor(const StudyArchiveData& archive, const QDate& today, int column, int row, bool dark) {
  // The same first Monday as in heatmapGrid(); the two must change together, or a cell's reported
  // colour would belong to another day than the painted one.
  const QDate start = today.addDays(7 - today.dayOfWeek()).addDays(-104);
  const QDate day = start.addDays(7 * column + row);
  if (day > today) return std::nullopt;
  return heatColor(archive.minutesOn(studyDateKey(day)), dark);
}

QString heatmapHours(const StudyArchiveData& archive, const QDate& today) {
  const QDate start = today.addDays(7 - today.dayOfWeek()).addDays(-104);
  const QString first = studyDateKey(start);
  // Summed as whole minutes in 64 bits and divided once at the end, so rounding happens a single
  // time: 95 minutes become "1.6".
  qint64 total = 0;
  const auto& m = archive.stored().dailyMinutes;
  // Keys sort as days; a key of another form is read by its numbers or left out.
  for (auto it = m.lowerBound(first); it != m.cend(); ++it) {
    const auto day = parseStudyDay(it.key());
    if (day && *day >= start) total += it.value();
  }
  return QString::number(static_cast<double>(total) / 60.0, 'f', 1);
}

void paintHeatmap(QPainter& p, const StudyArchiveData& archive, const QDate& today, const QRectF& box, bool dark) {
  const HeatmapGrid g = heatmapGrid(today, box.width());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const auto& minutes = archive.stored().dailyMinutes;
  QDate day = g.start;
  for (int c = 0; c < 15; ++c) {
    // The day advances in the loop header, so the `continue` for future days still moves it on and
    // each cell keeps its date.
    for (int r = 0; r < 7; ++r, day = day.addDays(1)) {
      if (day > today) continue;
      const int m = minutes.value(studyDateKey(day), 0);
      p.setBrush(heatColor(m, dark));
      p.drawRoundedRect(QRectF(box.left() + c * g.columnStep, box.top() + r * (g.cell + 4), g.cell, g.cell), 4, 4);
    }
  }
  p.restore();
}

WeekDayLook weekDayLook(const StudyArchiveData& archive, const QDate& day) {
  const QString key = studyDateKey(day);
  // A check-in takes precedence over a freeze, and a met goal is looked at only for a checked-in
  // day.
  if (archive.isCheckedIn(key)) return archive.goalMetOn(key) ? WeekDayLook::Goal : WeekDayLook::CheckedIn;
  if (archive.isFrozen(key)) return WeekDayLook::Frozen;
  return WeekDayLook::Empty;
}

// ---- celebrations

double easeOutBack(double x) {
  // c1 sets how far the curve shoots past 1 before it settles. It still starts at 0, as 1 - c3 +
  // c1 = 0, and ends at exactly 1.
  const double c1 = 1.70158;
  const double c3 = c1 + 1;
  return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2);
}

double elasticOut(double x) {
  if (x <= 0) return 0;
  // The ends are pinned because the decaying sine is not quite done at x = 1, where the formula
  // would give about 1.001.
  if (x >= 1) return 1;
  const double period = 0.4;
  return std::pow(2, -10 * x) * std::sin((x - period / 4) * (2 * kPi) / period) + 1;
}

namespace {
double easeOut(double x) { return 1 - std::pow(1 - x, 3); }
const QRgb kPalette[] = {0xFFFFC800, 0xFF58CC02, 0xFF1CB0F6, 0xFFFF4B4B, 0xFFCE82FF, 0xFFFF9600};
}  // namespace

void paintBurst(QPainter& p, const QPointF& c, double v, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(alpha(color, (1 - 0.5 * v) * 0.18));
  for (int i = 0; i < 12; ++i) {
    // Twelve wedges, 30 degrees apart and 0.24 radians wide, turn together by 0.6 radians as v
    // goes from 0 to 1.
    const double a0 = i * kPi / 6 + 0.6 * v - 0.12;
    const double a1 = i * kPi / 6 + 0.6 * v + 0.12;
    const QPointF pts[3] = {c, c + QPointF(75 * std::cos(a0), 75 * std::sin(a0)), c + QPointF(75 * std::cos(a1), 75 * std::sin(a1))};
    p.drawPolygon(pts, 3);
  }
  const double fade = std::clamp(1 - v, 0.0, 1.0);
  for (int j = 0; j < 14; ++j) {
    const double a = 2 * j * kPi / 14 + 0.3;
    // Dots fly from 40 to 74 units out, fast at first and then slower. Even ones are 6 further out
    // and one unit larger, which breaks up the ring.
    const double dist = 40 + 34 * easeOut(v) + (j % 2 == 0 ? 6 : 0);
    const double r = j % 2 == 0 ? 4 : 3;
    p.setBrush(alpha(QColor(kPalette[j % 5]), fade));
    p.drawEllipse(c + QPointF(dist * std::cos(a), dist * std::sin(a)), r, r);
  }
  p.restore();
}

void paintRays(QPainter& p, const QRectF& box, const QColor& color) {
  const QPointF c = box.center();
  const double R = std::min(box.width(), box.height()) / 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The glow fades to zero alpha exactly at the radius of the ellipse it fills, so no edge shows.
  QRadialGradient glow(c, 0.62 * R);
  glow.setColorAt(0, alpha(color, 0.75));
  glow.setColorAt(1, alpha(color, 0));
  p.setBrush(glow);
  p.drawEllipse(c, 0.62 * R, 0.62 * R);
  p.setBrush(alpha(color, 0.35));
  for (int i = 0; i < 16; ++i) {
    const double a0 = i * kPi / 8 - 0.09;
    const double a1 = i * kPi / 8 + 0.09;
    const QPointF pts[3] = {c, c + QPointF(R * std::cos(a0), R * std::sin(a0)), c + QPointF(R * std::cos(a1), R * std::sin(a1))};
    p.drawPolygon(pts, 3);
  }
  p.restore();
}

void paintConfetti(QPainter& p, const QRectF& box, double progress) {
  if (progress <= 0) return;
  // The same seed at every paint: the same pieces, moved only by the progress.
  QRandomGenerator rng(7);
  const double W = box.width();
  const double H = box.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Pieces stay opaque until progress 0.2 and then fade, down to 0.2 at progress 1.
  const double fade = std::clamp(1.2 - progress, 0.0, 1.0);
  for (int i = 0; i < 70; ++i) {
    // All five numbers are drawn before a piece can be skipped below; skipping first would shift
    // the sequence and make the later pieces jump.
    const double r1 = rng.generateDouble(), r2 = rng.generateDouble(), r3 = rng.generateDouble(), r4 = rng.generateDouble(),
                 r5 = rng.generateDouble();
    // Pieces start 20 to 140 above the box and fall at 0.6 to 1.4 times the common speed. With H =
    // 400, r2 = 0.5 and r5 = 0, progress 0.5 gives y = 200.
    const double y = (0.6 + 0.8 * r2) * progress * (H + 40) - 20 - 120 * r5;
    if (y < -20 || y > H + 20) continue;
    const double x = r1 * W + (r3 - 0.5) * 80 * progress;
    p.save();
    p.translate(box.left() + x, box.top() + y);
    p.rotate((r4 * 6 + 8 * progress) * 180 / kPi);
    p.setBrush(alpha(QColor(kPalette[i % 6]), fade));
    p.drawRoundedRect(QRectF(-4, -2.5, 8, 5), 1.5, 1.5);
    p.restore();
  }
  p.restore();
}

}  // namespace hz::review::ui

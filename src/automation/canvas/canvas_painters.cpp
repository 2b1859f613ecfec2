/*
 * Draws the automation canvas with QPainter and holds the card geometry that painting and hit
 * testing share. Cards, links and cardPartAt() take their port positions from the same two
 * functions, so a link ends exactly where the port is drawn and pressed. Card and link painting
 * works in canvas coordinates and keeps no state between calls: node, look and painter all come in
 * as arguments. The dot grid works in screen coordinates instead and keeps one tile, which it
 * repaints when zoom, theme or pixel ratio changes.
 */
#include "automation/canvas/canvas_painters.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::automation::canvas {

namespace {

// Card size in canvas units. The hit zones and text boxes are measured from these two, but the
// port functions use a literal 55, half of kH, so a new height must change that number as well.
constexpr double kW = 220, kH = 110;

QColor rgba(QRgb rgb, double alpha) {
  QColor c = QColor::fromRgb(rgb);
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// Gives the bare text of a string, where dump() would put quotes around it. Integers are tested
// before numbers because is_number() holds for them too, and QString::number(double) keeps six
// digits: 1234567 would read 1.23457e+06. Null, arrays and objects fall through to their JSON
// text.
QString jsonText(const Json& v) {
  if (v.is_string()) return base::toQt(v.get<std::string>());
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  if (v.is_number()) return QString::number(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return base::toQt(v.dump());
}

// The size is in pixels, not points, so text scales with the card under the painter's zoom and
// does not depend on the screen's DPI. A fraction in px is cut off.
QFont uiFont(double px, int weight) {
  QFont f;
  f.setPixelSize(static_cast<int>(px));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

}  // namespace

QColor categoryColor(WorkflowNodeCategory category) {
  switch (category) {
    case WorkflowNodeCategory::trigger: return QColor(0x8B, 0x5C, 0xF6);
    case WorkflowNodeCategory::learning: return QColor(0x10, 0xB9, 0x81);
    case WorkflowNodeCategory::logic: return QColor(0xF5, 0x9E, 0x0B);
    case WorkflowNodeCategory::output: return QColor(0xEC, 0x48, 0x99);
  }
  // Reached only by a value outside the listed categories, which gets the learning green.
  return QColor(0x10, 0xB9, 0x81);
}

QString nodeGlyph(const QString& type) {
  static const QHash<QString, QString> glyphs{
      {"trigger_countdown", "⏳"},       {"trigger_mistake_event", "⚠"}, {"trigger_clerkship", "🏥"},
      {"learning_flashcard", "🗂"},      {"learning_quiz_generate", "❓"}, {"learning_mistake_review", "◎"},
      {"learning_case_thinker", "🧠"},   {"learning_knowledge_breakdown", "📖"},
      {"logic_weakness_analyzer", "📈"}, {"logic_forgetting_curve", "📉"}, {"logic_pacing_calculator", "🧮"},
      {"logic_anomaly_detector", "🛡"},  {"logic_sprint_selector", "⤴"},  {"output_daily_todo", "☑"},
      {"output_notification", "🔔"},     {"output_study_pack", "🗜"},     {"output_weekly_report", "📊"},
  };
  // An exact type wins over the prefix. A trigger without an entry of its own still gets the
  // clock, and any other unknown type the plain tile, so the result is never empty.
  if (auto it = glyphs.find(type); it != glyphs.end()) return *it;
  if (type.startsWith(QLatin1String("trigger_"))) return QStringLiteral("⏰");
  return QStringLiteral("▦");
}

// The order of the checks is the priority, because only the first two texts survive the cut at the
// end. A block with time, subject and count shows time and subject and drops the count.
QStringList keyParams(const WorkflowNode& node) {
  QStringList out;
  const Json& p = node.params;
  // Guards every at() below, which would throw on a missing key. A null value counts as absent,
  // and params that are not an object have no keys at all.
  auto has = [&](const char* key) { return p.is_object() && p.contains(key) && !p.at(key).is_null(); };
  if (has("time")) out << jsonText(p.at("time"));
  if (has("subject")) out << jsonText(p.at("subject"));
  if (has("department")) out << jsonText(p.at("department"));
  if (has("count")) {
    // The unit follows the block type: a count of 20 reads "20 张卡" on learning_flashcard, "20 例"
    // on learning_case_thinker and "20 题" on a quiz.
    const QString unit = node.type.contains(QLatin1String("flashcard")) ? QStringLiteral("张卡")
                         : node.type.contains(QLatin1String("case"))    ? QStringLiteral("例")
                                                                        : QStringLiteral("题");
    out << jsonText(p.at("count")) + QLatin1Char(' ') + unit;
  }
  if (has("strategy")) {
    const QString s = jsonText(p.at("strategy"));
    // A strategy without a label adds nothing, which leaves its place to a later parameter. An
    // unknown mode below is treated the same way.
    if (s == QLatin1String("sm2_due")) out << QStringLiteral("SM-2优先");
    else if (s == QLatin1String("forgetting_risk")) out << QStringLiteral("高遗忘");
  }
  if (has("questionType")) out << jsonText(p.at("questionType"));
  if (has("mode")) {
    static const QHash<QString, QString> modes{{"clinical_pathway", "临床路径"},
                                               {"fast_mode", "极速速通"},
                                               {"differential", "鉴别诊断"},
                                               {"exam", "考点速记"}};
    if (auto it = modes.find(jsonText(p.at("mode"))); it != modes.end()) out << *it;
  }
  if (has("dailyTimeMinutes")) out << jsonText(p.at("dailyTimeMinutes")) + QStringLiteral(" 分钟");
  // With no usable parameter the card shows the description, or the category label when that is
  // empty too, so the list has at least one text.
  if (out.isEmpty()) out << (node.description.isEmpty() ? categoryLabel(node.category) : node.description);
  return out.mid(0, 2);
}

QRectF cardRect(const WorkflowNode& node) { return {node.x, node.y, kW, kH}; }
QPointF outputPort(const WorkflowNode& node) { return {node.x + kW, node.y + 55}; }
QPointF inputPort(const WorkflowNode& node) { return {node.x, node.y + 55}; }

CardPart cardPartAt(const WorkflowNode& node, QPointF at) {
  const QPointF port = outputPort(node);
  // The port is tested before the card because its circle is centred on the right edge and half of
  // it lies outside the card. The radius of 10 is 2 more than the drawn disc. The input port has
  // no part of its own: its inner half counts as body.
  if (std::hypot(at.x() - port.x(), at.y() - port.y()) <= 10) return CardPart::outputPort;
  if (!cardRect(node).contains(at)) return CardPart::none;
  const QPointF local = at - QPointF(node.x, node.y);
  // The close zone is x 192 to 220 and y 4 to 32 within the card, around the painted mark. The
  // right limit comes from the cardRect() test above.
  if (local.x() >= kW - 28 && local.y() >= 4 && local.y() <= 32) return CardPart::close;
  if (local.x() >= kW - 70 && local.y() >= kH - 26) return CardPart::configure;
  return CardPart::body;
}

// Paints from back to front: shadow, body, border, texts, ports. Running takes precedence over
// selected and over completed. The drawing reaches past cardRect(), by 8 units at the ports and 4
// below for the shadow, so a picture of a card needs a margin around it.
void paintCard(QPainter& p, const WorkflowNode& node, const CardLook& look) {
  const QColor cat = categoryColor(node.category);
  const QColor green(0x10, 0xB9, 0x81);
  const QRectF r = cardRect(node);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Shadow: a soft offset plate (no blur, so frames stay cheap).
  QColor shadow = look.running ? rgba(0x10B981, 0.35) : look.selected ? rgba(cat.rgb(), 0.25)
                                                                      : rgba(0x000000, look.dark ? 0.30 : 0.08);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawRoundedRect(r.translated(0, 3).adjusted(-1, -1, 1, 1), 15, 15);
  // Body.
  QPainterPath body;
  body.addRoundedRect(r, 14, 14);
  p.setBrush(look.dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white));
  p.drawPath(body);
  p.save();
  // The clip makes the top strip and the footer band follow the rounded corners. It has its own
  // save and restore because it would otherwise cut the outer half of the border and the ports.
  p.setClipPath(body);
  p.fillRect(QRectF(r.x(), r.y(), kW, 4), cat);
  p.fillRect(QRectF(r.x(), r.bottom() - 26, kW, 26), look.dark ? QColor(0x0F, 0x17, 0x2A) : QColor(0xF8, 0xFA, 0xFC));
  p.restore();
  // Border by state.
  QPen border(look.running ? green : look.selected ? cat : (look.dark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0)),
              look.running || look.selected ? 2.0 : 1.2);
  p.setPen(border);
  p.setBrush(Qt::NoBrush);
  // Drawn after the strip and the footer band, which would cover its inner half.
  p.drawRoundedRect(r, 14, 14);
  // Header: icon tile, name, close mark.
  const QRectF tile(r.x() + 10, r.y() + 12, 24, 24);
  p.setPen(Qt::NoPen);
  p.setBrush(rgba(cat.rgb(), 0.15));
  p.drawRoundedRect(tile, 7, 7);
  p.setPen(cat);
  p.setFont(uiFont(13, QFont::Normal));
  p.drawText(tile, Qt::AlignCenter, nodeGlyph(node.type));
  const QColor text = look.dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x17, 0x2A);
  const QColor grey = look.dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);
  p.setPen(text);
  const QFont nameFont = uiFont(13, QFont::DemiBold);
  p.setFont(nameFont);
  // The name box runs from 40 to 188 within the card, 4 units short of the close mark's box at
  // 192.
  const QRectF nameBox(r.x() + 40, r.y() + 12, kW - 72, 24);
  p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(nameFont).elidedText(node.name, Qt::ElideRight, nameBox.width()));
  p.setPen(grey);
  p.setFont(uiFont(13, QFont::Normal));
  p.drawText(QRectF(r.right() - 28, r.y() + 12, 20, 24), Qt::AlignCenter, QStringLiteral("✕"));
  // Key parameter chips.
  const QFont chipFont = uiFont(11, QFont::Normal);
  const QFontMetricsF cfm(chipFont);
  p.setFont(chipFont);
  double cx = r.x() + 10;
  const double cy = r.y() + 46;
  for (const QString& t : keyParams(node)) {
    const double maxW = r.right() - 10 - cx;
    // Stops when less than 30 units are left. A long first text takes up to 180 plus 14 of
    // padding, which puts cx at 210 within the card and leaves nothing, so the second text is
    // dropped.
    if (maxW < 30) break;
    const QString shown = cfm.elidedText(t, Qt::ElideRight, std::min(maxW - 14, 180.0));
    const QRectF chip(cx, cy, cfm.horizontalAdvance(shown) + 14, 22);
    p.setPen(QPen(look.dark ? rgba(0x475569, 0.4) : rgba(0xE2E8F0, 0.4), 0.8));
    p.setBrush(look.dark ? rgba(0x334155, 0.6) : rgba(0xF1F5F9, 0.6));
    p.drawRoundedRect(chip, 6, 6);
    p.setPen(look.dark ? QColor(0xCB, 0xD5, 0xE1) : QColor(0x33, 0x41, 0x55));
    p.drawText(chip, Qt::AlignCenter, shown);
    cx = chip.right() + 6;
  }
  // Footer: status and the configure label.
  const QRectF foot(r.x() + 10, r.bottom() - 26, kW - 20, 26);
  p.setFont(uiFont(11, look.running ? QFont::Bold : QFont::Normal));
  // Running is asked first, so a block that is marked both completed and running shows the running
  // text.
  if (look.running) {
    p.setPen(green);
    p.drawText(foot, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("◌ 执行中..."));
  } else if (look.completed) {
    p.setPen(green);
    p.drawText(foot, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("✔ 执行完毕"));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(cat.rgb(), 0.7));
    p.drawEllipse(QPointF(foot.x() + 3, foot.center().y()), 3, 3);
    p.setPen(grey);
    p.drawText(foot.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, categoryLabel(node.category));
  }
  p.setPen(cat);
  p.setFont(uiFont(11, QFont::Normal));
  p.drawText(foot, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("⚙ 配置"));
  // Ports: a trigger has no input.
  auto port = [&](QPointF c, QColor fill) {
    // Three discs on top of each other make the ring: a half transparent rim of 8, a background
    // disc of 7 and the coloured core of 5.
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(fill.rgb(), 0.5));
    p.drawEllipse(c, 8, 8);
    p.setBrush(look.dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
    p.drawEllipse(c, 7, 7);
    p.setBrush(fill);
    p.drawEllipse(c, 5, 5);
  };
  if (node.category != WorkflowNodeCategory::trigger) port(inputPort(node), QColor(0x38, 0xBD, 0xF8));
  port(outputPort(node), green);
  p.restore();
}

void paintLinks(QPainter& p, const std::vector<WorkflowNode>& nodes, const std::vector<WorkflowConnection>& links,
                const LinkLook& look) {
  if (nodes.empty() || links.empty()) return;
  QHash<QString, const WorkflowNode*> byId;
  byId.reserve(static_cast<qsizetype>(nodes.size()));
  // The pointers refer into `nodes`, which stays unchanged during the call. If two nodes share an
  // id, the later one is used.
  for (const WorkflowNode& n : nodes) byId.insert(n.id, &n);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor green(0x10, 0xB9, 0x81);
  const QPen idle(look.dark ? rgba(0x64748B, 0.4) : rgba(0x94A3B8, 0.7), 2, Qt::SolidLine, Qt::RoundCap);
  const QPen active(rgba(0x10B981, 0.8), 3, Qt::SolidLine, Qt::RoundCap);
  const QColor arrowIdle = look.dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);
  const QColor glow = rgba(0x34D399, 0.5);
  for (const WorkflowConnection& c : links) {
    const WorkflowNode* from = byId.value(c.fromNodeId);
    const WorkflowNode* to = byId.value(c.toNodeId);
    if (!from || !to) continue;
    const QPointF s = outputPort(*from), e = inputPort(*to);
    // The bend grows with the horizontal distance but is at least 60: ports 400 apart give 180,
    // while 100 apart would give 45 and get 60. The absolute value lets a link to a block further
    // left still leave to the right and arrive from the left.
    const double d = std::max(std::abs(e.x() - s.x()) * 0.45, 60.0);
    QPainterPath path(s);
    path.cubicTo(s + QPointF(d, 0), e - QPointF(d, 0), e);
    const bool isActive = look.isRunning && look.runningNodeId &&
                          (*look.runningNodeId == c.fromNodeId || *look.runningNodeId == c.toNodeId);
    p.setPen(isActive ? active : idle);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    if (look.withDots && look.isRunning && path.length() > 0) {
      p.setPen(Qt::NoPen);
      for (int k = 0; k < 3; ++k) {
        // Spaces three dots about a third apart and wraps them at the end, as pointAtPercent()
        // takes 0 to 1. At phase 0.5 they are at 0.5, 0.83 and 0.16.
        const double t = std::fmod(k * 0.33 + look.phase, 1.0);
        const QPointF at = path.pointAtPercent(t);
        p.setBrush(glow);
        p.drawEllipse(at, 6, 6);
        p.setBrush(green);
        p.drawEllipse(at, 3.5, 3.5);
      }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isActive ? green : arrowIdle);
    // The tip lies on the input port and points right, which fits the curve because its last
    // control point is level with the end.
    const QPointF tri[3] = {e - QPointF(8, 5), e, e - QPointF(8, -5)};
    p.drawPolygon(tri, 3);
  }
  p.restore();
}

// The dots stay visible and small at the ends of the zoom: scale 0.5 would give 0.6 and gets 0.8,
// scale 2 would give 2.4 and gets 2.
double DotGrid::radius(double scale) { return std::clamp(scale * 1.2, 0.8, 2.0); }

// The offset is no part of the cache test, so panning reuses the tile and only moves its origin.
void DotGrid::paint(QPainter& p, const QRectF& area, QPointF offset, double scale, bool dark, qreal dpr) {
  const double s = spacing(scale);
  if (s <= 0) return;
  if (tile_.isNull() || scale_ != scale || dark_ != dark || dpr_ != dpr) {
    // One tile holds one dot at its top-left corner, so tiling repeats it every s.
    const int px = std::max(1, static_cast<int>(std::lround(s * dpr)));
    QPixmap tile(px, px);
    tile.fill(Qt::transparent);
    {
      // The tile's painter must end before the pixmap gets its pixel ratio and is copied, hence
      // the block. Until then one unit is one device pixel, which is why the radius is multiplied
      // by dpr.
      QPainter tp(&tile);
      tp.setRenderHint(QPainter::Antialiasing);
      tp.setPen(Qt::NoPen);
      tp.setBrush(dark ? rgba(0x334155, 0.28) : rgba(0x94A3B8, 0.35));
      const double r = radius(scale) * dpr;
      const double c = px / 2.0;
      tp.drawEllipse(QPointF(c, c), r, r);
    }
    tile.setDevicePixelRatio(dpr);
    tile_ = tile;
    scale_ = scale;
    dark_ = dark;
    dpr_ = dpr;
    ++made_;
  }
  // Taken from the tile and not from the spacing, since the tile was rounded to whole device
  // pixels and the painter repeats it at that size.
  const double tileSize = tile_.width() / dpr;
  // The dot sits in the tile's centre: shift by half a tile so dots land on multiples of s.
  double ox = std::fmod(offset.x() - tileSize / 2, tileSize);
  double oy = std::fmod(offset.y() - tileSize / 2, tileSize);
  // fmod keeps the sign of its first argument. With a tile of 28 and an offset of -10, -24 becomes
  // 4, the origin is 24 and dots fall at -10 and 18. The origin counts from the top-left corner of
  // `area`, so this holds for an area that starts at 0, 0.
  if (ox < 0) ox += tileSize;
  if (oy < 0) oy += tileSize;
  p.drawTiledPixmap(area, tile_, QPointF(tileSize - ox, tileSize - oy));
}

}  // namespace hz::automation::canvas

/*
 * Draws four anatomical views with QPainter: the spinal cord, the medulla, the brain's horizontal
 * section and the ventral brainstem with its nerves. paintSection picks the painter for a kind;
 * that painter places its shapes round a centre taken from the canvas size and lights those that
 * match the selected structure id. It then asks sectionCallout for the anchor, elbow and texts of
 * a label, and draws that label over the shapes. The spinal cord and medulla scale with the
 * canvas, while the nerves and the brain's inner structures keep fixed pixel offsets. The painters
 * share one unguarded cache of laid-out label text, so painting belongs on a single thread.
 */
#include "neurolab/ui/section_painters.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace hz::neurolab::ui {

namespace {

// Replaces the alpha instead of multiplying it, so fading an already faded colour forgets the
// first value. The colour is taken by value, which leaves the shared constants untouched.
QColor faded(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

const QColor kBlueGrey(0x60, 0x7D, 0x8B);
const QColor kCyanAccent(0x18, 0xFF, 0xFF);
const QColor kBlue(0x21, 0x96, 0xF3);

// An empty id matches no key, so with nothing selected every highlight built on this is false.
bool is(const std::optional<QString>& id, const char* key) { return id && *id == QLatin1String(key); }

// A half outline (from the top of the midline down the right side back to the midline)
// joined with its mirror image into one closed path, in coordinates around the centre.
QPainterPath mirrored(const QPainterPath& rightHalf) {
  QPainterPath path = rightHalf;
  // The mirrored copy is reversed so that it starts at the bottom, where the right half ended.
  // Joined unreversed, the outline would jump back to the top and the stroke would show a line
  // down the midline. The half must therefore begin and end at x = 0.
  path.connectPath(QTransform::fromScale(-1, 1).map(rightHalf).toReversed());
  path.closeSubpath();
  return path;
}

// The soft blur the drawings ask for, as widening strokes of falling opacity (cheap and the
// same on every machine).
void glow(QPainter& p, const QPainterPath& path, const QColor& color, double opacity, double sigma, double width = 6) {
  p.setBrush(Qt::NoBrush);
  // Each pair is extra width and share of the opacity. With sigma 5, width 6 and opacity 0.35 the
  // strokes are 6, 10 and 14 px wide at alphas of about 0.19, 0.11 and 0.05; they overlap, so the
  // glow is strongest along the path. The brush stays cleared and the pen changed afterwards, so a
  // caller sets its own again.
  const double steps[][2] = {{0.0, 0.55}, {sigma * 0.8, 0.3}, {sigma * 1.6, 0.15}};
  for (const auto& s : steps) {
    p.setPen(QPen(faded(color, opacity * s[1]), width + s[0], Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
}

// Fills the shape at 0.6 of the opacity and lets the glow soften the rim at half of it. For
// opacity 0.45 and sigma 10 that is a fill of 0.27 and strokes of 5, 13 and 21 px. It has to be
// painted before the shape that casts it.
void softShadow(QPainter& p, const QPainterPath& path, const QColor& color, double opacity, double sigma) {
  p.setPen(Qt::NoPen);
  p.setBrush(faded(color, opacity * 0.6));
  p.drawPath(path);
  glow(p, path, color, opacity * 0.5, sigma, sigma * 0.5);
}

void fillAndStroke(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& line, double width) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
  // The line is drawn after the fill and straddles the path, so half its width covers the fill's
  // edge and half lies outside.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
}

void drawLine(QPainter& p, QPointF a, QPointF b, const QColor& c, double width) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(a, b);
}

// Takes full width and height, whereas addEllipse wants radii. The 32 by 38 oval in kBrainBlocks
// thus gets radii of 16 and 19.
QPainterPath ellipse(QPointF centre, double w, double h) {
  QPainterPath path;
  path.addEllipse(centre, w / 2, h / 2);
  return path;
}

QPainterPath roundedBox(QPointF centre, double w, double h, double r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), r, r);
  return path;
}

QFont sectionFont(double px, int weight, double spacing = 0) {
  QFont f;
  // Pixel sizes are whole numbers and must be above zero, hence the rounding and the floor of 1.
  // Halves round up: the callout's 11.5 and 9.5 become 12 and 10 px.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  f.setWeight(static_cast<QFont::Weight>(weight));
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

// A callout's two lines, laid out once per text, width and colours and then reused.
struct CalloutText {
  // Both layouts share one coordinate space: the subtitle's lines start at the y where the title's
  // ended. One draw position therefore serves both.
  QTextLayout title;
  QTextLayout subtitle;
  // The bare text, rounded up to whole pixels. The painters add the padding when they build the
  // box.
  QSizeF size;
};

// Both y and width carry over between calls: y goes on from the previous paragraph and width keeps
// the widest line so far. If the title takes two lines of 14 px, the subtitle starts at y = 28.
void layoutParagraph(QTextLayout& layout, double wrap, double& y, double& width) {
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width must be set first, because it decides how much text the line takes and so its
    // height and natural width.
    line.setLineWidth(wrap);
    line.setPosition(QPointF(0, y));
    y += line.height();
    width = std::max(width, line.naturalTextWidth());
  }
  layout.endLayout();
}

// The reference stays good until a later call with a new text or wrap empties the cache. Each
// painter uses it up before asking for another, and code that wants to keep the text has to copy
// out what it needs.
const CalloutText& calloutText(const QString& title, const QString& subtitle, double wrap) {
  // QTextLayout can't be copied but QHash needs copyable values, so the entries sit behind shared
  // pointers.
  static QHash<QString, std::shared_ptr<CalloutText>> cache;
  // The separator keeps \"ab\" + \"c\" apart from \"a\" + \"bc\". The wrap width is rounded to one
  // decimal, so 220.01 and 220.04 share an entry. Colours are not part of the key: they come from
  // the pen at drawing time, and light and dark mode reuse the same layout.
  const QString key = title + QChar(0x1F) + subtitle + QChar(0x1F) + QString::number(wrap, 'f', 1);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return **it;
  // The spinal and medulla wrap widths follow the canvas width, so resizing keeps adding entries.
  // The test runs before the insert, so the cache holds at most 65 entries before it is emptied.
  if (cache.size() > 64) cache.clear();
  auto text = std::make_shared<CalloutText>();
  text->title.setText(title);
  text->title.setFont(sectionFont(11.5, 700));
  text->subtitle.setText(subtitle);
  text->subtitle.setFont(sectionFont(9.5, 600));
  double y = 0;
  double width = 0;
  layoutParagraph(text->title, wrap, y, width);
  layoutParagraph(text->subtitle, wrap, y, width);
  text->size = QSizeF(std::ceil(width), std::ceil(y));
  cache.insert(key, text);
  return *text;
}

// The caller passes a box that already includes padding, and textAt as the title's top left
// corner. The border colour also serves the subtitle, while the title takes the theme's text
// colour. The fill is nearly opaque and hides the end of a leader line drawn earlier.
void drawLabelBox(QPainter& p, const QRectF& box, const CalloutText& text, QPointF textAt, const QColor& border, double fillOpacity,
                  bool dark) {
  p.setPen(QPen(border, 1.2));
  p.setBrush(faded(dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white), fillOpacity));
  p.drawRoundedRect(box, 6, 6);
  p.setPen(dark ? QColor(Qt::white) : QColor(0x0F, 0x17, 0x2A));
  text.title.draw(&p, textAt);
  p.setPen(border);
  text.subtitle.draw(&p, textAt);
}

void anchorDot(QPainter& p, QPointF at, const QColor& color, bool ring) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(at, 4, 4);
  if (!ring) return;
  p.setBrush(Qt::NoBrush);
  // A 2 px pen on radius 7 covers 6 to 8 px from the centre, which leaves a 2 px gap round the 4
  // px dot.
  p.setPen(QPen(faded(color, 0.4), 2));
  p.drawEllipse(at, 7, 7);
}

void drawPolyline(QPainter& p, std::initializer_list<QPointF> points, const QColor& color) {
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const std::vector<QPointF> pts(points);
  p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
}

// The orientation labels: a text placed by an anchor and an alignment of its box.
void orientationText(QPainter& p, const QString& text, QPointF anchor, Qt::Alignment align, const QFont& font, const QColor& color) {
  p.setFont(font);
  p.setPen(color);
  const QFontMetricsF fm(font);
  // The box is measured from the text itself, so the alignment moves the box about the anchor and
  // the text then fills it from its top left corner.
  const QSizeF s(fm.horizontalAdvance(text), fm.height());
  QPointF topLeft = anchor;
  // Left and top need no shift because the anchor already is that corner. A right-aligned text
  // anchored at w - 12 ends 12 px from the canvas's right edge.
  if (align & Qt::AlignHCenter) topLeft.rx() -= s.width() / 2;
  else if (align & Qt::AlignRight) topLeft.rx() -= s.width();
  if (align & Qt::AlignVCenter) topLeft.ry() -= s.height() / 2;
  else if (align & Qt::AlignBottom) topLeft.ry() -= s.height();
  p.drawText(QRectF(topLeft, s), Qt::AlignLeft | Qt::AlignTop, text);
}

struct CalloutRow {
  // Matched as Latin-1 against the selected id, so it must stay plain ASCII. The title and
  // subtitle are read as UTF-8.
  const char* id;
  double ax, ay;  // in units of the frame's scale lengths (spinal, medulla) or px (brain, nerves)
  QRgb color;
  // Chooses the side of the label, not of the structure: midline structures in the spinal table
  // have it false and are labelled on the right.
  bool left;
  const char* title;
  const char* subtitle;
};

// The anchors repeat positions used in paintSpinalCordSection: (-0.56, -0.18) is the centre of the
// left corticospinal oval, (-0.28, 0.46) that of the left ventral horn, and (0, 0.72) the artery's
// dot. Moving a shape there means moving its row here too.
const CalloutRow kSpinalCallouts[] = {
    {"spinal_lateral_corticospinal", -0.56, -0.18, 0xFFEF4444, true, "皮质脊髓侧束 (下行随意运动)", "同侧受损 -> 中枢性痉挛瘫 (腱反射亢进/Babinski+)"},
    {"spinal_dorsal_column", -0.24, -0.58, 0xFF3B82F6, true, "脊髓后索 (薄束与楔束)", "传导同侧深感觉(关节位置觉/振动觉)与精细触觉"},
    {"spinal_spinothalamic_tract", -0.6, 0.28, 0xFFF97316, true, "脊髓丘脑侧束 (对侧痛温觉)", "传导对侧躯体痛温觉(上升1-2节段交叉)"},
    {"spinal_anterior_horn", -0.28, 0.46, 0xFF8B5CF6, true, "脊髓前角 (下运动神经元胞体)", "支配肌群弛缓性瘫痪、肌萎缩、肌束震颤"},
    {"anterior_white_commissure", 0, 0.24, 0xFF10B981, false, "白质前连合 (痛温觉交叉区)", "双侧节段性分离性感觉障碍(触觉与深感觉完好)"},
    {"spinal_subacute_combined_degeneration", -0.24, -0.58, 0xFF6366F1, true, "SCD 联合变性 (后索+侧索受损)",
     "深感觉丧失(踩棉花感/Romberg+) + 痉挛瘫"},
    {"anterior_spinal_artery", 0, 0.72, 0xFFEF4444, false, "脊髓前动脉综合征 (腹侧2/3梗死)", "双侧瘫痪+痛温觉丧失；背侧后索深感觉完好保留！"},
};
// These share the medulla painter's coordinates: (-0.2, 0.75) is the centre of the left pyramid
// and (-0.16, 0.4) that of the rounded box beside the midline.
const CalloutRow kBrainstemCallouts[] = {
    {"medulla_lateral_wallenberg", -0.65, -0.35, 0xFFFFC107, true, "延髓背外侧 (Wallenberg危险三角)", "疑核(球麻痹)+三叉脊束(面痛温)+脊髓丘脑(身痛温)"},
    {"medulla_medial_dejerine", -0.16, 0.4, 0xFFFFC107, true, "延髓前内侧部 (Dejerine综合征)", "同侧舌肌瘫痪萎缩 + 对侧偏瘫与深感觉丧失"},
    {"medulla_pyramid_crossing", -0.2, 0.75, 0xFFFFC107, true, "延髓锥体及锥体交叉", "皮质脊髓束80%~85%在此斜行跨中线交叉"},
};
// Each anchor equals the outer end of the trunk with the same key in kTrunks. The three trunks
// with no row here still light up when selected, but get no callout.
const CalloutRow kCranialCallouts[] = {
    {"cn_3_oculomotor", -32, -78, 0xFFFFC107, true, "动眼神经 (CN III)", "脚间窝出脑 -> 上睑下垂、瞳孔散大、眼外斜"},
    {"cn_7_facial", -82, 40, 0xFFFFC107, true, "面神经 (CN VII)", "桥延沟外侧出脑 -> 周围性面瘫(同侧额纹消失闭眼无力)"},
    {"cn_12_hypoglossal", -65, 82, 0xFFFFC107, true, "舌下神经 (CN XII)", "橄榄前沟穿出 -> 伸舌偏向患侧伴肌萎缩震颤"},
    {"optic_nerve", -80, -120, 0xFFFFC107, true, "视神经 (CN II)", "同侧全盲伴直接对光反射丧失 (RAPD+)"},
};

// Taking the array by reference lets one function serve tables of different length. The result is
// null for an empty or unknown id; otherwise it points into a static table and stays valid.
template <std::size_t N>
const CalloutRow* findRow(const CalloutRow (&rows)[N], const std::optional<QString>& id) {
  if (!id) return nullptr;
  for (const CalloutRow& r : rows)
    if (*id == QLatin1String(r.id)) return &r;
  return nullptr;
}

// The brain section's ovals: key, label, offset from X and from the centre's y, size, colour.
struct BrainBlock {
  const char* key;
  const char* label;
  // The horizontal offset counts outwards from X on either side of the midline. With X 55 px from
  // the centre, the first oval sits 55 + 14 = 69 px out on both sides.
  double dx, dy, w, h;
  QRgb color;
};
const BrainBlock kBrainBlocks[] = {
    {"caudate_nucleus", "尾状核", 14, -42, 32, 38, 0xFF64748B},
    {"thalamus_vpl", "丘脑 (VPL核)", 18, 24, 44, 58, 0xFF3B82F6},
    {"lentiform_nucleus", "豆状核", 68, -5, 46, 64, 0xFF0D9488},
};

// The points are those of the left-hand copy, in pixels from cranialCentre; the painter flips x
// for the right. The last number is the unlit line width.
const NerveTrunk kTrunks[7] = {
    {"optic_nerve", {-42, -102}, {-80, -120}, QColor(0x3B, 0x82, 0xF6), 3},
    {"cn_3_oculomotor", {-12, -58}, {-32, -78}, QColor(0xEF, 0x44, 0x44), 3},
    {"cn_5_trigeminal", {-68, -10}, {-110, -12}, QColor(0xF5, 0x9E, 0x0B), 4.5},
    {"cn_6_abducens", {-16, 25}, {-22, 55}, QColor(0x10, 0xB9, 0x81), 3},
    {"cn_7_facial", {-44, 24}, {-82, 40}, QColor(0x8B, 0x5C, 0xF6), 3.5},
    {"auditory_cochlea_nerve", {-58, 22}, {-105, 35}, QColor(0x06, 0xB6, 0xD4), 3},
    {"cn_12_hypoglossal", {-28, 65}, {-65, 82}, QColor(0xEA, 0xB3, 0x08), 3},
};

// Finds the label for the left-hand copy of a brain structure. On a 400 by 400 canvas the centre
// is (200, 200) and x is 145, so the thalamus is anchored at (127, 224) with its elbow at (103,
// 204). The offsets must match those in paintBrainSection.
std::optional<SectionCallout> brainCalloutFor(QSizeF size, const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  const QPointF c(size.width() / 2, size.height() / 2);
  const double x = c.x() - 55;  // the left copy
  SectionCallout out;
  out.color = kSectionAmber;
  bool found = false;
  for (const BrainBlock& b : kBrainBlocks)
    if (*id == QLatin1String(b.key)) {
      out.anchor = QPointF(x - b.dx, c.y() + b.dy);
      out.title = QString::fromUtf8(b.label);
      out.subtitle = QStringLiteral("已锁定深部核团，详见右侧机制解析卡");
      found = true;
    }
  if (*id == QLatin1String("internal_capsule_genu")) {
    // The same point as the bend of the left internal capsule in paintBrainSection.
    out.anchor = QPointF(x - 36, c.y() - 12);
    out.title = QStringLiteral("内囊膝部 (皮质核束)");
    out.subtitle = QStringLiteral("对侧中枢性面瘫+伸舌偏斜；肢体不瘫");
    found = true;
  } else if (*id == QLatin1String("visual_cortex_v1")) {
    out.anchor = QPointF(c.x() - 28, c.y() + 124);
    out.title = QStringLiteral("枕叶距状裂视皮层 (V1)");
    out.subtitle = QStringLiteral("对侧同向偏盲，伴黄斑回避");
    found = true;
  }
  // Some ids light an area without having a label, such as the posterior limb and the optic
  // radiation. They end here, and the painter then draws no callout.
  if (!found) return std::nullopt;
  out.elbow = out.anchor + QPointF(-24, -20);
  return out;
}

}  // namespace

SectionFrame spinalFrame(QSizeF size) {
  // One radius taken from the tighter dimension keeps the cord's proportions on a canvas of any
  // shape. For 400 by 300 it is min(168, 138) = 138, which gives a = 131.1 and b = 107.64 round
  // the centre (200, 144).
  const double r = std::min(0.42 * size.width(), 0.46 * size.height());
  return {QPointF(size.width() / 2, 0.48 * size.height()), 0.95 * r, 0.78 * r};
}

SectionFrame brainstemFrame(QSizeF size) {
  // Width and height scale apart here, so the medulla stretches with the canvas: 400 by 300 gives
  // a = 168 and b = 114.
  return {QPointF(size.width() / 2, 0.48 * size.height()), 0.42 * size.width(), 0.38 * size.height()};
}

// Just the centre follows the canvas. The nerve drawing round it has a fixed pixel size.
QPointF cranialCentre(QSizeF size) { return QPointF(size.width() / 2, 0.48 * size.height()); }

const NerveTrunk (&cranialTrunks())[7] { return kTrunks; }

// One id may light several areas: the combined degeneration takes the dorsal columns and the
// corticospinal tracts, while the anterior artery takes the tracts and horns and leaves the dorsal
// columns plain.
SpinalHighlights spinalHighlights(const std::optional<QString>& id) {
  SpinalHighlights h;
  h.dorsalColumns = is(id, "spinal_dorsal_column") || is(id, "spinal_subacute_combined_degeneration");
  h.corticospinal = is(id, "spinal_lateral_corticospinal") || is(id, "spinal_subacute_combined_degeneration") ||
                    is(id, "anterior_spinal_artery");
  h.spinothalamic = is(id, "spinal_spinothalamic_tract") || is(id, "anterior_spinal_artery");
  h.anteriorHorns = is(id, "spinal_anterior_horn") || is(id, "anterior_spinal_artery");
  h.commissure = is(id, "anterior_white_commissure");
  return h;
}

BrainstemHighlights brainstemHighlights(const std::optional<QString>& id) {
  // Filled by position, so the order must follow the members' declaration: pyramids, dejerine,
  // wallenberg, hypoglossal. A swapped pair of flags would still compile and light the wrong area.
  return {is(id, "medulla_pyramid_crossing"), is(id, "medulla_medial_dejerine"), is(id, "medulla_lateral_wallenberg"),
          is(id, "cn_12_hypoglossal")};
}

BrainHighlights brainHighlights(const std::optional<QString>& id) {
  BrainHighlights h;
  // The painter lights the three ovals by comparing the id with the keys in kBrainBlocks, so these
  // strings and those keys have to change together.
  h.caudate = is(id, "caudate_nucleus");
  h.thalamus = is(id, "thalamus_vpl");
  h.lentiform = is(id, "lentiform_nucleus");
  h.genu = is(id, "internal_capsule_genu");
  h.posteriorLimb = is(id, "internal_capsule_posterior") || is(id, "corticospinal_tract");
  // Three ids share one drawn band, so selecting a part of the radiation lights all of it.
  h.radiation = is(id, "optic_radiations") || is(id, "meyer_loop") || is(id, "dorsal_optic_radiation");
  h.visualCortex = is(id, "visual_cortex_v1");
  return h;
}

// Passes the id on when a trunk carries it and gives nothing otherwise, so an id that belongs to
// another section lights no nerve.
std::optional<QString> cranialHighlight(const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const NerveTrunk& t : kTrunks)
    if (*id == QLatin1String(t.key)) return *id;
  return std::nullopt;
}

// Works out the label's geometry and text without painting. Positions are in canvas coordinates,
// counted from the top left corner, and the result is empty when the section has no label for the
// id.
std::optional<SectionCallout> sectionCallout(SectionKind kind, QSizeF size, const SectionInput& in) {
  const auto& id = in.selectedStructureId;
  switch (kind) {
    case SectionKind::spinalCord: {
      const CalloutRow* row = findRow(kSpinalCallouts, id);
      if (!row) return std::nullopt;
      const SectionFrame f = spinalFrame(size);
      // The elbow stays empty at first because it depends on the finished anchor. On a 400 by 300
      // canvas the lateral corticospinal row lands at about (126.6, 124.6); that is above the
      // middle at 150, so the elbow goes 30 px left and 24 px down, to (96.6, 148.6).
      SectionCallout out{f.centre + QPointF(row->ax * f.a, row->ay * f.b), {}, QColor::fromRgb(row->color), row->left,
                         QString::fromUtf8(row->title), QString::fromUtf8(row->subtitle)};
      // Towards the label side, and towards the canvas's vertical middle.
      out.elbow = out.anchor + QPointF(row->left ? -30 : 30, out.anchor.y() > size.height() / 2 ? -24 : 24);
      return out;
    }
    case SectionKind::brainstem: {
      const CalloutRow* row = findRow(kBrainstemCallouts, id);
      if (!row) return std::nullopt;
      const SectionFrame f = brainstemFrame(size);
      const QPointF anchor = f.centre + QPointF(row->ax * f.a, row->ay * f.b);
      // The anchors in this table all lie left of the midline, so the label goes left and the
      // elbow up and to the left.
      return SectionCallout{anchor, anchor + QPointF(-25, -20), kSectionAmber, true, QString::fromUtf8(row->title),
                            QString::fromUtf8(row->subtitle)};
    }
    case SectionKind::brain: return brainCalloutFor(size, id);
    case SectionKind::cranialNerves: {
      const CalloutRow* row = findRow(kCranialCallouts, id);
      if (!row) return std::nullopt;
      const QPointF anchor = cranialCentre(size) + QPointF(row->ax, row->ay);
      return SectionCallout{anchor, anchor + QPointF(-20, -16), kSectionAmber, true, QString::fromUtf8(row->title),
                            QString::fromUtf8(row->subtitle)};
    }
  }
  return std::nullopt;
}

// ---- the spinal cord ----

QRectF spinalSideMark(QSizeF size, bool left) {
  // Where "左 (L)" and "右 (R)" stand at the sides, a little wider than their text.
  const double w = size.width(), h = size.height();
  // Built round the same 0.48 h line on which paintSpinalCordSection centres the two side texts.
  // If those texts move, this must move with them, or the callout box will dodge the wrong spot.
  return left ? QRectF(8, 0.48 * h - 11, 52, 22) : QRectF(w - 60, 0.48 * h - 11, 52, 22);
}

// atY is the wanted vertical middle, and the box keeps 16 px from the edge on the label's side.
// The result may sit higher or lower than asked, so the leader line has to use the returned box.
QRectF spinalCalloutBox(QSizeF size, bool labelLeft, double atY, QSizeF box) {
  const double w = size.width(), h = size.height();
  QRectF r(labelLeft ? 16 : w - 16 - box.width(), atY - box.height() / 2, box.width(), box.height());
  // The callout never hides which side is the patient's left: it moves below (or above) the mark.
  const QRectF mark = spinalSideMark(size, labelLeft);
  // On a 300 px high canvas the left mark spans y 133 to 155. A 32 px box wanted at 148.6 would
  // cover 132.6 to 164.6, so its top moves to 159. It goes above the mark when the lower place
  // would come within 24 px of the bottom edge.
  if (r.intersects(mark)) {
    if (mark.bottom() + 4 + r.height() <= h - 24) r.moveTop(mark.bottom() + 4);
    else r.moveBottom(mark.top() - 4);
  }
  return r;
}

void paintSpinalCordSection(QPainter& p, QSizeF size, const SectionInput& in) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = in.isDark;
  const double w = size.width();
  const double h = size.height();
  const SectionFrame f = spinalFrame(size);
  const double A = f.a;
  const double B = f.b;

  // The medical grid.
  p.setPen(QPen(dark ? faded(kCyanAccent, 0.04) : faded(kBlueGrey, 0.05), 1));
  // The grid is drawn before the painter moves to the cord's centre, so its lines count from the
  // canvas corner.
  for (double x = 0; x < w; x += 20) p.drawLine(QPointF(x, 0), QPointF(x, h));
  for (double y = 0; y < h; y += 20) p.drawLine(QPointF(0, y), QPointF(w, y));

  p.translate(f.centre);
  // The cord's outline: the right half from the posterior median sulcus round to the top of
  // the anterior median fissure.
  QPainterPath half;
  // Qt's y axis points down, so negative y is the posterior side at the top of the picture.
  half.moveTo(0, -0.92 * B);
  half.cubicTo(0.08 * A, -0.99 * B, 0.3 * A, -1.0 * B, 0.5 * A, -0.97 * B);
  half.cubicTo(0.82 * A, -0.9 * B, A, -0.55 * B, A, -0.15 * B);
  half.cubicTo(A, 0.35 * B, 0.66 * A, 0.95 * B, 0.3 * A, 1.0 * B);
  half.cubicTo(0.18 * A, 1.02 * B, 0.1 * A, 1.0 * B, 0.08 * A, 0.98 * B);
  // The half stops 2 px short of the midline, so with its mirror image it leaves a cleft that
  // narrows to 4 px at its deep end.
  half.lineTo(2, 0.38 * B);
  half.lineTo(0, 0.38 * B);
  const QPainterPath cord = mirrored(half);
  // Shifted down 4 px and painted first, so that the cord covers its middle and just the soft rim
  // shows.
  softShadow(p, cord.translated(0, 4), Qt::black, dark ? 0.45 : 0.12, 10);
  fillAndStroke(p, cord, dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xF8, 0xFA, 0xFC), dark ? QColor(0x47, 0x55, 0x69) : QColor(0x94, 0xA3, 0xB8),
                2);

  const SpinalHighlights lit = spinalHighlights(in.selectedStructureId);
  // Paints one region in a plain or lit state. The theme affects just the unlit fill; a lit region
  // uses one fill opacity for both themes. The order matters: the glow goes over the fill and the
  // sharp outline over the glow, which would otherwise blur the edge.
  auto tract = [&](const QPainterPath& path, QColor plain, QColor bright, bool on, double fillOn, double fillDark, double fillLight,
                   double lineOn, double lineOff, double lineOffAlpha, double glowAlpha, double sigma) {
    const QColor c = on ? bright : plain;
    p.setPen(Qt::NoPen);
    p.setBrush(faded(c, on ? fillOn : (dark ? fillDark : fillLight)));
    p.drawPath(path);
    if (on) glow(p, path, c, glowAlpha, sigma);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(on ? c : faded(c, lineOffAlpha), on ? lineOn : lineOff, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  };
  // The dorsal columns, with the line between the gracile and the cuneate fasciculus.
  for (const double s : {-1.0, 1.0}) {
    QPainterPath wedge;
    // The wedges stay 2 px off the midline, which leaves room for the posterior septum drawn
    // later.
    wedge.moveTo(s * 2, -0.92 * B);
    wedge.lineTo(s * 2, -0.14 * B);
    wedge.cubicTo(s * 0.2 * A, -0.22 * B, s * 0.42 * A, -0.6 * B, s * 0.6 * A, -0.8 * B);
    wedge.quadTo(s * 0.32 * A, -1.0 * B, s * 2, -0.92 * B);
    tract(wedge, QColor(0x3B, 0x82, 0xF6), QColor(0x0E, 0xA5, 0xE9), lit.dorsalColumns, 0.6, 0.16, 0.12, 2.2, 1, 0.4, 0.35, 5);
    drawLine(p, QPointF(s * 0.28 * A, -0.92 * B), QPointF(s * 0.12 * A, -0.28 * B),
             faded(lit.dorsalColumns ? QColor(0x0E, 0xA5, 0xE9) : QColor(0x3B, 0x82, 0xF6), 0.5), 1);
  }
  for (const double s : {-1.0, 1.0})
    tract(ellipse(QPointF(s * 0.56 * A, -0.18 * B), 0.34 * A, 0.42 * B), QColor(0xEF, 0x44, 0x44), QColor(0xF5, 0x9E, 0x0B),
          lit.corticospinal, 0.65, 0.18, 0.14, 2.5, 1.2, 0.45, 0.4, 6);
  for (const double s : {-1.0, 1.0}) {
    QPainterPath crescent;
    crescent.moveTo(s * 0.62 * A, -0.02 * B);
    crescent.quadTo(s * 0.74 * A, -0.01 * B, s * 0.78 * A, 0.05 * B);
    crescent.quadTo(s * 0.76 * A, 0.36 * B, s * 0.58 * A, 0.55 * B);
    crescent.quadTo(s * 0.49 * A, 0.54 * B, s * 0.42 * A, 0.48 * B);
    // The last curve returns to the starting point, so the crescent's outline is closed without
    // closeSubpath.
    crescent.quadTo(s * 0.6 * A, 0.26 * B, s * 0.62 * A, -0.02 * B);
    tract(crescent, QColor(0xF9, 0x73, 0x16), QColor(0xEA, 0xB3, 0x08), lit.spinothalamic, 0.65, 0.16, 0.12, 2.5, 1, 0.4, 0.35, 5);
  }

  // The grey matter: the butterfly, the ventral horns when lit, the central canal.
  QPainterPath g;
  // The half starts on the midline at 0 and returns to it at 0.16 B. Mirrored, the two ends form
  // the grey bar that joins the wings and holds the central canal at its middle, 0.08 B.
  g.moveTo(0, 0);
  g.lineTo(0.08 * A, 0);
  g.cubicTo(0.16 * A, -0.22 * B, 0.3 * A, -0.58 * B, 0.4 * A, -0.71 * B);
  g.quadTo(0.46 * A, -0.74 * B, 0.46 * A, -0.64 * B);
  g.cubicTo(0.42 * A, -0.42 * B, 0.3 * A, -0.22 * B, 0.28 * A, -0.05 * B);
  g.quadTo(0.34 * A, -0.02 * B, 0.36 * A, 0.06 * B);
  g.quadTo(0.33 * A, 0.1 * B, 0.31 * A, 0.13 * B);
  g.cubicTo(0.38 * A, 0.22 * B, 0.42 * A, 0.36 * B, 0.38 * A, 0.46 * B);
  g.cubicTo(0.35 * A, 0.56 * B, 0.26 * A, 0.61 * B, 0.2 * A, 0.58 * B);
  g.cubicTo(0.12 * A, 0.52 * B, 0.1 * A, 0.26 * B, 0.08 * A, 0.16 * B);
  g.lineTo(0, 0.16 * B);
  fillAndStroke(p, mirrored(g), faded(dark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1), 0.55),
                dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B), 1.6);
  // The butterfly already shows the unlit horns, so the ovals are added on top just for a
  // selection.
  if (lit.anteriorHorns)
    for (const double s : {-1.0, 1.0}) {
      const QPainterPath horn = ellipse(QPointF(s * 0.28 * A, 0.46 * B), 0.28 * A, 0.26 * B);
      const QColor violet(0x8B, 0x5C, 0xF6);
      glow(p, horn, violet, 0.4, 5);
      fillAndStroke(p, horn, faded(violet, 0.75), violet, 2.5);
    }
  p.setPen(Qt::NoPen);
  p.setBrush(dark ? QColor(Qt::white) : QColor(0x0F, 0x17, 0x2A));
  p.drawEllipse(QPointF(0, 0.08 * B), 3.2, 3.2);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(dark ? faded(kCyanAccent, 0.6) : faded(kBlue, 0.4), 1));
  p.drawEllipse(QPointF(0, 0.08 * B), 5, 5);

  // The anterior white commissure.
  {
    const bool on = lit.commissure;
    const QColor green = on ? QColor(0x34, 0xD3, 0x99) : QColor(0x10, 0xB9, 0x81);
    // Sits in front of the grey bar, which ends at 0.16 B, and behind the fissure, which starts at
    // 0.38 B. Its middle at 0.24 B is the callout's anchor.
    const QRectF box(-0.12 * A, 0.19 * B, 0.24 * A, 0.1 * B);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    if (on) glow(p, path, green, 0.5, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(faded(green, on ? 0.75 : (dark ? 0.25 : 0.2)));
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(on ? green : faded(green, 0.6), on ? 2.5 : 1.2));
    p.drawPath(path);
    const QColor cross = on ? QColor(Qt::white) : faded(green, 0.8);
    // The 2 px inset keeps the cross inside the border. With A = 131.1 and B = 107.64 the box is
    // about 31.5 by 10.8 px and the cross fills 27.5 by 6.8.
    const QRectF inner = box.adjusted(2, 2, -2, -2);
    drawLine(p, inner.topLeft(), inner.bottomRight(), cross, 1.2);
    drawLine(p, inner.bottomLeft(), inner.topRight(), cross, 1.2);
  }

  // The fissure, the anterior spinal artery and the posterior septum.
  drawLine(p, QPointF(0, 0.4 * B), QPointF(0, 0.98 * B), dark ? QColor(0x0F, 0x17, 0x2A) : QColor(0xCB, 0xD5, 0xE1), 3);
  p.setPen(QPen(faded(Qt::white, 0.7), 1));
  p.setBrush(QColor(0xEF, 0x44, 0x44));
  // Comes after the fissure line, which would otherwise run across the artery.
  p.drawEllipse(QPointF(0, 0.72 * B), 3.5, 3.5);
  drawLine(p, QPointF(0, -0.92 * B), QPointF(0, -0.12 * B), faded(dark ? QColor(0x64, 0x74, 0x8B) : QColor(0x94, 0xA3, 0xB8), 0.8), 1.6);
  // Back to canvas coordinates, in which the callout and the orientation texts are given. Left
  // translated, they would all be off by the cord's centre.
  p.translate(-f.centre);

  if (const auto c = sectionCallout(SectionKind::spinalCord, size, in)) {
    anchorDot(p, c->anchor, c->color, true);
    // The leader ends 24 px from the canvas edge, which is 8 px inside the box.
    const double m = c->labelLeft ? 24 : w - 24;
    const CalloutText& text = calloutText(c->title, c->subtitle, 0.55 * w);
    // The 16 and 8 px are twice the 8 and 4 px by which the text is set in from the box's corner
    // below. Change both together to keep the text centred.
    const double bw = text.size.width() + 16;
    const double bh = text.size.height() + 8;
    const QRectF box = spinalCalloutBox(size, c->labelLeft, c->elbow.y(), QSizeF(bw, bh));
    // The leader takes its height from the box and not from the elbow, so it still meets the box
    // after a move away from the side mark. It is drawn first so that the box covers its end.
    drawPolyline(p, {c->anchor, QPointF(c->elbow.x(), box.center().y()), QPointF(m, box.center().y())}, c->color);
    drawLabelBox(p, box, text, box.topLeft() + QPointF(8, 4), c->color, 0.92, dark);
  }

  const QFont font = sectionFont(10, 600, 0.5);
  const QColor tone = dark ? faded(Qt::white, 0.6) : faded(Qt::black, 0.54);
  orientationText(p, QStringLiteral("背侧 (Posterior / 后)"), QPointF(w / 2, 8), Qt::AlignHCenter | Qt::AlignTop, font, tone);
  // With bottom alignment the text's lower edge stands 18 px above the canvas edge. The medulla
  // and brain painters align to the top, so their text starts at that height.
  orientationText(p, QStringLiteral("腹侧 (Anterior / 前)"), QPointF(w / 2, h - 18), Qt::AlignHCenter | Qt::AlignBottom, font, tone);
  orientationText(p, QStringLiteral("左 (L)"), QPointF(12, 0.48 * h), Qt::AlignLeft | Qt::AlignVCenter, font, tone);
  orientationText(p, QStringLiteral("右 (R)"), QPointF(w - 12, 0.48 * h), Qt::AlignRight | Qt::AlignVCenter, font, tone);
  p.restore();
}

// ---- the medulla ----

void paintBrainstemSection(QPainter& p, QSizeF size, const SectionInput& in) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = in.isDark;
  const double w = size.width();
  const double h = size.height();
  const SectionFrame f = brainstemFrame(size);
  const double A = f.a;
  const double B = f.b;
  const BrainstemHighlights lit = brainstemHighlights(in.selectedStructureId);
  p.translate(f.centre);

  // The outline starts on the midline at -0.36 B and rises to the side, so that its mirrored form
  // has a V-shaped dip at the top. The ventricle's floor below fills that dip using the same three
  // corners; they must change together.
  QPainterPath half;
  half.moveTo(0, -0.36 * B);
  half.lineTo(0.65 * A, -0.85 * B);
  half.cubicTo(0.84 * A, -0.7 * B, 0.9 * A, -0.3 * B, 0.9 * A, 0);
  half.cubicTo(0.9 * A, 0.5 * B, 0.62 * A, 1.0 * B, 0.26 * A, 1.0 * B);
  half.cubicTo(0.12 * A, 1.0 * B, 0.04 * A, 0.99 * B, 2, 0.98 * B);
  // The two halves keep 2 px from the midline between 0.98 B and 0.55 B, which leaves the fissure
  // as a 4 px slit.
  half.lineTo(2, 0.55 * B);
  half.lineTo(0, 0.55 * B);
  fillAndStroke(p, mirrored(half), dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xF8, 0xFA, 0xFC), dark ? QColor(0x47, 0x55, 0x69) : QColor(0x94, 0xA3, 0xB8),
                2);

  // The floor of the fourth ventricle.
  QPainterPath floor;
  floor.moveTo(-0.65 * A, -0.85 * B);
  floor.lineTo(0, -0.36 * B);
  floor.lineTo(0.65 * A, -0.85 * B);
  floor.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(faded(dark ? QColor(0x0F, 0x17, 0x2A) : QColor(0xE2, 0xE8, 0xF0), 0.8));
  p.drawPath(floor);

  // A lit area turns amber in both fill and line; its own colour shows just when unlit, with the
  // fill opacity depending on the theme.
  auto area = [&](const QPainterPath& path, const QColor& plain, bool on, double onFill, double darkFill, double lightFill) {
    const QColor c = on ? kSectionAmber : plain;
    fillAndStroke(p, path, faded(c, on ? onFill : (dark ? darkFill : lightFill)), c, on ? 2.5 : 1.2);
  };
  for (const double s : {-1.0, 1.0})
    area(ellipse(QPointF(s * 0.2 * A, 0.75 * B), 0.26 * A, 0.36 * B), QColor(0xEF, 0x44, 0x44), lit.pyramids, 0.75, 0.25, 0.25);

  // The inferior olives: wavy C shapes of fixed size opening towards the midline.
  for (const double s : {-1.0, 1.0}) {
    const QPointF o(s * 0.62 * A, 0.2 * B);
    QPainterPath olive;
    const int n = 48;
    // Runs from 50 to 310 degrees in 48 steps, 49 points in all. The missing 100 degrees are the
    // C's opening.
    for (int i = 0; i <= n; ++i) {
      const double t = 50.0 + 260.0 * i / n;  // degrees
      const double rad = t * M_PI / 180.0;
      // Seven waves per full turn make about five ripples over the 260 degrees drawn. They vary
      // the radius by 12 percent, so the 16 px half width moves between about 14.1 and 17.9.
      const double wave = 1 + 0.12 * std::sin(rad * 7);
      // The left olive runs round its left side and opens to the right; the right one mirrors it.
      const QPointF placed(o.x() - s * 16 * wave * std::cos(rad), o.y() - 25 * wave * std::sin(rad));
      if (i == 0) olive.moveTo(placed);
      else olive.lineTo(placed);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(faded(dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B), 0.6), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(olive);
  }

  // Drawn on the left alone, without the loop over both sides that the pyramids use. The
  // quadrilateral and the hypoglossal line that follow are one-sided too.
  area(roundedBox(QPointF(-0.16 * A, 0.4 * B), 0.24 * A, 0.65 * B, 8), QColor(0x3B, 0x82, 0xF6), lit.dejerine, 0.7, 0.2, 0.12);
  {
    QPainterPath quad;
    quad.moveTo(-0.46 * A, -0.05 * B);
    quad.lineTo(-0.85 * A, -0.15 * B);
    quad.lineTo(-0.75 * A, -0.65 * B);
    quad.lineTo(-0.4 * A, -0.4 * B);
    quad.closeSubpath();
    // The glow comes before the shape, whose outline then stays crisp on top of it.
    if (lit.wallenberg) glow(p, quad, kSectionAmber, 0.45, 6);
    area(quad, QColor(0xF9, 0x73, 0x16), lit.wallenberg, 0.75, 0.22, 0.14);
  }
  // The hypoglossal id lights this line but has no row in kBrainstemCallouts, so in this section
  // it shows no label.
  drawLine(p, QPointF(-0.12 * A, -0.08 * B), QPointF(-0.38 * A, 0.68 * B),
           lit.hypoglossal ? kSectionAmber : faded(QColor(0xEA, 0xB3, 0x08), 0.6), lit.hypoglossal ? 3 : 1.6);
  p.translate(-f.centre);

  if (const auto c = sectionCallout(SectionKind::brainstem, size, in)) {
    anchorDot(p, c->anchor, kSectionAmber, true);
    drawPolyline(p, {c->anchor, c->elbow, QPointF(22, c->elbow.y())}, kSectionAmber);
    const CalloutText& text = calloutText(c->title, c->subtitle, 0.6 * w);
    // Centred on the elbow's height, with 6 px of padding at the sides and 4 px above and below.
    // The leader ends at x = 22, inside the box, and is covered by it. There are no side marks to
    // avoid here, so the box stays where the elbow puts it.
    const QRectF box(14, c->elbow.y() - text.size.height() / 2 - 4, text.size.width() + 12, text.size.height() + 8);
    drawLabelBox(p, box, text, QPointF(20, box.top() + 4), kSectionAmber, 0.94, dark);
  }
  const QFont font = sectionFont(10, 600);
  const QColor tone = dark ? faded(Qt::white, 0.54) : faded(Qt::black, 0.45);
  orientationText(p, QStringLiteral("背侧 (第四脑室底 / Posterior)"), QPointF(w / 2, 6), Qt::AlignHCenter | Qt::AlignTop, font, tone);
  orientationText(p, QStringLiteral("腹侧 (锥体 / Anterior)"), QPointF(w / 2, h - 18), Qt::AlignHCenter | Qt::AlignTop, font, tone);
  p.restore();
}

// ---- the brain's horizontal section ----

void paintBrainSection(QPainter& p, QSizeF size, const SectionInput& in) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = in.isDark;
  const double w = size.width();
  const double h = size.height();
  // The centre is at half the height here, as in brainCalloutFor, and not at 0.48 h as in the
  // other sections. The outline scales with the canvas, but the structures inside keep their pixel
  // offsets from this point.
  const QPointF c(w / 2, 0.5 * h);
  const double a = 0.44 * w;
  const double b = 0.43 * h;
  const BrainHighlights lit = brainHighlights(in.selectedStructureId);

  QPainterPath half;
  half.moveTo(0, -0.92 * b);
  // The midline point lies at -0.92 b and the lobe's tip at -b, so the mirrored halves form a
  // small notch at the front. The last lineTo does the same at the back.
  half.lineTo(4, -b);
  half.cubicTo(0.55 * a, -1.0 * b, 0.95 * a, -0.7 * b, 0.96 * a, -0.12 * b);
  half.cubicTo(0.99 * a, 0.2 * b, 0.92 * a, 0.55 * b, 0.72 * a, 0.78 * b);
  half.cubicTo(0.62 * a, 0.9 * b, 0.55 * a, 0.92 * b, 0.5 * a, 0.93 * b);
  half.cubicTo(0.3 * a, 0.99 * b, 0.1 * a, 0.98 * b, 4, 0.98 * b);
  half.lineTo(0, 0.9 * b);
  // The painter still works in canvas coordinates here, so the path itself is moved to the centre.
  fillAndStroke(p, mirrored(half).translated(c), dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xF8, 0xFA, 0xFC),
                dark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1), 2);
  drawLine(p, QPointF(c.x(), c.y() - 0.43 * h), QPointF(c.x(), c.y() + 0.43 * h), dark ? QColor(0x33, 0x41, 0x55) : QColor(0xCB, 0xD5, 0xE1), 2);

  // The ventricles.
  p.translate(c);
  for (const double s : {-1.0, 1.0}) {
    QPainterPath v;
    v.moveTo(4 * s, -65);
    v.cubicTo(22 * s, -62, 22 * s, -40, 18 * s, -20);
    v.lineTo(4 * s, -20);
    v.closeSubpath();
    fillAndStroke(p, v, faded(dark ? QColor(0x0F, 0x17, 0x2A) : QColor(0xE2, 0xE8, 0xF0), 0.8), dark ? QColor(0x33, 0x41, 0x55) : QColor(0xCB, 0xD5, 0xE1),
                  1);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(faded(dark ? QColor(0x0F, 0x17, 0x2A) : QColor(0xE2, 0xE8, 0xF0), 0.8));
  p.drawPath(roundedBox(QPointF(0, 15), 6, 45, 3));
  p.translate(-c);

  for (const double s : {-1.0, 1.0}) {
    // The 55 px must agree with brainCalloutFor, which uses the left copy to place its anchor.
    // Both copies light up, but just the left one is labelled.
    const double X = c.x() + 55 * s;
    for (const BrainBlock& blk : kBrainBlocks) {
      const bool on = in.selectedStructureId && *in.selectedStructureId == QLatin1String(blk.key);
      const QColor col = QColor::fromRgb(blk.color);
      // Multiplying the offset by s mirrors the oval, so a positive offset points away from the
      // midline on both sides.
      const QPainterPath oval = ellipse(QPointF(X + blk.dx * s, c.y() + blk.dy), blk.w, blk.h);
      fillAndStroke(p, oval, faded(col, on ? 0.7 : (dark ? 0.2 : 0.14)), on ? kSectionAmber : col, on ? 2.5 : 1.2);
    }
    // The internal capsule: backdrop, genu and posterior limb.
    const QPointF g(X + 36 * s, c.y() - 12);
    QPainterPath back;
    back.moveTo(X + 44 * s, c.y() - 56);
    back.lineTo(g);
    back.lineTo(X + 46 * s, c.y() + 50);
    // Without this, Qt would fill the open path as if it were closed and turn the bent stroke into
    // a triangle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(faded(dark ? QColor(Qt::white) : QColor(0x33, 0x41, 0x55), 0.2), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(back);
    drawLine(p, QPointF(g.x() + 4 * s, g.y() - 8), QPointF(g.x() - 2 * s, g.y() + 8),
             lit.genu ? faded(kSectionAmber, 0.9) : faded(QColor(0x8B, 0x5C, 0xF6), 0.4), lit.genu ? 16 : 12);
    // Starts 6 px below the bend, where the genu's stroke still reaches 8 px down, so the two
    // overlap without a gap and the limb lies on top.
    drawLine(p, QPointF(g.x(), g.y() + 6), QPointF(X + 46 * s, c.y() + 50),
             lit.posteriorLimb ? faded(kSectionAmber, 0.9) : faded(QColor(0xEF, 0x44, 0x44), 0.5), lit.posteriorLimb ? 16 : 12);
    // The optic radiation and the primary visual cortex.
    QPainterPath band;
    // Offsets here count from the brain's centre and not from X. The band starts 60 to 70 px out,
    // bows sideways and ends between 25 and 50 px out at the visual cortex box, which is painted
    // after it and covers the join.
    band.moveTo(c + QPointF(60 * s, 35));
    band.lineTo(c + QPointF(70 * s, 35));
    band.quadTo(c + QPointF(100 * s, 75), c + QPointF(50 * s, 120));
    band.lineTo(c + QPointF(25 * s, 115));
    band.quadTo(c + QPointF(78 * s, 75), c + QPointF(60 * s, 35));
    band.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(lit.radiation ? faded(kSectionAmber, 0.75) : faded(QColor(0x10, 0xB9, 0x81), dark ? 0.15 : 0.12));
    p.drawPath(band);
    p.setBrush(lit.visualCortex ? faded(kSectionAmber, 0.9) : faded(QColor(0x05, 0x96, 0x69), 0.4));
    p.drawPath(roundedBox(c + QPointF(28 * s, 124), 24, 14, 4));
  }

  if (const auto co = sectionCallout(SectionKind::brain, size, in)) {
    anchorDot(p, co->anchor, kSectionAmber, true);
    drawPolyline(p, {co->anchor, co->elbow, QPointF(24, co->elbow.y())}, kSectionAmber);
    // The wrap is a fixed 160 px, in keeping with the fixed-size structures, so resizing the
    // canvas adds no new cache entry for the same text.
    const CalloutText& text = calloutText(co->title, co->subtitle, 160);
    // A text of 120 by 40 px with the elbow at y = 204 gives a box of 132 by 48 px from y = 180 to
    // 228.
    const QRectF box(16, co->elbow.y() - text.size.height() / 2 - 4, text.size.width() + 12, text.size.height() + 8);
    drawLabelBox(p, box, text, QPointF(22, box.top() + 4), kSectionAmber, 0.92, dark);
  }
  const QFont font = sectionFont(10, 600);
  const QColor tone = dark ? faded(Qt::white, 0.54) : faded(Qt::black, 0.45);
  orientationText(p, QStringLiteral("前 (额极 / Anterior)"), QPointF(w / 2, 6), Qt::AlignHCenter | Qt::AlignTop, font, tone);
  orientationText(p, QStringLiteral("后 (枕极 / Posterior)"), QPointF(w / 2, h - 18), Qt::AlignHCenter | Qt::AlignTop, font, tone);
  p.restore();
}

// ---- the ventral brainstem with the cranial nerves ----

void paintCranialNervesOverview(QPainter& p, QSizeF size, const SectionInput& in) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = in.isDark;
  const QPointF c = cranialCentre(size);
  p.translate(c);
  QPainterPath half;
  // All in pixels, so a small canvas does not shrink the drawing. The optic nerves reach 120 px
  // above the centre at 0.48 h, and so need a canvas at least 250 px high.
  half.moveTo(0, -100);
  half.lineTo(45, -100);
  half.cubicTo(41, -80, 35, -66, 35, -55);
  half.cubicTo(50, -48, 68, -42, 70, -35);
  half.cubicTo(72, -15, 72, 5, 70, 15);
  half.cubicTo(66, 22, 50, 25, 42, 25);
  half.cubicTo(40, 55, 32, 85, 25, 105);
  half.lineTo(0, 105);
  fillAndStroke(p, mirrored(half), dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xF1, 0xF5, 0xF9), dark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1), 2);
  const QColor fissure = dark ? QColor(0x33, 0x41, 0x55) : QColor(0x94, 0xA3, 0xB8);
  p.setPen(QPen(fissure, 2));
  p.drawLine(QPointF(0, -50), QPointF(0, 25));
  p.drawLine(QPointF(0, 25), QPointF(0, 105));

  const std::optional<QString> lit = cranialHighlight(in.selectedStructureId);
  for (const NerveTrunk& t : kTrunks)
    for (const double s : {-1.0, 1.0}) {
      const bool on = lit && *lit == QLatin1String(t.key);
      const QColor col = on ? kSectionAmber : t.color;
      // A lit nerve is 2 px wider and everything else follows from that. The facial nerve goes
      // from 3.5 to 5.5 px, with glow strokes of 11.5, 15.5 and 19.5 px and a root dot of radius
      // 4.4.
      const double width = on ? t.width + 2 : t.width;
      // With s = 1 the stored left-hand point is used as it is; s = -1 flips it to the right.
      const QPointF root(t.root.x() * s, t.root.y());
      const QPointF outer(t.outer.x() * s, t.outer.y());
      if (on) {
        QPainterPath line;
        line.moveTo(root);
        line.lineTo(outer);
        glow(p, line, kSectionAmber, 0.5, 5, width + 6);
      }
      // Drawn over the glow, and before the dot that marks the root and covers the line's inner
      // end.
      drawLine(p, root, outer, col, width);
      p.setPen(Qt::NoPen);
      p.setBrush(col);
      p.drawEllipse(root, 0.8 * width, 0.8 * width);
    }
  // The callout is in canvas coordinates, so the move to the centre has to be undone first.
  p.translate(-c);

  if (const auto co = sectionCallout(SectionKind::cranialNerves, size, in)) {
    anchorDot(p, co->anchor, kSectionAmber, false);
    drawPolyline(p, {co->anchor, co->elbow, QPointF(22, co->elbow.y())}, kSectionAmber);
    // The fixed 180 px wrap keeps one cached layout per nerve whatever the canvas size.
    const CalloutText& text = calloutText(co->title, co->subtitle, 180);
    const QRectF box(14, co->elbow.y() - text.size.height() / 2 - 4, text.size.width() + 12, text.size.height() + 8);
    drawLabelBox(p, box, text, QPointF(20, box.top() + 4), kSectionAmber, 0.94, dark);
  }
  p.restore();
}

// The painters share one signature and each saves and restores the painter, so the caller's pen,
// brush, transform and hints survive. With no default case, compilers that warn about unhandled
// enum values will point here when a kind is added; sectionCallout needs a case for it as well.
void paintSection(QPainter& p, QSizeF size, SectionKind kind, const SectionInput& in) {
  switch (kind) {
    case SectionKind::spinalCord: return paintSpinalCordSection(p, size, in);
    case SectionKind::brainstem: return paintBrainstemSection(p, size, in);
    case SectionKind::brain: return paintBrainSection(p, size, in);
    case SectionKind::cranialNerves: return paintCranialNervesOverview(p, size, in);
  }
}

}  // namespace hz::neurolab::ui

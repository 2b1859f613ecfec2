/*
 * Holds the fixed tables behind the style tab and works out previews, document changes and the
 * entry to mark as current. The shape and connector strings run through all of it: presetPreview
 * turns them into geometry, applyQuickStyle writes them into the main tree, and quickStyleActive,
 * currentShape and currentConnector read them back. The tables are function-local statics built on
 * first use, so the references and pointers handed out stay valid while the program runs. A
 * selection arrives as a topic id; when it is empty or not found, the answer comes from the root,
 * the map or the whole main tree.
 */
#include "mindmap/chrome/style_gallery.h"

#include <QHash>

#include <functional>

namespace hz::mindmap {

namespace {

// Colours are passed as RRGGBB and get their alpha here, so 0x2563EB becomes 0xFF2563EB; without
// it QColor::fromRgba in presetPreview would read alpha 0 and the branches would be invisible. The
// name and description hold Chinese text and are read as UTF-8, while the keys are plain ASCII.
MindMapStylePreset galleryPreset(const char* id, const char* name, const char* category, const char* branch,
                                 const char* connector, const char* root, bool rainbow, Argb theme, Argb bg,
                                 Argb rootColor, QList<Argb> branches, const char* description) {
  MindMapStylePreset p;
  p.id = QString::fromLatin1(id);
  p.name = QString::fromUtf8(name);
  p.category = QString::fromLatin1(category);
  p.branchShape = QString::fromLatin1(branch);
  p.connectorStyle = QString::fromLatin1(connector);
  p.rootShape = QString::fromLatin1(root);
  p.isRainbowMode = rainbow;
  p.themeColor = 0xFF000000 | theme;
  p.backgroundColor = 0xFF000000 | bg;
  p.rootColor = 0xFF000000 | rootColor;
  for (Argb& c : branches) c |= 0xFF000000;
  p.branchColors = std::move(branches);
  p.description = QString::fromUtf8(description);
  return p;
}

// Visits a topic before its children, depth first. The visitor may change the topic it gets, but
// must not add or remove that topic's siblings, because the loop is iterating their list.
void walkMainTree(RavelNode& node, const std::function<void(RavelNode&)>& visit) {
  visit(node);
  for (RavelNode& c : node.children) walkMainTree(c, visit);
}

// The radii suit the 20 high root box of presetPreview: 10 is half of it, which gives the ellipse
// fully round ends. Unknown shapes get the 4 of "rounded".
double rootRadiusFor(const QString& shape) {
  if (shape == QLatin1String("ellipse")) return 10;
  if (shape == QLatin1String("rect")) return 2;
  if (shape == QLatin1String("bubble")) return 8;
  return 4;
}

// Here the box is 14 high, so 7 makes the round ends. "bubble" has no case of its own and shares
// the 3.5 of "rounded".
double branchRadiusFor(const QString& shape) {
  if (shape == QLatin1String("ellipse")) return 7;
  if (shape == QLatin1String("rect")) return 2;
  return 3.5;
}

}  // namespace

StylePreset MindMapStylePreset::toStylePreset() const {
  // Filled by position, so the order here has to follow the member order of StylePreset.
  return StylePreset{name, branchShape, connectorStyle, rootShape, isRainbowMode, themeColor};
}

const std::vector<MindMapStylePreset>& mindMapStylePresets() {
  static const std::vector<MindMapStylePreset> presets = {
      galleryPreset("modern_flow", "经典彩虹流线", "light", "rounded", "bezier", "rounded", true, 0x2563EB, 0xF8FAFC,
                    0x2563EB, {0xEF4444, 0xF59E0B, 0x10B981}, "圆角节点搭配顺滑贝塞尔流线与多彩分支"),
      galleryPreset("logical_bracket", "严谨逻辑大括号", "light", "rect", "bracket", "rounded", false, 0x0F172A,
                    0xF8FAFC, 0x0F172A, {0x334155, 0x475569, 0x64748B}, "直角框架搭配经典大括号折线，层级严密"),
      galleryPreset("minimal_outline", "极简大纲", "outline", "underline", "bezier", "underline", false, 0x0F172A,
                    0xF8FAFC, 0x0F172A, {0x334155, 0x475569, 0x64748B}, "纯下划线无边框，极度聚焦纯粹文字大纲"),
      galleryPreset("capsule_rainbow", "灵动胶囊流线", "light", "ellipse", "bezier", "ellipse", true, 0x7C3AED,
                    0xF8FAFC, 0x7C3AED, {0x8B5CF6, 0xEC4899, 0x3B82F6}, "药丸胶囊轮廓搭配活力彩色贝塞尔流线"),
      galleryPreset("business_straight", "干练几何直线", "light", "rounded", "straight", "rounded", false, 0x0284C7,
                    0xF8FAFC, 0x0369A1, {0x0284C7, 0x0EA5E9, 0x38BDF8}, "几何折角直线连接，结构干脆硬朗"),
      galleryPreset("dark_cyber_neon", "暗夜霓虹极客", "dark", "rounded", "bezier", "rounded", true, 0x06B6D4,
                    0x0F172A, 0x1E293B, {0x06B6D4, 0xA855F7, 0x10B981}, "深色高对比底板配以荧光彩色分支"),
      galleryPreset("dark_bracket", "暗黑分类括号", "dark", "rect", "bracket", "rect", false, 0x38BDF8, 0x18181B,
                    0x27272A, {0x38BDF8, 0x60A5FA, 0x93C5FD}, "沉浸黑底配以理智冷调直角折线"),
      galleryPreset("soft_bubble", "温润圆角气泡", "light", "bubble", "bezier", "bubble", true, 0xF97316, 0xFFFBEB,
                    0xEA580C, {0xF97316, 0xEAB308, 0x84CC16}, "圆润大倒角气泡卡片，柔和亲切灵动"),
      galleryPreset("academic_outline", "学术下划线括号", "outline", "underline", "bracket", "rect", false, 0x334155,
                    0xF8FAFC, 0x1E293B, {0x475569, 0x64748B, 0x94A3B8}, "根节点方正定调，子节点纯下划线层级折线"),
  };
  return presets;
}

// The pointers lead into the static table and are not owned by the caller. A key that is neither
// "all" nor a category in the table gives an empty list.
std::vector<const MindMapStylePreset*> presetsInCategory(const QString& category) {
  std::vector<const MindMapStylePreset*> out;
  for (const MindMapStylePreset& p : mindMapStylePresets()) {
    if (category == QLatin1String("all") || p.category == category) out.push_back(&p);
  }
  return out;
}

const QList<GalleryFilter>& galleryFilters() {
  static const QList<GalleryFilter> filters = {{QStringLiteral("all"), QStringLiteral("全部")},
                                               {QStringLiteral("light"), QStringLiteral("浅色清新")},
                                               {QStringLiteral("dark"), QStringLiteral("暗黑极客")},
                                               {QStringLiteral("outline"), QStringLiteral("极简大纲")}};
  return filters;
}

// Only the branch side follows the width: the root always spans x 14 to 52, and the branches are
// 32 wide and end 14 short of the right edge. For 160 × 90, cy is 45, the root box starts at y 35,
// branches start at x 114 and their centres lie at y 21, 45 and 69. The outer boxes reach 31 from
// the centre, so a height under 62 cuts them, and the connectors run left to right only when the
// width is above 98.
PresetPreview presetPreview(const MindMapStylePreset& preset, double w, double h) {
  PresetPreview out;
  out.background = QRectF(0, 0, w, h);
  const bool darkGrid = preset.category == QLatin1String("dark");
  out.gridColor = darkGrid ? QColor(255, 255, 255, qRound(255 * 0.04)) : QColor(0, 0, 0, qRound(255 * 0.04));
  // The grid starts 12 in and repeats every 16; a width of 160 gives ten vertical lines, at 12, 28
  // and so on to 156.
  for (double x = 12; x < w; x += 16) out.gridLines << QLineF(x, 0, x, h);
  for (double y = 12; y < h; y += 16) out.gridLines << QLineF(0, y, w, y);

  const double cy = h / 2;
  const double top = (h - 20) / 2;
  const double bottom = top + 20;
  if (preset.rootShape == QLatin1String("underline")) {
    out.rootLines << QLineF(14, bottom - 2, 52, bottom - 2) << QLineF(18, top + 10, 48, top + 10);
  } else {
    out.rootBox = QRectF(14, top, 38, 20);
    out.rootRadius = rootRadiusFor(preset.rootShape);
  }

  const double m = w - 46;
  const int n = static_cast<int>(preset.branchColors.size());
  for (int i = 0; i < 3; ++i) {
    PresetPreview::Branch b;
    const double y = cy - 24 + 24 * i;
    // A rainbow preset cycles through its colours, so two colours would give branches 0, 1, 0;
    // otherwise all three branches take the first. The test for an empty list comes first because
    // i % n with n of 0 is undefined.
    const Argb c = n == 0 ? preset.rootColor : preset.branchColors[preset.isRainbowMode ? i % n : 0];
    b.color = QColor::fromRgba(c);
    QPainterPath path(QPointF(52, cy));
    if (preset.connectorStyle == QLatin1String("bracket")) {
      // The spine stands at 45 % of the gap, x 79.9 for a width of 160. Two curves round its
      // corners and meet halfway between the root's and the branch's height. For the middle branch
      // y equals cy, so the whole path flattens into a straight line.
      const double x0 = 52 + 0.45 * (m - 52);
      path.lineTo(x0 - 3, cy);
      path.quadTo(QPointF(x0, cy), QPointF(x0, (cy + y) / 2));
      path.quadTo(QPointF(x0, y), QPointF(x0 + 3, y));
      path.lineTo(m, y);
    } else if (preset.connectorStyle == QLatin1String("straight")) {
      // "straight" means right-angled steps that turn at the middle of the gap, not a slanted
      // line.
      const double x0 = 52 + 0.5 * (m - 52);
      path.lineTo(x0, cy);
      path.lineTo(x0, y);
      path.lineTo(m, y);
    } else {
      // Each control point sits at mid-gap on the height of its own end, so the curve leaves the
      // root and reaches the branch horizontally. Any connector other than "bracket" and
      // "straight" is drawn this way.
      const double x0 = 52 + 0.5 * (m - 52);
      path.cubicTo(QPointF(x0, cy), QPointF(x0, y), QPointF(m, y));
    }
    b.connector = path;
    if (preset.branchShape == QLatin1String("underline")) {
      b.underline = QLineF(m, y + 6, m + 32, y + 6);
    } else {
      b.box = QRectF(m, y - 7, 32, 14);
      b.radius = branchRadiusFor(preset.branchShape);
    }
    out.branches << b;
  }
  return out;
}

const QList<QuickStyle>& quickStyles() {
  static const QList<QuickStyle> styles = {
      {QStringLiteral("经典圆弧"), QStringLiteral("rounded"), QStringLiteral("bezier"), true, false},
      {QStringLiteral("严谨括号"), QStringLiteral("rect"), QStringLiteral("bracket"), false, false},
      {QStringLiteral("极简大纲"), QStringLiteral("underline"), QStringLiteral("bezier"), false, true},
      {QStringLiteral("灵动胶囊"), QStringLiteral("ellipse"), QStringLiteral("bezier"), true, false},
      {QStringLiteral("干练直连"), QStringLiteral("rounded"), QStringLiteral("straight"), false, false},
  };
  return styles;
}

// A selected topic without a shape of its own is compared by the root's shape, then by "rounded";
// currentShape skips the root in that case, so the two can differ. The connector is compared as
// stored: an empty one matches no chip here, although drawnConnector reads it as "bezier". The
// theme colour and fills are not compared.
bool quickStyleActive(const MindMapDocument& doc, const QString& selectedId, const QuickStyle& style) {
  const RavelNode* selected = selectedId.isEmpty() ? nullptr : doc.findNode(selectedId);
  const RavelNode& root = doc.rootNode;
  QString shape = QStringLiteral("rounded");
  if (selected && selected->shape) shape = *selected->shape;
  else if (root.shape) shape = *root.shape;
  const QString connector = selected ? selected->connectorStyle : root.connectorStyle;
  return shape == style.shape && connector == style.connector && doc.isRainbowMode == style.rainbow;
}

// Each comparison has to come before the write it belongs to, since afterwards old and new are
// equal. When nothing differed the outcome is none, although the same values have been written
// again.
EditOutcome applyQuickStyle(MindMapDocument& doc, const QuickStyle& style, bool dark) {
  bool changed = doc.isRainbowMode != style.rainbow;
  doc.isRainbowMode = style.rainbow;
  if (style.outline) {
    // The colour depends on dark, so applying the outline chip again after the light or dark theme
    // was switched counts as a change.
    const Argb theme = dark ? 0xFFF1F5F9 : 0xFF0F172A;
    RavelNode& root = doc.rootNode;
    changed = changed || doc.customThemeColor != theme || root.customColorValue || root.fillColor || root.borderColor;
    doc.customThemeColor = theme;
    root.customColorValue.reset();
    root.fillColor.reset();
    root.borderColor.reset();
  }
  // Every topic is written even once changed is true. An unset shape differs from "rounded", so
  // the first use of a rounded chip on a plain map is a change and stores the shape explicitly.
  walkMainTree(doc.rootNode, [&](RavelNode& n) {
    if (n.shape != style.shape || n.connectorStyle != style.connector || (style.outline && n.fillColor)) changed = true;
    n.shape = style.shape;
    n.connectorStyle = style.connector;
    if (style.outline) n.fillColor.reset();
  });
  if (!changed) return EditOutcome::none();
  return EditOutcome::changedWith(QStringLiteral("已应用「") + style.label + QStringLiteral("」框线组合"),
                                  kit::ToastKind::Success);
}

const QList<LayoutChip>& layoutChips() {
  static const QList<LayoutChip> chips = {
      {QStringLiteral("逻辑向右"), MindMapLayout::logicRight},
      {QStringLiteral("逻辑向下"), MindMapLayout::logicDown},
      {QStringLiteral("树状向下"), MindMapLayout::treeRight},
      {QStringLiteral("向右展开"), MindMapLayout::right},
      {QStringLiteral("向左展开"), MindMapLayout::left},
      {QStringLiteral("向下展开"), MindMapLayout::down},
      {QStringLiteral("向上展开"), MindMapLayout::up},
      {QStringLiteral("双侧展开（先向右）"), MindMapLayout::balancedRight},
      {QStringLiteral("双侧展开（先向左）"), MindMapLayout::balancedLeft},
  };
  return chips;
}

MindMapLayout layoutChipTarget(const MindMapDocument& doc, const QString& selectedId) {
  const RavelNode* n = selectedId.isEmpty() ? nullptr : doc.findNode(selectedId);
  // The root's own branchLayout is never consulted: for the root, as without a selection, the
  // map's layout is the answer.
  if (!n || n->id == doc.rootNode.id) return doc.layout;
  return n->branchLayout.value_or(doc.layout);
}

// The values are the strings stored in a topic's shape and compared in the preview code, so
// renaming one here means renaming it there and in the preset tables.
const QList<PickerOption>& shapeOptions() {
  static const QList<PickerOption> options = {
      {QStringLiteral("rounded"), QStringLiteral("圆角矩形 (默认)"), QStringLiteral("经典平滑，适合绝大多数医学主题")},
      {QStringLiteral("rect"), QStringLiteral("直角矩形"), QStringLiteral("干练规范，方正庄重")},
      {QStringLiteral("ellipse"), QStringLiteral("椭圆 / 药丸胶囊"), QStringLiteral("圆润醒目，适合核心主题或结论")},
      {QStringLiteral("underline"), QStringLiteral("极简纯下划线"), QStringLiteral("轻盈通透，文字下方单线承托")},
      {QStringLiteral("bubble"), QStringLiteral("圆润气泡卡片"), QStringLiteral("卡片质感，现代生动")},
  };
  return options;
}

const QList<PickerOption>& connectorOptions() {
  static const QList<PickerOption> options = {
      {QStringLiteral("bezier"), QStringLiteral("平滑贝塞尔曲线 (柔和自然)"), QStringLiteral("经典导图流线，视觉平滑开阔")},
      {QStringLiteral("bracket"), QStringLiteral("圆弧折线 / 大括号 (逻辑分明)"),
       QStringLiteral("层级分明，纲举目张，适合条理归纳")},
      {QStringLiteral("straight"), QStringLiteral("锐角直线 / 几何折线 (干练硬朗)"), QStringLiteral("转角分明，严谨干练")},
  };
  return options;
}

namespace {

QString drawnShape(const RavelNode& n) { return n.shape.value_or(QStringLiteral("rounded")); }

// An empty or unknown connector is reported as "bezier", so commonValue counts it together with
// the explicit ones. drawnShape differs: it fills in only an unset shape and passes an unknown
// string through.
QString drawnConnector(const RavelNode& n) {
  const QString& c = n.connectorStyle;
  return c == QLatin1String("bracket") || c == QLatin1String("straight") ? c : QStringLiteral("bezier");
}

// The value most topics of the main tree have; ties go to the one met first.
QString commonValue(const RavelNode& root, QString (*of)(const RavelNode&)) {
  QHash<QString, int> counts;
  // QHash has no dependable iteration order, so the order of first meeting is kept apart. With the
  // strict comparison below, rounded, rect, rect, rounded gives "rounded": both count 2 and the
  // later one does not replace it.
  QStringList order;
  std::function<void(const RavelNode&)> walk = [&](const RavelNode& n) {
    const QString v = of(n);
    if (!counts.contains(v)) order << v;
    ++counts[v];
    for (const RavelNode& c : n.children) walk(c);
  };
  walk(root);
  QString best;
  int most = 0;
  for (const QString& v : order) {
    if (counts.value(v) > most) {
      most = counts.value(v);
      best = v;
    }
  }
  return best;
}

}  // namespace

// Without a selection each call walks the whole main tree, as does currentConnector.
QString currentShape(const MindMapDocument& doc, const QString& selectedId) {
  if (const RavelNode* n = selectedId.isEmpty() ? nullptr : doc.findNode(selectedId)) return drawnShape(*n);
  return commonValue(doc.rootNode, drawnShape);
}

QString currentConnector(const MindMapDocument& doc, const QString& selectedId) {
  if (const RavelNode* n = selectedId.isEmpty() ? nullptr : doc.findNode(selectedId)) return drawnConnector(*n);
  return commonValue(doc.rootNode, drawnConnector);
}

}  // namespace hz::mindmap

/*
 * Builds the editor's row of nine ribbon buttons and the widgets its pop-ups can show. Page state
 * and command answers both end in rebuildSpecs, which recomputes the spec of every button and
 * hands it to the existing widget, so a button keeps its identity while its look and tap action
 * change. Four buttons pass themselves as anchor to a callback of the page, and the other five run
 * commands through the binding. The colour panel and the layout picker report choices through
 * callbacks only, and StylePopup takes over any content widget and places it next to its anchor.
 */
#include "mindmap/page_modules/mind_map_editor_toolbar.h"

#include "engine/command_registry.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/layout/card_style.h"
#include "mindmap/edit/edit_styling.h"
#include "kit/ui/color_dropdown.h"
#include "mindmap/widgets/node_property_panel.h"
#include "kit/ui/toolbar_parts.h"
#include "mindmap/widgets/node_property_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace hz::mindmap {

namespace {

QPen glyphPen(const QColor& c, double w = 1.6) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void connectorGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(glyphPen(c));
  p.setBrush(Qt::NoBrush);
  const QPointF from(r.left() + r.width() * 0.2, r.center().y());
  p.drawEllipse(from, 2.2, 2.2);
  // Each curve has its first control point level with the dot and its second level with its own
  // end, so it leaves and arrives horizontally. In a 20 x 20 box the dot sits at (4, 10) and the
  // ends at (17, 4.4) and (17, 15.6).
  QPainterPath up(from);
  up.cubicTo(r.center().x(), from.y(), r.center().x(), r.top() + r.height() * 0.22, r.right() - 3, r.top() + r.height() * 0.22);
  QPainterPath down(from);
  down.cubicTo(r.center().x(), from.y(), r.center().x(), r.bottom() - r.height() * 0.22, r.right() - 3,
               r.bottom() - r.height() * 0.22);
  p.drawPath(up);
  p.drawPath(down);
}

void styleGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(glyphPen(c));
  p.setBrush(Qt::NoBrush);
  const QRectF box = r.adjusted(2, 3, -2, -3);
  // The widths add up to the whole box: 45% for the tall card, a 15% gutter, 40% for the right
  // column. The two small cards do the same in height with 42% + 16% + 42%.
  p.drawRoundedRect(QRectF(box.left(), box.top(), box.width() * 0.45, box.height()), 2, 2);
  p.drawRoundedRect(QRectF(box.left() + box.width() * 0.6, box.top(), box.width() * 0.4, box.height() * 0.42), 2, 2);
  p.drawRoundedRect(
      QRectF(box.left() + box.width() * 0.6, box.top() + box.height() * 0.58, box.width() * 0.4, box.height() * 0.42), 2,
      2);
}

void findGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(glyphPen(c, 1.8));
  p.setBrush(Qt::NoBrush);
  const double d = r.width() * 0.55;
  const QRectF lens(r.left() + 2, r.top() + 2, d, d);
  p.drawEllipse(lens);
  // An offset of 0.36 d on both axes is about 0.51 d along the diagonal, just past the lens radius
  // of 0.5 d, so the handle starts at the rim and does not cross the glass.
  p.drawLine(lens.center() + QPointF(d * 0.36, d * 0.36), QPointF(r.right() - 2, r.bottom() - 2));
}

void tagGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(glyphPen(c));
  p.setBrush(Qt::NoBrush);
  const QRectF b = r.adjusted(2, 3, -2, -3);
  QPainterPath path;
  path.moveTo(b.left(), b.top() + 2);
  path.lineTo(b.left() + b.width() * 0.55, b.top());
  path.lineTo(b.right(), b.center().y());
  path.lineTo(b.left() + b.width() * 0.55, b.bottom());
  path.lineTo(b.left(), b.bottom() - 2);
  path.closeSubpath();
  p.drawPath(path);
  p.drawEllipse(QPointF(b.left() + b.width() * 0.3, b.center().y()), 1.6, 1.6);
}

void paneGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(glyphPen(c));
  p.setBrush(Qt::NoBrush);
  const QRectF b = r.adjusted(2, 3, -2, -3);
  p.drawRoundedRect(b, 2.5, 2.5);
  const double x = b.left() + b.width() * 0.62;
  p.drawLine(QPointF(x, b.top()), QPointF(x, b.bottom()));
  // The two short strokes sit at fixed distances from the top while the frame scales, so `r` has
  // to be taller than 13.5 px (6 px of inset plus 7.5) for the lower one to stay inside.
  p.drawLine(QPointF(x + 2.5, b.top() + 4), QPointF(b.right() - 2.5, b.top() + 4));
  p.drawLine(QPointF(x + 2.5, b.top() + 7.5), QPointF(b.right() - 2.5, b.top() + 7.5));
}

}  // namespace

// --- the row ---------------------------------------------------------------------------------

MindMapEditorToolbar::MindMapEditorToolbar(EditorToolbarActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("EditorStyleBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 4);
  row->setSpacing(2);
  // The buttons are made once with empty specs and are never replaced. Their number and order must
  // match the list built in rebuildSpecs, which assigns specs by index, and the group gaps below
  // count on the same positions.
  for (int i = 0; i < 9; ++i) {
    auto* b = new kit::RibbonToolbarButton(kit::RibbonButtonSpec{}, this);
    buttons_ << b;
    row->addWidget(b);
    // Numbering, find and tags are a group of their own; the pane toggle stands at the end.
    if (i == 4 || i == 7) row->addSpacing(10);
    if (i == 7) row->addStretch(1);
  }
  rebuildSpecs();
}

MindMapEditorToolbar::~MindMapEditorToolbar() = default;

void MindMapEditorToolbar::setState(EditorToolbarState state) {
  state_ = state;
  rebuildSpecs();
}

void MindMapEditorToolbar::setCommands(engine::CommandRegistry* registry, quint64 scope) {
  // Selections, edits and other pages change what the commands answer: redraw on a change.
  commands_.bind(registry, scope, [this] {
    if (commands_.changed(commandStates())) rebuildSpecs();
  });
  // The row is redrawn at once for the new scope, without waiting for a first change.
  rebuildSpecs();
}

kit::RibbonToolbarButton* MindMapEditorToolbar::button(const QString& label) const {
  // The match is on the exact caption, so renaming a label in rebuildSpecs also changes what
  // callers have to ask for.
  for (kit::RibbonToolbarButton* b : buttons_) {
    if (b->spec().label == label) return b;
  }
  return nullptr;
}

void MindMapEditorToolbar::runCommand(const char* id) {
  commands_.run(QString::fromLatin1(id));
}

void MindMapEditorToolbar::painterTapped() {
  // The first tap runs the plain painter immediately and does not wait to see whether a second
  // follows, so a double tap runs both commands, the plain one and then the continuous one.
  const bool second = lastPainterTap_.isValid() && lastPainterTap_.elapsed() < QApplication::doubleClickInterval();
  // Forgetting the time ends the pair, so a quick third tap counts as a first one. With an
  // interval of 400 ms, taps at 0, 200 and 300 ms run plain, continuous, plain.
  if (second) lastPainterTap_.invalidate();
  else lastPainterTap_.restart();
  runCommand(second ? kFormatPainterContinuous : kFormatPainter);
}

QList<bool> MindMapEditorToolbar::commandStates() const {
  QStringList ids;
  // These are the commands whose state a button draws. The continuous painter has no button of its
  // own and is left out. A new command button needs its id here as well, or changes of its state
  // alone will not redraw the row.
  for (const char* id : {kFormatPainter, kNumbering, kFind, kTags, kPropertyPane}) ids << QString::fromLatin1(id);
  return commands_.states(ids);
}

void MindMapEditorToolbar::rebuildSpecs() {
  const bool w = state_.writable;
  // A button without a tap action is drawn disabled: every one of them on a read-only page.
  auto tap = [w](std::function<void()> f) { return w && f ? std::move(f) : std::function<void()>(); };
  // The lambda keeps the index and looks the button up when tapped. The index must be the position
  // of the spec in the list below, or the pop-up would open under a neighbouring button. An empty
  // callback gives an empty tap action.
  auto anchored = [this, tap](const std::function<void(QWidget*)>& open, int index) {
    return tap(open ? std::function<void()>([this, open, index] { open(buttons_[index]); }) : std::function<void()>());
  };
  // Records the answers this rebuild draws. It has to happen on every rebuild, including those
  // from setState, because the change callback compares against this record.
  commands_.drawn(commandStates());
  auto enabled = [&](const char* id) { return commands_.isEnabled(QString::fromLatin1(id)); };
  auto checked = [&](const char* id) { return commands_.isChecked(QString::fromLatin1(id)); };
  // A command's button taps only while the command may run.
  auto command = [&](const char* id, std::function<void()> f = {}) {
    // Command buttons depend on the enabled answer alone, whereas the pop-up buttons go through
    // `tap` and so depend on `writable`.
    if (!enabled(id)) return std::function<void()>();
    // Capturing the bare `id` pointer is fine for the ids passed here, since they are string
    // constants that live as long as the program.
    return f ? std::move(f) : std::function<void()>([this, id] { runCommand(id); });
  };
  QString findTip = QStringLiteral("查找与替换");
  const QList<QKeySequence> keys = commands_.shortcuts(QString::fromLatin1(kFind));
  // Only the first shortcut is shown in the tip, even when the command has several.
  if (!keys.isEmpty()) findTip = kit::withShortcut(findTip, keys.first());
  QList<kit::RibbonButtonSpec> specs;
  // The painter passes its own action in place of the default one, so that painterTapped can
  // choose between the two painter commands. Its enabled state still comes from the plain painter.
  specs << kit::RibbonButtonSpec{kit::glyphs::painter, {}, QStringLiteral("格式刷"), command(kFormatPainter, [this] { painterTapped(); }),
                            {}, checked(kFormatPainter), false, false, QStringLiteral("格式刷 (双击可连续格式化)")};
  // Colour is the one pop-up that also needs a selected topic; shape, connector and style open
  // without one.
  specs << kit::RibbonButtonSpec{kit::glyphs::fill, {}, QStringLiteral("颜色"),
                                 state_.hasTopic ? anchored(actions_.openColor, 1) : std::function<void()>(), {}, false,
                            true, false, QStringLiteral("主题颜色")};
  specs << kit::RibbonButtonSpec{kit::glyphs::textShapes, {}, QStringLiteral("形状"), anchored(actions_.openShape, 2), {},
                            false, true, false, QStringLiteral("节点形状")};
  specs << kit::RibbonButtonSpec{connectorGlyph, {}, QStringLiteral("连线"), anchored(actions_.openConnector, 3), {},
                            false, true, false, QStringLiteral("连线样式")};
  specs << kit::RibbonButtonSpec{styleGlyph, {}, QStringLiteral("风格"), anchored(actions_.openStyle, 4), {}, false, true,
                            false, QStringLiteral("风格预设")};
  specs << kit::RibbonButtonSpec{kit::glyphs::numbering, {}, QStringLiteral("编号"), command(kNumbering), {}, checked(kNumbering), false,
                            false, QStringLiteral("为选中主题编号 (1. 2. 3.)")};
  specs << kit::RibbonButtonSpec{findGlyph, {}, QStringLiteral("查找"), command(kFind), {}, checked(kFind), false, false,
                            findTip};
  specs << kit::RibbonButtonSpec{tagGlyph, {}, QStringLiteral("标签"), command(kTags), {}, checked(kTags), false, false,
                            QStringLiteral("标签总览")};
  specs << kit::RibbonButtonSpec{paneGlyph, {}, QStringLiteral("属性"), command(kPropertyPane), {}, checked(kPropertyPane),
                            false, false, QStringLiteral("显示或隐藏属性面板")};
  // The loop runs over the buttons, so a list with fewer specs than buttons would be read past its
  // end.
  for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setSpec(specs[i]);
}

void MindMapEditorToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const kit::KitStyle s = kit::styleFor(this);
  p.setPen(QPen(s.colors.menu.divider, 1));
  // The half pixel centres the 1 px line on the last pixel row: at a height of 40 it is drawn at
  // 39.5 and covers 39 to 40.
  p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

// --- the colour panel ------------------------------------------------------------------------

namespace {

// A round colour disc; the marked one carries a ring in the theme colour.
class ColorDot : public kit::TapArea {
 public:
  ColorDot(Argb color, bool marked, const QString& tip, std::function<void()> onTap, QWidget* parent)
      : kit::TapArea(std::move(onTap), parent), color_(color), marked_(marked) {
    setFixedSize(22, 22);
    setToolTip(tip);
    setAccessibleName(tip);
    setProperty("marked", marked);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    // The insets make disc and ring meet without overlapping. The 1 px outline at 2.5 covers 2 to
    // 3 px from the edge, and the 2 px ring at 1 covers 0 to 2 px, so the ring is not clipped by
    // the widget either.
    const QRectF r = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    // A translucent outline, light on dark themes and dark on light ones, keeps a disc visible
    // when its colour is close to the background.
    p.setPen(QPen(s.colors.dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 40), 1));
    p.setBrush(QColor::fromRgba(color_));
    p.drawEllipse(r);
    if (marked_) {
      p.setPen(QPen(s.colors.primary, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
  }

 private:
  Argb color_;
  bool marked_;
};

}  // namespace

NodeColorPanel::NodeColorPanel(NodeColorPanelParams params, QWidget* parent) : QWidget(parent), p_(std::move(params)) {
  setObjectName(QStringLiteral("NodeColorPanel"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(new panel::Caption(QStringLiteral("颜色"), 12, 600, this));
  head->addStretch(1);
  head->addWidget(new panel::Caption(QStringLiteral("范围"), 12, 400, this));
  QList<kit::GlassDropdownItem> items;
  // The item values are the scope numbers that chooseScope accepts and passes on, so they must
  // stay within 0 to 2.
  items << kit::GlassDropdownItem{0, QStringLiteral("仅此节点"), {}, {}, {}};
  items << kit::GlassDropdownItem{1, QStringLiteral("该节点及所有子节点"), {}, {}, {}};
  items << kit::GlassDropdownItem{2, QStringLiteral("所有同级节点"), {}, {}, {}};
  scope_ = new NodePropertyDropdown(p_.scope, items, [this](const QVariant& v) { chooseScope(v.toInt()); },
                                    QStringLiteral("范围"), this);
  scope_->setFixedWidth(140);
  head->addWidget(scope_);
  col->addLayout(head);

  // Ten discs in one row that fits the property pane's 268 px.
  auto* dots = new QHBoxLayout;
  // Ten discs of 22 px and nine gaps of 4 px take 220 + 36 = 256 px. An eleventh disc would need
  // 282 px.
  dots->setSpacing(4);
  for (int i = 0; i < 10; ++i) {
    // Index 0 stands for the theme colour, so entry 0 of the palette is never shown and discs 1 to
    // 9 use the entries of the same number. The palette therefore needs at least ten entries.
    const Argb c = i == 0 ? p_.themeColor : kBranchPalette[static_cast<size_t>(i)];
    // A custom colour takes the mark off every disc, even if `currentIndex` still names one.
    const bool marked = !p_.currentCustom && p_.currentIndex == i;
    const QString tip = i == 0 ? QStringLiteral("主题色") : QStringLiteral("分支色 %1").arg(i);
    auto* dot = new ColorDot(c, marked, tip, [this, i] { tapSwatch(i); }, this);
    swatches_ << dot;
    dots->addWidget(dot);
  }
  dots->addStretch(1);
  col->addLayout(dots);

  auto* foot = new QHBoxLayout;
  foot->setSpacing(8);
  custom_ = new panel::Chip(QStringLiteral("自定义颜色..."), QStringLiteral("选择任意颜色"), false,
                            [this] { openCustom(); }, this);
  clear_ = new panel::Chip(QStringLiteral("清除颜色"), QStringLiteral("恢复为继承的颜色"), false,
                           [this] { clearColor(); }, this, false, kit::glyphs::clearFormat);
  foot->addWidget(custom_);
  foot->addWidget(clear_);
  foot->addStretch(1);
  col->addLayout(foot);
}

void NodeColorPanel::chooseScope(int scope) {
  // This can be called directly as well as from the drop-down, so out-of-range values are clamped
  // (5 becomes 2, -1 becomes 0). The box is then set to the clamped value, so that box, parameters
  // and callback agree.
  p_.scope = std::clamp(scope, 0, 2);
  scope_->setValue(p_.scope);
  if (p_.setScope) p_.setScope(p_.scope);
}

void NodeColorPanel::tapSwatch(int index) {
  // The callbacks may rebuild the panel: take what is needed first.
  auto apply = p_.applyIndex;
  auto done = p_.onDone;
  // Closing comes before applying, and after this call only the local copies are used, because
  // `onDone` may already have destroyed the panel along with `p_`.
  if (done) done();
  if (apply) apply(index);
}

// Clearing is the same as tapping the first disc: index 0 is applied and `onDone` runs.
void NodeColorPanel::clearColor() { tapSwatch(0); }

QWidget* NodeColorPanel::openCustom() {
  // The anchor is the bottom centre of the button in global coordinates. It is taken before
  // `onDone`, after which the button may no longer be on screen.
  const QPoint anchor = custom_->mapToGlobal(QPoint(custom_->width() / 2, custom_->height()));
  kit::ColorDropdownRequest request;
  request.current = p_.currentCustom;
  request.prefs = p_.prefs;
  // The drop-down outlives this call and possibly the panel, so its lambdas hold copies of the
  // callbacks and not `this`.
  auto applyCustom = p_.applyCustom;
  auto applyIndex = p_.applyIndex;
  request.onColor = [applyCustom, applyIndex](std::optional<Argb> c) {
    // A colour goes to `applyCustom`, and no colour means index 0, just like clearing. A colour
    // picked while `applyCustom` is empty is dropped and does not fall through to index 0.
    if (c && applyCustom) applyCustom(*c);
    else if (!c && applyIndex) applyIndex(0);
  };
  request.onClearFormatting = [applyIndex] {
    if (applyIndex) applyIndex(0);
  };
  // Fetched before `onDone`, since the panel may be gone or detached from its window afterwards.
  QWidget* context = window();
  auto done = p_.onDone;
  if (done) done();
  return kit::showColorDropdown(anchor, context, std::move(request));
}

// --- the layout picker ----------------------------------------------------------------------------

namespace {

class LayoutCell : public kit::TapArea {
 public:
  LayoutCell(const QString& label, bool active, std::function<void()> onTap, QWidget* parent)
      : kit::TapArea(std::move(onTap), parent), label_(label), active_(active) {
    setFixedSize(84, 40);
    // Some labels hold a line break to fit the narrow cell; the accessible name drops it so that
    // it reads as one phrase.
    setAccessibleName(QString(label).replace(QLatin1Char('\n'), QString()));
    setProperty("active", active);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    panel::paintChipFrame(p, this, s, s.colors.primary, active_);
    p.setFont(kit::kitFont(11, active_ ? 600 : 400));
    p.setPen(panel::chipText(this, s, s.colors.primary, active_, active_ ? s.colors.primary : s.colors.text));
    p.drawText(rect(), Qt::AlignCenter, label_);
  }

 private:
  QString label_;
  bool active_;
};

}  // namespace

LayoutPicker::LayoutPicker(MindMapLayout current, std::function<void(MindMapLayout)> onPick, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("LayoutPicker"));
  // The order here is the reading order on screen, filled in rows of three. Three cells of 84 px
  // with two gaps of 6 px make a row 264 px wide.
  const QList<QPair<MindMapLayout, QString>> choices = {
      {MindMapLayout::logicRight, QStringLiteral("逻辑向右")},
      {MindMapLayout::logicDown, QStringLiteral("逻辑向下")},
      {MindMapLayout::treeRight, QStringLiteral("树状向下")},
      {MindMapLayout::right, QStringLiteral("向右展开")},
      {MindMapLayout::left, QStringLiteral("向左展开")},
      {MindMapLayout::down, QStringLiteral("向下展开")},
      {MindMapLayout::up, QStringLiteral("向上展开")},
      {MindMapLayout::balancedRight, QStringLiteral("双侧展开\n(先向右)")},
      {MindMapLayout::balancedLeft, QStringLiteral("双侧展开\n(先向左)")},
  };
  auto* grid = new QVBoxLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  QHBoxLayout* row = nullptr;
  for (int i = 0; i < choices.size(); ++i) {
    // Indexes 0, 3 and 6 open a new row, so `row` is set before the first cell is added. The
    // stretch after indexes 2, 5 and 8 keeps the cells to the left.
    if (i % 3 == 0) {
      row = new QHBoxLayout;
      row->setSpacing(6);
      grid->addLayout(row);
    }
    const MindMapLayout layout = choices[i].first;
    auto* cell = new LayoutCell(choices[i].second, layout == current, [onPick, layout] {
      if (onPick) onPick(layout);
    }, this);
    cells_ << qMakePair(layout, static_cast<QWidget*>(cell));
    row->addWidget(cell);
    if (i % 3 == 2) row->addStretch(1);
  }
}

// Returns nullptr for a layout that is not among the choices.
QWidget* LayoutPicker::cell(MindMapLayout layout) const {
  for (const auto& c : cells_) {
    if (c.first == layout) return c.second;
  }
  return nullptr;
}

// --- the pop-up -------------------------------------------------------------------------------

StylePopup::StylePopup(QWidget* anchor, QWidget* content)
    : kit::GlassRoute(anchor, Options{QColor(0, 0, 0, 0), true, 140, QStringLiteral("StylePopupDismiss")}),
      content_(content) {
  card_ = new kit::PopupCard(12, this);
  auto* lay = new QVBoxLayout(card_);
  lay->setContentsMargins(12, 10, 12, 10);
  // The card becomes the parent of the content, so the content is destroyed together with the
  // pop-up.
  content_->setParent(card_);
  lay->addWidget(content_);
  setContentLayer(card_);
  // The route must cover its parent before the next two steps: mapFromGlobal depends on its
  // position, and layoutContent reads its width and height.
  setGeometry(parentWidget()->rect());
  // The button's place is captured once, and later layouts reuse this rectangle, so the card does
  // not follow a button that moves while the pop-up is open.
  anchorRect_ = QRect(mapFromGlobal(anchor->mapToGlobal(QPoint(0, 0))), anchor->size());
  layoutContent();
}

void StylePopup::layoutContent() {
  const QSize want = card_->sizeHint();
  // Under the button, inside the window by 8 px; over it when there is no room below.
  int left = anchorRect_.left();
  // With a window 800 px wide, a 300 px card and a button at 600, the card would end at 900, past
  // 792, so it moves to 800 - 300 - 8 = 492.
  if (left + want.width() > width() - 8) left = width() - want.width() - 8;
  // Applied last so that the left margin wins: a card too wide for the window starts at 8 and runs
  // over on the right.
  left = std::max(8, left);
  int top = anchorRect_.bottom() + 6;
  // The card flips only if it also fits above. In a window 600 px high, a 200 px card for a button
  // at 500 to 529 would start at 535 and end at 735, so it goes to 500 - 6 - 200 = 294. If neither
  // side has room, it stays below.
  if (top + want.height() > height() - 8 && anchorRect_.top() - 6 - want.height() >= 8)
    top = anchorRect_.top() - 6 - want.height();
  card_->setGeometry(QRect(QPoint(left, top), want));
}

// The route covers its whole parent, but only the card counts as content.
QRect StylePopup::contentRect() const { return card_->geometry(); }

void StylePopup::paintContentShadow(QPainter& p, double) {
  const kit::KitStyle s = kit::styleFor(this);
  // Reads the card's current geometry, so the shadow follows every new layout, and passes the same
  // 12 that the card was created with.
  kit::paintBoxShadow(p, card_->geometry(), 12, s.colors.menu.shadow, QPointF(0, 6), 14);
}

// --- style presets ------------------------------------------------------------------------------

const QList<StylePreset>& editorStylePresets() {
  // The gallery's looks, in its order.
  static const QList<StylePreset> presets = [] {
    // The conversion runs once, on the first call. Later calls return the same list, so the
    // reference stays valid for the rest of the program.
    QList<StylePreset> out;
    for (const MindMapStylePreset& p : mindMapStylePresets()) out << p.toStylePreset();
    return out;
  }();
  return presets;
}

}  // namespace hz::mindmap

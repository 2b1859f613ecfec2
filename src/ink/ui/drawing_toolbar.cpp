/*
 * Paints and runs the ink toolbar: a row of icon buttons, four preset colour dots and the menus
 * that open below them. Clicks go through the surface to its InkController, or to the surface
 * itself for undoing and clearing strokes. The controller's signals then call refresh(), which
 * brings labels, selection and enabled state back in line, so a click handler does not touch the
 * widgets' looks itself. Icon painters and dots read the controller when they paint, which makes a
 * repaint enough to show a new colour. The order in which the constructor adds the buttons matters
 * to refresh(), and their labels serve as lookup keys.
 */
#include "ink/ui/drawing_toolbar.h"

#include "base/log.h"
#include "kit/ui/kit_paint.h"
#include "scene/ui/canvas_icons.h"
#include "ink/ui/ink_icons.h"
#include "ink/ui/ink_menus.h"

#include <QHBoxLayout>
#include <QStringList>

#include <cmath>

#include <QMouseEvent>
#include <QPainter>

namespace hz::ink {

// --- the button ------------------------------------------------------------------------------

InkToolButton::InkToolButton(Paint icon, QString label, QString tooltip, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)) {
  setToolTip(tooltip);
  // `label` was moved from in the initialiser list, so the text has to come from label_.
  setAccessibleName(label_);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

// refresh() calls this after every ink or tool change; leaving early on an equal label spares the
// row a new layout each time. A real change needs both calls, since the size hint follows the
// text.
void InkToolButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  updateGeometry();
  update();
}

void InkToolButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

// An empty function disables the main part: paintEvent then fades the button and a click there
// does nothing. The size does not depend on the action, so a repaint is enough.
void InkToolButton::setAction(std::function<void()> action) {
  action_ = std::move(action);
  update();
}

// Having a dropdown adds the 14 px arrow strip to the size hint, so the layout must be told.
void InkToolButton::setDropdown(std::function<void()> action) {
  dropdown_ = std::move(action);
  updateGeometry();
}

void InkToolButton::setAccent(QColor accent, bool dark) {
  accent_ = accent;
  dark_ = dark;
  update();
}

// Texts the button may show later. They count in the size hint, which keeps the buttons after it
// from shifting when the label changes among them.
void InkToolButton::reserveLabels(const QStringList& labels) {
  reserved_ = labels;
  updateGeometry();
}

QSize InkToolButton::sizeHint() const {
  // Measured in the selected (bolder) weight, so a selected label fits the same box.
  const QFontMetricsF metrics(kit::kitFont(11, 600));
  // The widest of the current and reserved labels decides. A text 59.2 wide rounds up to 60, gets
  // 14 of padding for 74, and with a dropdown becomes 88; a short label falls back to the minimum
  // of 44 before the arrow strip is added.
  double widest = metrics.horizontalAdvance(label_);
  for (const QString& l : reserved_) widest = std::max(widest, metrics.horizontalAdvance(l));
  const int text = static_cast<int>(std::ceil(widest));
  return QSize(std::max(44, text + 14) + (dropdown_ ? 14 : 0), 56);
}

// The strip along the right edge that opens the dropdown, or an empty rectangle without one. Its
// 14 px must agree with the widths used in sizeHint and paintEvent.
QRect InkToolButton::arrowZone() const { return dropdown_ ? QRect(width() - 14, 0, 14, height()) : QRect(); }

void InkToolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The opacity holds for everything painted below, the arrow of a dropdown included.
  if (!action_) p.setOpacity(0.4);
  const QRectF r = QRectF(rect()).adjusted(1, 2, -1, -2);
  // Selection tints the button even without an action, while hovering does so only when a click on
  // the main part would do something.
  if (selected_ || (hover_ && action_)) {
    QColor tint = accent_;
    tint.setAlphaF(selected_ ? 0.14f : 0.07f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(r, 10, 10);
  }
  // Icon and label are centred on the part left of the arrow strip. At a width of 88 with a
  // dropdown, mainW is 74 and the 22 px icon starts at x = 26.
  const double mainW = width() - (dropdown_ ? 14 : 0);
  icon_(p, QRectF(mainW / 2 - 11, 8, 22, 22));
  p.setFont(kit::kitFont(11, selected_ ? 600 : 400));
  p.setPen(selected_ ? accent_ : (dark_ ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 200)));
  p.drawText(QRectF(0, 34, mainW, 18), Qt::AlignCenter, label_);
  if (dropdown_) {
    const QRect a = arrowZone();
    p.fillRect(QRectF(a.left(), 12, 1, a.height() - 24), dark_ ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25));
    scene::paintCanvasIcon(p, scene::CanvasIcon::arrowDown, QRectF(a.center().x() - 6, a.center().y() - 6, 12, 12),
                    dark_ ? QColor(255, 255, 255, 180) : QColor(0, 0, 0, 160));
  }
}

// Acts on release, and only inside the button, so dragging off before letting go cancels the
// click. The arrow strip is tested first and works even while the main action is empty.
void InkToolButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!rect().contains(e->position().toPoint())) return;
  if (dropdown_ && arrowZone().contains(e->position().toPoint())) dropdown_();
  else if (action_) action_();
}

// The flag is kept for disabled buttons too: if an action arrives while the pointer rests on the
// button, the repaint from setAction shows the tint.
void InkToolButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void InkToolButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

// --- the tab ---------------------------------------------------------------------------------

namespace {

class PresetDot : public QWidget {
 public:
  PresetDot(Argb color, QString tip, std::function<Argb()> current, std::function<void()> tap, QWidget* parent)
      : QWidget(parent), color_(color), current_(std::move(current)), tap_(std::move(tap)) {
    setFixedSize(26, 26);
    setToolTip(tip);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    // Compared at paint time with alpha included, so the dot keeps no selected state of its own.
    // The white default pen of a dark theme matches none of the presets and leaves the four dots
    // unmarked.
    const bool marked = current_() == color_;
    if (marked) {
      QColor glow = QColor::fromRgba(color_);
      glow.setAlphaF(0.35f);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      // A radius of 13 just fills the 26 px widget; the dot itself, at 10, leaves a ring of glow
      // around it.
      p.drawEllipse(c, 13, 13);
    }
    p.setPen(marked ? QPen(Qt::white, 3) : QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(QColor::fromRgba(color_));
    p.drawEllipse(c, 10, 10);
    if (marked) scene::paintCanvasIcon(p, scene::CanvasIcon::check, QRectF(c - QPointF(6, 6), QSizeF(12, 12)), Qt::white);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint())) tap_();
  }

 private:
  Argb color_;
  std::function<Argb()> current_;
  std::function<void()> tap_;
};

// A vertical divider, 20 wide, inset 8 at the top and bottom.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(20, 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The 1 px line runs from 9.5 to 10.5, the middle of the 20 px width.
    p.fillRect(QRectF(9.5, 8, 1, height() - 16), QColor(128, 128, 128, 70));
  }
};

QWidget* divider(QWidget* parent) { return new Divider(parent); }

}  // namespace

const std::array<std::pair<Argb, QString>, 4>& DrawingToolbar::presets() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. Each
  // entry pairs a colour with its tooltip.
  static const std::array<std::pair<Argb, QString>, 4> values = {
      std::pair{Argb(0xFF000000), QStringLiteral("黑色")}, std::pair{Argb(0xFF2563EB), QStringLiteral("蓝色")},
      std::pair{Argb(0xFF16A34A), QStringLiteral("绿色")}, std::pair{Argb(0xFFDC2626), QStringLiteral("红色")}};
  return values;
}

// The painters and actions made here run long after the constructor returns. They therefore hold
// `this` and copies of the small helper lambdas, not references to locals, and ask c_ for the
// current state on each call.
DrawingToolbar::DrawingToolbar(InkSurface& surface, QWidget* parent) : QWidget(parent), c_(surface) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 4, 8, 4);
  row_->setSpacing(2);
  InkController& ink = c_.ink();
  const auto dark = [this] { return c_.inkDarkTheme(); };
  auto modeColor = [this, dark](DrawingTool tool) {
    if (c_.ink().tool() == tool) return QColor::fromRgba(c_.inkAccent());
    return dark() ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 222);
  };
  // Creates a button owned by the toolbar and appends it to buttons_ and the row alike. The first
  // six calls must follow the order of the tool table in refresh().
  auto add = [this](InkToolButton::Paint icon, const QString& label, const QString& tip) {
    auto* b = new InkToolButton(std::move(icon), label, tip, this);
    buttons_.append(b);
    row_->addWidget(b);
    return b;
  };
  auto* text = add([modeColor](QPainter& p, const QRectF& r) { paintInkIcon(p, InkIcon::textMode, r.adjusted(1, 1, -1, -1), modeColor(DrawingTool::none)); },
                   QStringLiteral("文本模式"), QStringLiteral("退出手绘，返回普通导图选择与节点编辑"));
  text->setAction([this] { c_.ink().selectTool(DrawingTool::none); });
  auto* lasso = add([modeColor](QPainter& p, const QRectF& r) { paintInkIcon(p, InkIcon::lasso, r.adjusted(1, 1, -1, -1), modeColor(DrawingTool::lasso)); },
                    QStringLiteral("套索选择"), QStringLiteral("自由套索圈选导图节点"));
  lasso->setAction([this] { c_.ink().selectTool(DrawingTool::lasso); });
  row_->addWidget(divider(this));
  auto* eraser = add([](QPainter& p, const QRectF& r) { paintInkIcon(p, InkIcon::eraser, r, QColor()); }, QStringLiteral("橡皮擦"),
                     QStringLiteral("橡皮擦，划过笔迹即可擦除 (下拉可清空全部)"));
  eraser->setAction([this] { c_.ink().selectTool(DrawingTool::eraser); });
  eraser->setDropdown([this, eraser] { showEraserMenu(eraser); });
  auto* pen = add([this, dark](QPainter& p, const QRectF& r) {
    QColor color = QColor::fromRgba(c_.ink().penColor());
    // Pure black is drawn in a tone that shows on the current theme; the stored pen colour is not
    // altered.
    if (c_.ink().penColor() == 0xFF000000) color = dark() ? QColor(Qt::white) : QColor(0, 0, 0, 222);
    paintInkIcon(p, InkIcon::pen, r, color);
  }, QStringLiteral("笔"), QStringLiteral("硬质墨水钢笔，用于清晰书写与绘制"));
  pen->setAction([this] { c_.ink().selectTool(DrawingTool::pen); });
  auto* marker = add([this](QPainter& p, const QRectF& r) { paintInkIcon(p, InkIcon::marker, r, QColor::fromRgba(c_.ink().markerColor())); },
                     QStringLiteral("标记"), QStringLiteral("水彩标记笔，线条饱满微润 (加粗水彩)"));
  marker->setAction([this] { c_.ink().selectTool(DrawingTool::marker); });
  auto* highlighter = add([this](QPainter& p, const QRectF& r) {
    paintInkIcon(p, InkIcon::highlighter, r, QColor::fromRgba(c_.ink().highlighterColor()));
  }, QStringLiteral("荧光笔"), QStringLiteral("半透明宽平头高光笔 (整行文字完全高亮覆盖，不遮挡文字清晰度)"));
  highlighter->setAction([this] { c_.ink().selectTool(DrawingTool::highlighter); });
  row_->addWidget(divider(this));
  auto* width = add([this, dark](QPainter& p, const QRectF& r) {
    QColor color = QColor::fromRgba(c_.ink().currentColor());
    if (c_.ink().currentColor() == 0xFF000000) color = dark() ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 222);
    // The sample stroke is wider than the icon box: 36 against 22 puts 7 px beyond it on both
    // sides, which still fits the button's minimum main width of 44.
    paintWaveStroke(p, QRectF(r.center().x() - 18, r.center().y() - 10, 36, 20), c_.ink().strokeWidthPx(), color,
                    c_.ink().tool() == DrawingTool::highlighter, c_.ink().tool());
  }, widthLabel(ink.currentWidthMm()), QStringLiteral("选择墨迹粗细 (根据当前笔种提供专属规格)"));
  QStringList widths;
  for (const DrawingTool tool : {DrawingTool::pen, DrawingTool::marker, DrawingTool::highlighter})
    for (const WidthChoice& choice : widthChoices(tool, tool == DrawingTool::highlighter)) widths << widthLabel(choice.mm);
  // A stored width off the tables is written with two decimals at most.
  widths << widthLabel(ink.currentWidthMm()) << widthLabel(8.88);
  width->reserveLabels(widths);
  // Main part and arrow open the same menu, so it does not matter where the button is hit.
  width->setAction([this, width] { showWidthMenu(width); });
  width->setDropdown([this, width] { showWidthMenu(width); });
  row_->addWidget(divider(this));
  auto* presetBox = new QWidget(this);
  auto* presetRow = new QHBoxLayout(presetBox);
  presetRow->setContentsMargins(6, 0, 6, 0);
  presetRow->setSpacing(2);
  for (const auto& [color, tip] : presets()) {
    // A plain copy, because a lambda cannot capture a structured binding before C++20.
    const Argb value = color;
    auto* dot = new PresetDot(value, tip, [this] { return c_.ink().currentColor(); }, [this, value] { c_.ink().updateColor(value); }, presetBox);
    dots_.append(dot);
    presetRow->addWidget(dot);
  }
  row_->addWidget(presetBox);
  auto* colour = add([this](QPainter& p, const QRectF& r) { paintInkIcon(p, InkIcon::inkColor, r, QColor::fromRgba(c_.ink().currentColor())); },
                     QStringLiteral("墨迹颜色"), QStringLiteral("选择更多墨迹颜色 (同款文字调色板)"));
  colour->setAction([this, colour] { showColorPicker(colour); });
  colour->setDropdown([this, colour] { showColorPicker(colour); });
  row_->addWidget(divider(this));
  // Undo and clear are added without an action; refresh() finds them by label and enables them
  // once there are strokes.
  add([dark](QPainter& p, const QRectF& r) { scene::paintCanvasIcon(p, scene::CanvasIcon::undo, r, dark() ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 190)); },
      QStringLiteral("撤销笔迹"), QStringLiteral("撤销上一笔手绘"));
  add([dark](QPainter& p, const QRectF& r) { scene::paintCanvasIcon(p, scene::CanvasIcon::sweep, r, dark() ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 190)); },
      QStringLiteral("清空墨迹"), QStringLiteral("一键清除当前导图上的所有手绘笔迹"));
  row_->addStretch(1);
  // Both signals are needed: toolsChanged covers tool, colours and widths, while inkChanged covers
  // the strokes that decide whether undo and clear are enabled.
  connect(&ink, &InkController::toolsChanged, this, &DrawingToolbar::refresh);
  connect(&ink, &InkController::inkChanged, this, &DrawingToolbar::refresh);
  // Has to come after the buttons are added, since refresh() uses the undo and clear buttons
  // without a null check.
  refresh();
}

void DrawingToolbar::refresh() {
  InkController& ink = c_.ink();
  const bool dark = c_.inkDarkTheme();
  const QColor accent = QColor::fromRgba(c_.inkAccent());
  const DrawingTool tools[] = {DrawingTool::none, DrawingTool::lasso, DrawingTool::eraser, DrawingTool::pen,
                               DrawingTool::marker, DrawingTool::highlighter};
  for (int i = 0; i < buttons_.size(); ++i) {
    InkToolButton* b = buttons_[i];
    b->setAccent(accent, dark);
    // Position ties a button to its tool: index 3 is the pen in both lists. Buttons from index 6
    // on choose no tool and are never selected, and the i < 6 test also keeps the lookup inside
    // the table.
    b->setSelected(i < 6 && ink.tool() == tools[i]);
  }
  // The labels here must match the constructor's exactly. With no strokes the action is an empty
  // function, which fades the button and makes it ignore clicks.
  button(QStringLiteral("撤销笔迹"))->setAction(ink.strokes().empty() ? std::function<void()>() : [this] { c_.undoLastStroke(); });
  button(QStringLiteral("清空墨迹"))->setAction(ink.strokes().empty() ? std::function<void()>() : [this] { c_.clearAllStrokes(); });
  // The width button's label: the current width in millimetres.
  for (InkToolButton* b : buttons_)
    if (b->label().endsWith(QStringLiteral(" 毫米"))) b->setLabel(widthLabel(ink.currentWidthMm()));
  // The dots fetch the current colour while painting, so a repaint moves the mark.
  for (QWidget* d : dots_) d->update();
  update();
}

void DrawingToolbar::setUndoKey(const QString& keyText) {
  const QString text = QStringLiteral("撤销上一笔手绘");
  // With the key text "Ctrl+Z" the tooltip ends in " (Ctrl+Z)"; an empty text restores the plain
  // one.
  if (InkToolButton* b = button(QStringLiteral("撤销笔迹")))
    b->setToolTip(keyText.isEmpty() ? text : text + QStringLiteral(" (") + keyText + QLatin1Char(')'));
}

// Gives the first button whose present label matches, or null. The width button's label changes
// with the width, so a fixed text is no reliable key for it.
InkToolButton* DrawingToolbar::button(const QString& label) const {
  for (InkToolButton* b : buttons_)
    if (b->label() == label) return b;
  return nullptr;
}

// An index outside the list gives null.
QWidget* DrawingToolbar::presetDot(int index) const { return dots_.value(index); }

QPoint DrawingToolbar::anchorBelow(QWidget* button) const {
  // 4 px below the button's lower left corner; the middle of the window near its top when
  // the button is not laid out.
  if (!button || !button->isVisible()) return QPoint(window()->width() / 2, 100);
  return button->mapToGlobal(QPoint(0, button->height() + 4));
}

void DrawingToolbar::showWidthMenu(QWidget* anchor) {
  InkController& ink = c_.ink();
  const DrawingTool tool = ink.tool();
  // Tool, colour and width are read when the menu opens. A chosen width goes to updateWidth, and
  // the button's label follows through toolsChanged and refresh().
  menu_ = showStrokeWidthDropdown(anchorBelow(anchor), this, QColor::fromRgba(ink.currentColor()), tool,
                                  tool == DrawingTool::highlighter, [this](double mm) { c_.ink().updateWidth(mm); },
                                  ink.currentWidthMm(), c_.inkDarkTheme(), QColor::fromRgba(c_.inkAccent()));
}

void DrawingToolbar::showEraserMenu(QWidget* anchor) {
  // The first callback clears all strokes, the second makes the eraser the active tool.
  menu_ = showEraserDropdownMenu(anchorBelow(anchor), this, [this] { c_.clearAllStrokes(); },
                                 [this] { c_.ink().selectTool(DrawingTool::eraser); }, c_.inkDarkTheme(),
                                 QColor::fromRgba(c_.inkAccent()));
}

void DrawingToolbar::showColorPicker(QWidget* anchor) {
  // The picker is a replaceable function; without one the click leaves a log line and changes
  // nothing.
  if (!colorPicker_) {
    base::logLine(QStringLiteral("DrawingToolbar"), QStringLiteral("the colour dropdown is not available"));
    return;
  }
  colorPicker_(anchor, QColor::fromRgba(c_.ink().currentColor()), [this](QColor chosen) {
    // An invalid colour leaves the ink as it was. A valid one is passed on with its alpha, and
    // chosen while no pen-like tool is active it also selects the pen.
    if (chosen.isValid()) c_.ink().updateColor(chosen.rgba());
  });
}

}  // namespace hz::ink

/*
 * Draws toolbar symbols as vector shapes and provides the small widgets that use them. The glyph
 * functions share one signature of painter, box and colour, so a button can store one and call it
 * from paintEvent() with a centred box and a theme-dependent colour. Most of them leave their pen,
 * brush or font set on the painter, so code that draws afterwards must set its own. The clickable
 * widgets accept the press and act on a release inside their bounds. Hover, selection and bar
 * colour are kept in the widgets, and changing them schedules a repaint.
 */
#include "kit/ui/toolbar_parts.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace hz::kit {

namespace glyphs {

namespace {
// The font scales with the box: a height of 16 gives a size of 13.6. Setting the families replaces
// the kit font's family but keeps its size and weight.
void letter(QPainter& p, const QRectF& r, const QColor& c, const QString& s, int weight, bool italic) {
  QFont f = kit::kitFont(r.height() * 0.85, weight);
  f.setItalic(italic);
  f.setFamilies({QStringLiteral("serif")});
  p.setFont(f);
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, s);
}
QPen pen(const QColor& c, double w = 1.6) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }
// A kit icon of the 24-unit grid drawn straight into the box (no supersampled image).
void gridIcon(QPainter& p, KitIcon icon, const QRectF& box, const QColor& c) {
  // The smaller side sets the scale and the icon is centred on the other. A 20 x 16 box gives a
  // factor of 16/24 and a left offset of 2.
  const double s = std::min(box.width(), box.height());
  // An empty box would give a zero scale, a transform that can't be inverted.
  if (s <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.center().x() - s / 2, box.center().y() - s / 2);
  p.scale(s / 24.0, s / 24.0);
  paintKitIconShapes(p, icon, c);
  p.restore();
}
// Each span holds the start and end of one line as fractions of the width; the lines sit at 0.2,
// 0.4, 0.6 and 0.8 of the height. The array reference accepts exactly four pairs, matching the
// loop.
void lines(QPainter& p, const QRectF& r, const QColor& c, const double (&spans)[4][2]) {
  p.setPen(pen(c));
  for (int i = 0; i < 4; ++i) {
    const double y = r.top() + r.height() * (0.2 + 0.2 * i);
    p.drawLine(QPointF(r.left() + r.width() * spans[i][0], y), QPointF(r.left() + r.width() * spans[i][1], y));
  }
}
}  // namespace

void bold(QPainter& p, const QRectF& r, const QColor& c) { letter(p, r, c, QStringLiteral("B"), 800, false); }
void italic(QPainter& p, const QRectF& r, const QColor& c) { letter(p, r, c, QStringLiteral("I"), 500, true); }
void underline(QPainter& p, const QRectF& r, const QColor& c) {
  // Shifting the whole box up by 2 makes room for the line without changing the height, so the
  // letter keeps its size.
  letter(p, r.adjusted(0, -2, 0, -2), c, QStringLiteral("U"), 500, false);
  p.setPen(pen(c, 1.4));
  p.drawLine(QPointF(r.left() + 3, r.bottom() - 1), QPointF(r.right() - 3, r.bottom() - 1));
}
void strike(QPainter& p, const QRectF& r, const QColor& c) {
  letter(p, r, c, QStringLiteral("S"), 500, false);
  p.setPen(pen(c, 1.4));
  p.drawLine(QPointF(r.left() + 2, r.center().y()), QPointF(r.right() - 2, r.center().y()));
}
void grip(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (int i = 0; i < 3; ++i) {
    // Two columns at 2.5 either side of the centre and three rows at -5, 0 and +5 put neighbouring
    // dots 5 apart both ways.
    for (int j = 0; j < 2; ++j) p.drawEllipse(QPointF(r.center().x() - 2.5 + 5 * j, r.center().y() - 5 + 5 * i), 1.2, 1.2);
  }
}
void numbering(QPainter& p, const QRectF& r, const QColor& c) {
  p.setFont(kit::kitFont(6, 700));
  p.setPen(c);
  for (int i = 0; i < 3; ++i) {
    // The rows are centred at 0.22, 0.5 and 0.78 of the height, and each digit and its line share
    // that y.
    const double y = r.top() + r.height() * (0.22 + 0.28 * i);
    p.drawText(QRectF(r.left(), y - 4, 5, 8), Qt::AlignCenter, QString::number(i + 1));
    // The line's pen is confined to this block, so the next digit is drawn with the pen set before
    // the loop.
    p.save();
    p.setPen(pen(c, 1.4));
    p.drawLine(QPointF(r.left() + 7, y), QPointF(r.right() - 1, y));
    p.restore();
  }
}
void collapse(QPainter& p, const QRectF& r, const QColor& c) {
  // An arrow into the lower-left corner: the bar shrinks to its badge.
  p.setPen(pen(c));
  p.setBrush(Qt::NoBrush);
  const QRectF b = r.adjusted(2.5, 2.5, -2.5, -2.5);
  p.drawLine(b.topRight(), b.center() + QPointF(-1.5, 1.5));
  p.drawPolyline(QPolygonF({QPointF(b.left(), b.center().y() - 1), QPointF(b.left(), b.bottom()),
                            QPointF(b.center().x() + 1, b.bottom())}));
  // The middle point is the end of the diagonal drawn above, so the arrow head joins its shaft;
  // move both together.
  p.drawPolyline(QPolygonF({b.center() + QPointF(-4.5, -0.5), b.center() + QPointF(-1.5, 1.5),
                            b.center() + QPointF(0.5, 4.5)}));
}
// The outlined head takes the top, a thin line leaves its right side, drops to mid-height and
// returns to the centre, and the filled handle hangs from there. The brush is switched on only for
// the handle.
void painter(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(pen(c, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() * 0.35), 1.5, 1.5);
  const double x = r.center().x();
  p.drawLine(QPointF(r.right() - 2, r.top() + 2 + r.height() * 0.17), QPointF(r.right(), r.top() + 2 + r.height() * 0.17));
  p.drawLine(QPointF(r.right(), r.top() + 2 + r.height() * 0.17), QPointF(r.right(), r.center().y()));
  p.drawLine(QPointF(r.right(), r.center().y()), QPointF(x, r.center().y()));
  p.setBrush(c);
  p.drawRoundedRect(QRectF(x - 1.5, r.center().y(), 3, r.height() * 0.45), 1, 1);
}
void clearFormat(QPainter& p, const QRectF& r, const QColor& c) {
  letter(p, r.adjusted(-2, -1, -2, -1), c, QStringLiteral("T"), 600, false);
  p.setPen(pen(c, 1.4));
  p.drawLine(QPointF(r.left() + 4, r.top() + 3), QPointF(r.right() - 1, r.bottom() - 1));
}
void cloze(QPainter& p, const QRectF& r, const QColor& c) { gridIcon(p, KitIcon::Card, r, c); }
void fill(QPainter& p, const QRectF& r, const QColor& c) { gridIcon(p, KitIcon::PaintBucket, r, c); }
void letterA(QPainter& p, const QRectF& r, const QColor& c) { letter(p, r, c, QStringLiteral("A"), 600, false); }
void alignLeft(QPainter& p, const QRectF& r, const QColor& c) {
  const double s[4][2] = {{0.1, 0.9}, {0.1, 0.6}, {0.1, 0.9}, {0.1, 0.6}};
  lines(p, r, c, s);
}
void alignCenter(QPainter& p, const QRectF& r, const QColor& c) {
  const double s[4][2] = {{0.1, 0.9}, {0.25, 0.75}, {0.1, 0.9}, {0.25, 0.75}};
  lines(p, r, c, s);
}
void alignRight(QPainter& p, const QRectF& r, const QColor& c) {
  const double s[4][2] = {{0.1, 0.9}, {0.4, 0.9}, {0.1, 0.9}, {0.4, 0.9}};
  lines(p, r, c, s);
}
void alignJustify(QPainter& p, const QRectF& r, const QColor& c) {
  const double s[4][2] = {{0.1, 0.9}, {0.1, 0.9}, {0.1, 0.9}, {0.1, 0.9}};
  lines(p, r, c, s);
}
// The colour argument is ignored: this glyph has a fixed gradient and looks the same in both
// themes and when selected.
void textShapes(QPainter& p, const QRectF& r, const QColor&) {
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, QColor(0xFF38BDF8));
  g.setColorAt(1, QColor(0xFF818CF8));
  QPainterPath path;
  QFont f = kit::kitFont(r.height() * 0.8, 800);
  path.addText(QPointF(0, 0), f, QStringLiteral("Aa"));
  const QRectF b = path.boundingRect();
  // The text is laid out from the origin on its baseline, so its real bounds are known only
  // afterwards and the path is then moved to the box's centre. The gradient is already in box
  // coordinates and needs no move.
  path.translate(r.center() - b.center());
  p.fillPath(path, g);
}
void dropArrow(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(pen(c, 1.3));
  p.setBrush(Qt::NoBrush);
  const QPointF m = r.center();
  const double w = r.width() * 0.25;
  p.drawPolyline(QPolygonF({m + QPointF(-w, -w / 2), m + QPointF(0, w / 2), m + QPointF(w, -w / 2)}));
}

}  // namespace glyphs

ToolbarIconButton::ToolbarIconButton(Glyph glyph, QString text, const QString& tooltip, std::function<void()> onTap,
                                     QSize size, QWidget* parent)
    : QWidget(parent), glyph_(std::move(glyph)), text_(std::move(text)), onTap_(std::move(onTap)) {
  setFixedSize(size);
  setToolTip(tooltip);
  // An icon without a tooltip still gets its text, if it has one, as a name for assistive tools.
  setAccessibleName(tooltip.isEmpty() ? text_ : tooltip);
  setCursor(Qt::PointingHandCursor);
}

void ToolbarIconButton::setSelected(bool on) {
  if (selected_ == on) return;
  selected_ = on;
  update();
}

void ToolbarIconButton::tap() {
  if (onTap_) onTap_();
}

void ToolbarIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const bool dark = s.colors.dark;
  QColor fg = dark ? QColor(255, 255, 255, 210) : QColor(0, 0, 0, 190);
  // Selection wins over hover, so a selected button doesn't change its look under the pointer.
  if (selected_) {
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(s.colors.primary, dark ? 0.25 : 0.15));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    fg = s.colors.primary;
  } else if (hover_) {
    p.setPen(Qt::NoPen);
    p.setBrush(s.colors.menu.rowHover);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
  // Text takes precedence when both a text and a glyph were given; with neither, only the
  // background is drawn.
  if (!text_.isEmpty()) {
    p.setFont(kit::kitFont(12, 700));
    p.setPen(fg);
    p.drawText(rect(), Qt::AlignCenter, text_);
  } else if (glyph_) {
    const QRectF box((width() - glyphSize_) / 2.0, (height() - glyphSize_) / 2.0, glyphSize_, glyphSize_);
    glyph_(p, box, fg);
  }
}

TapArea::TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
}

void TapArea::mousePressEvent(QMouseEvent* e) { e->accept(); }
// A release of any mouse button counts here, whereas ToolbarIconButton takes the left one only.
void TapArea::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void PopupCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_);
  // The backdrop goes first, then the fill and the border; in another order it would cover them.
  // All three use the same path, so their corners agree.
  kit::paintGlassBackdrop(p, this, path, s.metrics.menu.backdropBlur);
  p.fillPath(path, s.colors.menu.fill);
  p.setPen(QPen(s.colors.dark ? s.colors.menu.border.color : QColor(0, 0, 0, 26), s.colors.menu.border.width));
  p.drawPath(path);
}

void ToolbarIconButton::mousePressEvent(QMouseEvent* e) { e->accept(); }
void ToolbarIconButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}
void ToolbarIconButton::enterEvent(QEnterEvent*) { hover_ = true; update(); }
void ToolbarIconButton::leaveEvent(QEvent*) { hover_ = false; update(); }

namespace {
// One half of a split button. It reads the bar colour from its owner at paint time instead of
// keeping a copy; the owner is also its parent, so the raw pointer stays valid as long as the half
// can paint.
class SplitPart : public TapArea {
 public:
  SplitPart(SplitColorButton* owner, bool isMain, Glyph glyph, std::function<void()> onTap, QWidget* parent)
      : TapArea(std::move(onTap), parent), owner_(owner), main_(isMain), glyph_(std::move(glyph)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    const QColor fg = s.colors.dark ? QColor(255, 255, 255, 210) : QColor(0, 0, 0, 190);
    if (hover_) {
      p.setPen(Qt::NoPen);
      p.setBrush(s.colors.menu.rowHover);
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 1, -0.5, -1), 5, 5);
    }
    if (main_) {
      const double g = 14;
      // Only the main half has a glyph. The arrow half is built with an empty one, and calling an
      // empty std::function throws, so this call must stay inside the main_ branch.
      glyph_(p, QRectF((width() - g) / 2.0, 3, g, g), fg);
      p.setPen(Qt::NoPen);
      p.setBrush(owner_->barColor());
      // With a height of 28 the glyph covers 3 to 17 and the bar 21 to 23.2. Heights much below
      // that push the bar into the glyph.
      p.drawRoundedRect(QRectF((width() - 14) / 2.0, height() - 7, 14, 2.2), 1, 1);
    } else {
      glyphs::dropArrow(p, QRectF(0, (height() - 12) / 2.0, width(), 12), fg);
    }
  }
  void enterEvent(QEnterEvent*) override { hover_ = true; update(); }
  void leaveEvent(QEvent*) override { hover_ = false; update(); }

 private:
  SplitColorButton* owner_;
  bool main_;
  Glyph glyph_;
  bool hover_ = false;
};
}  // namespace

SplitColorButton::SplitColorButton(Glyph glyph, const QString& label, std::function<void()> onMain,
                                   std::function<void()> onArrow, int height, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(height);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  main_ = new SplitPart(this, true, std::move(glyph), std::move(onMain), this);
  // The halves have fixed widths of 24 and 12 with no spacing, 36 px together.
  main_->setFixedWidth(24);
  main_->setToolTip(label + QStringLiteral(" (点击直接换色)"));
  main_->setAccessibleName(label);
  arrow_ = new SplitPart(this, false, {}, std::move(onArrow), this);
  arrow_->setFixedWidth(12);
  arrow_->setToolTip(QStringLiteral("展开选择") + label);
  row->addWidget(main_);
  row->addWidget(arrow_);
}

void SplitColorButton::setBarColor(const QColor& c) {
  if (bar_ == c) return;
  bar_ = c;
  // The colour bar is painted by the main half alone, so the arrow needs no repaint.
  main_->update();
}

ToolbarDivider::ToolbarDivider(QWidget* parent, int height) : QWidget(parent) { setFixedSize(9, height); }

void ToolbarDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(kit::styleFor(this).colors.menu.divider, 1));
  // 4.5 is the middle of the fixed 9 px width; a different width needs a new x here.
  p.drawLine(QPointF(4.5, 2), QPointF(4.5, height() - 2));
}

const std::vector<AlignChoice>& alignChoices() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference. Each entry joins a glyph, its visible label and the alignment keyword.
  static const std::vector<AlignChoice> choices{{glyphs::alignLeft, QStringLiteral("左对齐"), QStringLiteral("left")},
                                                {glyphs::alignCenter, QStringLiteral("居中对齐"), QStringLiteral("center")},
                                                {glyphs::alignRight, QStringLiteral("右对齐"), QStringLiteral("right")},
                                                {glyphs::alignJustify, QStringLiteral("两端对齐"), QStringLiteral("justify")}};
  return choices;
}

// Gives a widget the look of a floating panel from within its own painting. self supplies the
// theme and is handed to the backdrop, while box sets the panel's area; the half-pixel inset keeps
// the border inside it.
void paintFloatingPanel(QPainter& p, const QWidget* self, const QRectF& box) {
  const kit::KitStyle s = kit::styleFor(self);
  const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath path = kit::roundedPath(r, 12);
  kit::paintGlassBackdrop(p, self, path, s.metrics.menu.backdropBlur);
  // An alpha of 240 out of 255 is about 94 % opaque, so a trace of the backdrop still shows
  // through.
  p.fillPath(path, s.colors.dark ? QColor(0x26, 0x26, 0x2E, 240) : QColor(255, 255, 255, 240));
  p.setPen(QPen(s.colors.dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 22), 0.8));
  p.drawPath(path);
}

}  // namespace hz::kit

/*
 * Supplies the pieces of the PDF ribbons (glyphs, tabs, colour dots, previews, buttons of reserved
 * width) and the frame that assembles them. Its rebuild discards the tabs and the control row and
 * makes them anew for the current tab, taking the labels from tabLabels and the controls from
 * buildTab. Widgets given to keep survive this: they are parked hidden on the frame until place
 * puts them into the new row. Tabs and dots get their selected state when they are made, so a
 * change shows after the next build.
 */
#include "pdf/view/pdf_ribbon_parts.h"

#include "engine/command_registry.h"
#include "ink/core/ink_controller.h"
#include "ink/ui/ink_menus.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/ribbon_toolbar_button.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

using kit::RibbonButtonSpec;
using kit::RibbonToolbarButton;

// The colours are ARGB with full alpha, and a dot counts as selected only when the whole value
// matches, alpha included. The length 5 is part of ribbonDotRow's parameter type and of its loop,
// so all of them change together.
const RibbonColorPreset kRibbonInkPresets[5] = {
    {0xFF000000, "纯黑 (默认)"}, {0xFF2563EB, "考点蓝"}, {0xFF16A34A, "生机绿"}, {0xFFDC2626, "重点红"}, {0xFFF59E0B, "醒目橙"}};
const RibbonColorPreset kRibbonMaskPresets[5] = {
    {0xFFFFFFFF, "纯白 (默认)"}, {0xFFFEF3C7, "暖黄"}, {0xFFDBEAFE, "浅蓝"}, {0xFFFCE7F3, "粉红"}, {0xFFE2E8F0, "浅灰"}};

// Whole widths keep their decimal: 2 gives "2.0".
QString widthFixedForm(double mm) { return QString::number(ink::roundDecimals(mm, 1), 'f', 1); }

// The test for a whole number runs on the rounded value, so 2.04 gives "2" and not "2.0", while
// 2.5 stays "2.5".
QString widthShortForm(double mm) {
  const double r = ink::roundDecimals(mm, 1);
  return r == std::floor(r) ? QString::number(static_cast<long long>(r)) : QString::number(r, 'f', 1);
}

kit::Glyph canvasGlyph(scene::CanvasIcon icon) {
  return [icon](QPainter& p, const QRectF& box, const QColor& c) { scene::paintCanvasIcon(p, icon, box, c); };
}

kit::Glyph inkGlyph(ink::InkIcon icon) {
  return [icon](QPainter& p, const QRectF& box, const QColor& c) { ink::paintInkIcon(p, icon, box, c); };
}

// Nearly all positions scale with the box's width, the vertical ones too, so the hand keeps its
// shape in a square box. The painter belongs to the caller, which is why its state is saved and
// restored.
kit::Glyph handGlyph() {
  return [](QPainter& p, const QRectF& b, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double w = b.width();
    for (int i = 0; i < 4; ++i) {
      // The four fingers stand at 0.30, 0.44, 0.58 and 0.72 of the width; the outer two start
      // lower, at 0.30 instead of 0.18, and all end at 0.55, where the palm begins.
      const double x = b.left() + w * (0.3 + 0.14 * i);
      p.drawLine(QPointF(x, b.top() + w * (i == 0 || i == 3 ? 0.3 : 0.18)), QPointF(x, b.top() + w * 0.55));
    }
    QPainterPath palm;
    palm.moveTo(b.left() + w * 0.3, b.top() + w * 0.55);
    palm.lineTo(b.left() + w * 0.3, b.top() + w * 0.7);
    palm.quadTo(b.left() + w * 0.35, b.bottom() - w * 0.08, b.left() + w * 0.55, b.bottom() - w * 0.08);
    palm.quadTo(b.left() + w * 0.76, b.bottom() - w * 0.08, b.left() + w * 0.74, b.top() + w * 0.55);
    p.drawPath(palm);
    // The thumb leaves the palm's left edge and points up and outwards.
    p.drawLine(QPointF(b.left() + w * 0.3, b.top() + w * 0.62), QPointF(b.left() + w * 0.15, b.top() + w * 0.48));
    p.restore();
  };
}

kit::Glyph cropGlyph() {
  return [](QPainter& p, const QRectF& b, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    // The insets make an upright card: a box of 24 by 24 gives one of 13.44 by 18.24.
    const QRectF r = b.adjusted(b.width() * 0.22, b.height() * 0.12, -b.width() * 0.22, -b.height() * 0.12);
    p.drawRoundedRect(r, 2, 2);
    p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.36), r.width() * 0.16, r.width() * 0.16);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, so this
    // draws the upper half of the ellipse as shoulders. Its rectangle reaches below the card, but
    // the drawn half ends at 0.85 of the card's height.
    p.drawArc(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.6, r.width() * 0.6, r.height() * 0.5), 0, 180 * 16);
    p.restore();
  };
}

kit::Glyph eyeGlyph() {
  return [](QPainter& p, const QRectF& b, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF r = b.adjusted(1, b.height() * 0.25, -1, -b.height() * 0.25);
    QPainterPath eye;
    eye.moveTo(r.left(), r.center().y());
    // A quadratic curve rises only halfway to its control point. That point lies 0.9 of the height
    // above the centre, so the lid peaks at 0.45 and stays inside the rectangle.
    eye.quadTo(r.center().x(), r.top() - r.height() * 0.4, r.right(), r.center().y());
    eye.quadTo(r.center().x(), r.bottom() + r.height() * 0.4, r.left(), r.center().y());
    p.drawPath(eye);
    p.setBrush(c);
    p.drawEllipse(r.center(), r.height() * 0.28, r.height() * 0.28);
    p.restore();
  };
}

// A speedometer: a dial's upper arc with its needle.
kit::Glyph speedGlyph() {
  return [](QPainter& p, const QRectF& b, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The ellipse is stretched past the bottom of the box to bring its centre, the needle's hub,
    // low: in a box 20 high it runs from 4 to 28, with the hub at 16.
    const QRectF dial = b.adjusted(b.width() * 0.1, b.height() * 0.2, -b.width() * 0.1, b.height() * 0.4);
    // The arc starts 20 degrees below the horizontal on the right and sweeps 220 degrees over the
    // top to 20 degrees below it on the left.
    p.drawArc(dial, -20 * 16, 220 * 16);
    const QPointF hub(dial.center().x(), dial.center().y());
    p.drawLine(hub, hub + QPointF(dial.width() * 0.28, -dial.height() * 0.28));
    p.setBrush(c);
    p.drawEllipse(hub, 1.6, 1.6);
    p.restore();
  };
}

namespace {

// One tab of the ribbon: bold with a rule in the theme colour on top when selected.
class RibbonTab : public QAbstractButton {
 public:
  RibbonTab(const QString& label, bool selected, QWidget* parent) : QAbstractButton(parent), selected_(selected) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    // Measured with the same font that is painted, so a selected tab gets the room its bold text
    // needs.
    const QFontMetrics fm(tabFont());
    return {fm.horizontalAdvance(text()) + 2 * side(), fm.height() + 14};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle style = kit::styleFor(this);
    const bool dark = style.colors.dark;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
      QPainterPath path;
      // The shape runs 8 pixels past the bottom edge, where its lower corners are clipped: only
      // the top corners look round.
      path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 8), 8, 8);
      p.fillPath(path, dark ? QColor(0xFF262626) : QColor(Qt::white));
      p.fillRect(QRectF(6, 0, width() - 12, 2.5), style.colors.primary);
    }
    p.setFont(tabFont());
    QColor text = style.colors.pageText;
    if (!selected_) text.setAlphaF(0.6);
    // The unselected tabs' grey, made to read on the ribbon's strip.
    p.setPen(selected_ ? text : kit::readableTextOn(this, text));
    p.drawText(rect(), Qt::AlignCenter, this->text());
  }

 private:
  // Below a window width of 600 both the side margins and the font shrink: a label 40 wide then
  // asks for 64 instead of 80.
  bool narrow() const { return window() && window()->width() < 600; }
  int side() const { return narrow() ? 12 : 20; }
  QFont tabFont() const {
    QFont f = font();
    f.setPixelSize(narrow() ? 12 : 13);
    f.setWeight(selected_ ? QFont::Bold : QFont::Normal);
    return f;
  }
  bool selected_;
};

// A 19 × 19 colour dot; a selected one carries a ring and a check mark.
class ColorDot : public QAbstractButton {
 public:
  ColorDot(Argb color, bool selected, bool mask, bool glow, QWidget* parent)
      : QAbstractButton(parent), color_(color), selected_(selected), mask_(mask), glow_(glow) {
    // The dot itself is 19 wide (radius 9.5); the rest is room for the glow of radius 12.
    setFixedSize(25, 25);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const QColor fill = QColor::fromRgba(color_);
    // A selected ink dot always glows, a selected mask dot only where the caller asked for it.
    if (selected_ && (!mask_ || glow_)) {
      // An ink dot glows in its own colour; the editor's mask dot in the theme colour.
      QColor glow = mask_ ? kit::styleFor(this).colors.primary : fill;
      glow.setAlphaF(0.45);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(c, 12, 12);
    }
    p.setBrush(fill);
    // A mask colour can be as pale as the row behind it, so an unselected mask dot gets a grey
    // ring and a selected one the theme colour. Ink dots get a white ring when selected and a
    // faint black one otherwise.
    QColor ring = mask_ ? (selected_ ? kit::styleFor(this).colors.primary : QColor(0xFF9E9E9E)) : QColor(Qt::white);
    if (!selected_ && !mask_) ring = QColor(0, 0, 0, 50);
    p.setPen(QPen(ring, selected_ ? 2.5 : 1.0));
    p.drawEllipse(c, 9.5, 9.5);
    if (selected_) {
      // A white check mark would vanish on the opaque white mask, so that one colour gets a dark
      // mark.
      const bool darkCheck = mask_ && color_ == 0xFFFFFFFF;
      p.setPen(QPen(darkCheck ? QColor(0xFF333333) : QColor(Qt::white), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      QPainterPath check;
      check.moveTo(c + QPointF(-4, 0));
      check.lineTo(c + QPointF(-1.2, 3));
      check.lineTo(c + QPointF(4.5, -3.5));
      p.drawPath(check);
    }
  }

 private:
  Argb color_;
  bool selected_;
  bool mask_;
  bool glow_;
};

// Shows one colour as a dot with a halo. It is display only: mouse events pass through to what
// lies beneath.
class ColorIndicator : public QWidget {
 public:
  ColorIndicator(Argb color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(24, 24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    QColor glow = QColor::fromRgba(color_);
    glow.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 11.5, 11.5);
    p.setBrush(QColor::fromRgba(color_));
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, 9, 9);
  }

 private:
  Argb color_;
};

// Draws a sample stroke in the given width and colour, and lets mouse events through like the
// colour indicator.
class WavePreview : public QWidget {
 public:
  WavePreview(double px, Argb color, bool highlighter, QWidget* parent)
      : QWidget(parent), px_(px), color_(color), highlighter_(highlighter) {
    setFixedSize(36, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlighter's alpha replaces whatever the colour carried: 0xFF2563EB becomes 0x612563EB,
    // about 38 percent opaque.
    const QColor c = highlighter_ ? QColor::fromRgba((color_ & 0x00FFFFFFu) | 0x61000000u) : QColor::fromRgba(color_);
    ink::paintWaveStroke(p, QRectF(rect()), px_, c, highlighter_,
                         highlighter_ ? ink::DrawingTool::highlighter : ink::DrawingTool::pen);
  }

 private:
  double px_;
  Argb color_;
  bool highlighter_;
};

}  // namespace

QWidget* ribbonDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, 36);
  // A plain QWidget paints its palette's window colour only with this set. The colour is picked
  // once, so a divider follows a theme change by being built again.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, kit::styleFor(parent).colors.dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30));
  line->setPalette(pal);
  return line;
}

// Gives an empty text without a scope or a shortcut, so no empty brackets appear. The form needs a
// %1: "(%1)" with the key Ctrl+S gives "(Ctrl+S)".
QString keyHint(const engine::CommandScope* commands, const QString& id, const QString& form) {
  const QString key = commands ? commands->shortcutText(id) : QString();
  return key.isEmpty() ? QString() : form.arg(key);
}

void tipWithKey(const engine::CommandScope& commands, QToolButton* button, const QString& text, const QString& id) {
  if (!button) return;
  const QString hint = commands.withShortcut(text, id);
  // Setting the same tip again would send a needless change event, so repeated calls with the same
  // text do nothing.
  if (button->toolTip() != hint) button->setToolTip(hint);
}

// The click handlers hold the command scope by reference, so it must outlive the row. commandOf is
// asked once per dot while the row is built, and the id it gave then is the one that runs. A
// current colour outside the presets leaves no dot selected.
QWidget* ribbonDotRow(const RibbonColorPreset (&presets)[5], Argb current, bool mask, engine::CommandScope& commands,
                      std::function<QString(int)> commandOf, QWidget* parent, bool glowWhenSelected) {
  auto* box = new QWidget(parent);
  box->setObjectName(mask ? QStringLiteral("pdfMaskDots") : QStringLiteral("pdfInkDots"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(3);
  for (int i = 0; i < 5; ++i) {
    auto* dot = new ColorDot(presets[i].color, presets[i].color == current, mask, glowWhenSelected, box);
    dot->setToolTip(QString::fromUtf8(presets[i].tooltip));
    const QString id = commandOf(i);
    QObject::connect(dot, &QAbstractButton::clicked, box, [&commands, id] { commands.run(id); });
    row->addWidget(dot);
  }
  return box;
}

QWidget* ribbonColorIndicator(Argb color, QWidget* parent) { return new ColorIndicator(color, parent); }

namespace {

// Paints a rounded backing whose fill and border are thin tints of the page's text colour, so it
// suits both light and dark themes.
class SliderBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const QColor text = kit::styleFor(this).colors.pageText;
    QColor fill = text, border = text;
    fill.setAlphaF(0.04);
    border.setAlphaF(0.12);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // The half-pixel inset centres the one-pixel border on the outermost pixels; without it half
    // the line would fall outside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

}  // namespace

QWidget* ribbonSliderBox(QWidget* parent) { return new SliderBox(parent); }

QWidget* ribbonWavePreview(double widthPx, Argb color, bool highlighter, QWidget* parent) {
  return new WavePreview(widthPx, color, highlighter, parent);
}

namespace {

// A ribbon button that asks for the width it reserved (the row may still squeeze it).
class ReservedRibbonButton : public kit::RibbonToolbarButton {
 public:
  using kit::RibbonToolbarButton::RibbonToolbarButton;
  void reserve(int width) {
    reserved_ = width;
    // The layout has to be told that the size hint changed, or the row would keep the old width.
    updateGeometry();
  }
  QSize sizeHint() const override {
    const QSize own = kit::RibbonToolbarButton::sizeHint();
    // The reservation is a lower bound: a label wider than those measured still gets its own
    // width.
    return {std::max(own.width(), reserved_), own.height()};
  }

 private:
  int reserved_ = 0;
};

}  // namespace

kit::RibbonToolbarButton* addRibbonButton(QHBoxLayout* row, QWidget* parent, kit::RibbonButtonSpec spec) {
  auto* b = new ReservedRibbonButton(std::move(spec), parent);
  // With no extra labels this reserves the wider of the button's normal and selected looks, so
  // selecting it doesn't push its neighbours.
  reserveRibbonWidth(b, {});
  row->addWidget(b);
  return b;
}

// Reserves the widest size among the given labels and the button's present one, in normal and
// selected looks: widths of 80, 92 and 96 reserve 96. A later call replaces the earlier
// reservation, so it must pass all labels again. Null, or a button not made by addRibbonButton, is
// left alone.
void reserveRibbonWidth(kit::RibbonToolbarButton* button, const QStringList& labels) {
  auto* reserving = dynamic_cast<ReservedRibbonButton*>(button);
  if (!reserving) return;
  // Measured on a copy without its picture (the icon box is the same size either way).
  kit::RibbonButtonSpec probe = button->spec();
  probe.customIcon = nullptr;
  QStringList all = labels;
  all << probe.label;
  int widest = 0;
  for (const QString& label : all) {
    probe.label = label;
    for (const bool selected : {false, true}) {
      probe.isSelected = selected;
      widest = std::max(widest, kit::RibbonToolbarButton(probe).sizeHint().width());
    }
  }
  reserving->reserve(widest);
}

// Lists the width labels of pen and highlighter for measuring, such as "画笔粗细 (2.5 毫米)". Both tools
// are covered whatever is in use, so a button reserved with this list keeps its width when the
// tool changes.
QStringList ribbonWidthLabels(double currentMm) {
  QStringList out;
  const auto add = [&out](bool highlighter, double mm) {
    out << (highlighter ? QStringLiteral("荧光笔粗细 (") : QStringLiteral("画笔粗细 (")) + widthShortForm(mm) + QStringLiteral(" 毫米)");
  };
  for (const bool highlighter : {false, true}) {
    const ink::DrawingTool tool = highlighter ? ink::DrawingTool::highlighter : ink::DrawingTool::pen;
    for (const ink::WidthChoice& choice : ink::widthChoices(tool, highlighter)) add(highlighter, choice.mm);
    // The width in use may be on no menu. If it is on one, the duplicate costs one more
    // measurement and doesn't change the widest.
    add(highlighter, currentMm);
    // A stored width off the menus is written with one decimal at most.
    add(highlighter, 8.8);
  }
  return out;
}

// The dot sizes in these labels come from eraserDotSize, so the texts follow a change made there.
QStringList ribbonEraserLabels() {
  QStringList out{QStringLiteral("笔划橡皮")};
  for (const ink::EraserSize size : {ink::EraserSize::small, ink::EraserSize::medium, ink::EraserSize::large})
    out << QStringLiteral("圆点橡皮 (%1px)").arg(ink::eraserDotSize(size));
  return out;
}

// Lays out two empty rows; tabs and controls appear only with rebuild, which is not called here.
PdfRibbonFrame::PdfRibbonFrame(QWidget* page) : QWidget(page), page_(page) {
  setObjectName(QStringLiteral("pdfRibbon"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(0);
  tabs_ = new QWidget(this);
  auto* tabRow = new QHBoxLayout(tabs_);
  tabRow->setContentsMargins(16, 0, 16, 0);
  tabRow->setSpacing(2);
  column->addWidget(tabs_);
  controls_ = new QWidget(this);
  controls_->setFixedHeight(60);
  auto* controlRow = new QHBoxLayout(controls_);
  controlRow->setContentsMargins(16, 0, 16, 0);
  column->addWidget(controls_);
  // Leaves the last pixel row free for the bottom line that paintEvent draws.
  column->addSpacing(1);
}

// Some parts pick their colours when they are made, so a repaint is not enough and the ribbon is
// rebuilt.
void PdfRibbonFrame::followTheme() { kit::onThemeChange(this, [this] { rebuild(); }); }

// Searches the current content at any depth, so the buttons of a discarded row that still awaits
// deletion are not found. Before the first rebuild the list is empty.
QList<kit::RibbonToolbarButton*> PdfRibbonFrame::buttons() const {
  return content_ ? content_->findChildren<kit::RibbonToolbarButton*>() : QList<kit::RibbonToolbarButton*>{};
}

// Needs the full label as shown now and returns null when no button carries it; for labels with a
// changing value, anchorBelow matches a prefix instead.
kit::RibbonToolbarButton* PdfRibbonFrame::button(const QString& label) const {
  for (kit::RibbonToolbarButton* b : buttons())
    if (b->spec().label == label) return b;
  return nullptr;
}

// Gives a global point 4 pixels below the first visible button whose label starts with the prefix:
// "画笔粗细 (" finds the button whatever width follows. Without one, the point is the middle of the
// window, 100 pixels below its top.
QPoint PdfRibbonFrame::anchorBelow(const QString& prefix) const {
  for (kit::RibbonToolbarButton* b : buttons())
    if (b->spec().label.startsWith(prefix) && b->isVisible()) return b->mapToGlobal(QPoint(0, b->height() + 4));
  QWidget* w = window();
  return w->mapToGlobal(QPoint(w->width() / 2, 100));
}

// The frame becomes the parent and so the owner. The list holds guarded pointers, so a widget
// deleted elsewhere turns null and rebuild skips it.
void PdfRibbonFrame::keep(QWidget* w) {
  w->setParent(this);
  w->hide();
  kept_ << w;
}

void PdfRibbonFrame::place(QHBoxLayout* row, QWidget* kept) {
  if (!kept) return;
  // Adding it to the row makes the row's widget its parent, which is why rebuild must take it back
  // before that widget goes. It was hidden while parked and has to be shown again.
  row->addWidget(kept, 0, Qt::AlignVCenter);
  kept->show();
}

void PdfRibbonFrame::paintEvent(QPaintEvent*) {
  const bool dark = kit::styleFor(this).colors.dark;
  QPainter p(this);
  p.fillRect(rect(), dark ? QColor(0xFF1E1E1E) : QColor(0xFFF3F3F3));
  // The inset equals the control row's side margins, and the fill is the selected tab's colour, so
  // tab and row look like one surface.
  const QRect row = controls_->geometry().adjusted(16, 0, -16, 0);
  p.fillRect(row, dark ? QColor(0xFF262626) : QColor(Qt::white));
  p.fillRect(QRect(0, height() - 1, width(), 1), dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25));
}

// Safe order matters here: old tabs out, new tabs in, kept widgets rescued, old content retired,
// new content built.
void PdfRibbonFrame::rebuild() {
  auto* tabRow = static_cast<QHBoxLayout*>(tabs_->layout());
  // The tab being clicked may be the one that asked for this: it goes later.
  while (QLayoutItem* item = tabRow->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deleting a layout item does not delete its widget, and deleteLater waits for the event
      // loop, so the old tab is hidden now to keep it from showing beside the new ones.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  tabRow->addStretch(1);
  const QStringList labels = tabLabels();
  for (int i = 0; i < labels.size(); ++i) {
    auto* tab = new RibbonTab(labels[i], i == tab_, tabs_);
    tab->setObjectName(QStringLiteral("pdfRibbonTab%1").arg(i));
    connect(tab, &QAbstractButton::clicked, this, [this, i] { tabClicked(i); });
    tabRow->addWidget(tab);
    tab->show();  // at once, not at the next turn of the event loop
  }
  tabRow->addStretch(1);
  // The kept widgets leave the old row before it goes.
  for (const QPointer<QWidget>& w : kept_) {
    // A kept widget still inside the old content would be destroyed with it. Those already parked
    // on the frame are passed over.
    if (w && w->parentWidget() != this) {
      w->hide();
      w->setParent(this);
    }
  }
  if (content_) {
    content_->hide();
    // Deferred for the same reason as the tabs: the click that led here may come from a button in
    // this content.
    content_->deleteLater();
  }
  // Assigned before buildTab runs, so a lookup through buttons or button made from there already
  // sees the new row.
  content_ = new QWidget(controls_);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // This stretch and the one after buildTab centre the controls between them.
  row->addStretch(1);
  buildTab(tab_, row);
  row->addStretch(1);
  // The old content stays in this layout until it is deleted, but a hidden widget takes no room
  // there.
  static_cast<QHBoxLayout*>(controls_->layout())->addWidget(content_);
  content_->show();
  update();
}

}  // namespace hz::pdf

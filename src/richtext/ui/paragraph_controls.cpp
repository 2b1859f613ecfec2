/*
 * Draws and runs the small widgets of a paragraph form, taking their sizes from shared metrics and
 * their colours from the theme current at each paint. User input first changes a widget's own
 * state and then emits a signal, while the setText() and setValue() setters stay silent, so an
 * owner can write values back from its own handler without starting a loop. The preview measures
 * and paints through one layout routine, so the height it reports agrees with the lines it draws.
 */
#include "richtext/ui/paragraph_controls.h"

#include "kit/ui/kit_paint.h"
#include "richtext/ui/rich_text_icons.h"
#include "richtext/ui/richtext_ui_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace hz::richtext {

namespace {

// Built on first use and then shared by the widgets here. It supplies sizes, fonts and durations;
// colours are fetched in the paint handlers so that they follow the theme.
const RichTextUiStyle::Paragraph& metrics() {
  static const RichTextUiStyle style;
  return style.paragraph;
}

}  // namespace

// ---- DropdownFace ----

DropdownFace::DropdownFace(const QString& text, int minWidth, QWidget* parent)
    : QWidget(parent), text_(text), minWidth_(minWidth) {
  setFont(kit::kitFont(metrics().face));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An owner may call this on every refresh: an unchanged label returns early and costs neither a
// relayout nor a repaint.
void DropdownFace::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

QSize DropdownFace::sizeHint() const {
  // The sum is the left inset 12, a gap of 6, the arrow 16 and the right inset 10. A label 60 px
  // wide thus asks for 104 px, unless minWidth_ is larger.
  return QSize(qMax(minWidth_, fontMetrics().horizontalAdvance(text_) + 12 + 6 + 16 + 10), metrics().faceHeight);
}

void DropdownFace::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const RichTextUiStyle r = richTextStyle(s);
  p.setPen(QPen(r.panelBorder, 1));
  p.setBrush(r.panel);
  // The half-pixel inset centres the 1 px pen on whole pixels, which keeps the border sharp and
  // inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics().faceRadius, metrics().faceRadius);
  p.setPen(s.colors.text);
  p.setFont(font());
  // The text may use the width less 38: 12 on the left and 26 for the arrow with its margin.
  // Eliding must use the same figure, or a long label would be clipped instead of ending in an
  // ellipsis.
  p.drawText(QRectF(12, 0, width() - 12 - 26, height()), Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text_, Qt::ElideRight, width() - 38));
  kit::paintKitIcon(p, kit::KitIcon::ExpandMore, QRectF(width() - 26, (height() - 16) / 2.0, 16, 16),
                    s.colors.textSecondary);
}

// ---- Stepper ----

StepButton::StepButton(bool plus, QWidget* parent) : QAbstractButton(parent), plus_(plus) {
  setCursor(Qt::PointingHandCursor);
  // Clicking a step button leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  // The button has no text, only a painted icon, so assistive tools need this name.
  setAccessibleName(plus ? QStringLiteral("+") : QStringLiteral("-"));
}

QSize StepButton::sizeHint() const { return QSize(metrics().stepperButton, metrics().stepperButton); }

void StepButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  // A disabled button shows no hover circle, even with the pointer over it.
  if (isEnabled() && (underMouse() || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(s.colors.menu.iconHover);
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
  const double icon = metrics().stepperIcon;
  paintRichIcon(p, plus_ ? RichIcon::Plus : RichIcon::Minus,
                QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                isEnabled() ? s.colors.text : s.colors.textFaint);
}

NumberStepper::NumberStepper(QString unit, double lower, double upper, double step, double value, QWidget* parent)
    : QWidget(parent), unit_(std::move(unit)), lower_(lower), upper_(upper), step_(step), value_(value) {
  setFont(kit::kitFont(metrics().stepper));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  minus_ = new StepButton(false, this);
  plus_ = new StepButton(true, this);
  connect(minus_, &QAbstractButton::clicked, this, [this] { press(false); });
  connect(plus_, &QAbstractButton::clicked, this, [this] { press(true); });
  // Must follow the creation of both buttons, since setValue() dereferences them. It gives them
  // their first enabled state.
  setValue(value);
}

// Neither clamps nor emits valueChanged; only press() emits.
void NumberStepper::setValue(double value) {
  value_ = value;
  // Values from outside the bounds are shown as they are; the buttons only lead back inside.
  minus_->setEnabled(value_ > lower_);
  // With bounds 0.8 and 3, a value of 3.5 disables plus and leaves minus enabled. A value exactly
  // at a bound also disables the button leading past it.
  plus_->setEnabled(value_ < upper_);
  updateGeometry();
  update();
}

// The value is stored before the signal goes out, so a receiver that calls value() or text()
// already sees the new one.
void NumberStepper::press(bool up) {
  setValue(stepperNext(value_, step_, lower_, upper_, up));
  Q_EMIT valueChanged(value_);
}

QSize NumberStepper::sizeHint() const {
  const int b = metrics().stepperButton;
  // Taking the wider of the upper bound's text and the current text holds the width steady while
  // stepping through shorter values, yet leaves room for a longer value from outside the bounds.
  const int textWidth = qMax(fontMetrics().horizontalAdvance(stepperText(upper_, step_, unit_)),
                             fontMetrics().horizontalAdvance(text()));
  // The extra 16 px give each side the button's 2 px edge margin and 6 px between button and text.
  // The extra 4 px of height leave 2 px above and below the buttons.
  return QSize(2 * b + textWidth + 16, b + 4);
}

// The buttons are in no layout, so they are placed by hand here; the 2 px margins must agree with
// sizeHint().
void NumberStepper::resizeEvent(QResizeEvent*) {
  const int b = metrics().stepperButton;
  minus_->setGeometry(2, (height() - b) / 2, b, b);
  plus_->setGeometry(width() - b - 2, (height() - b) / 2, b, b);
}

void NumberStepper::paintEvent(QPaintEvent*) {
  const int b = metrics().stepperButton;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const RichTextUiStyle r = richTextStyle(s);
  p.setPen(QPen(r.panelBorder, 1));
  p.setBrush(r.panel);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics().faceRadius, metrics().faceRadius);
  p.setPen(s.colors.text);
  p.setFont(font());
  p.drawText(QRectF(b, 0, width() - 2 * b, height()), Qt::AlignCenter, text());
}

// ---- Direction ----

DirectionChip::DirectionChip(QString value, QWidget* parent) : QWidget(parent), value_(std::move(value)) {
  // Set directly, so the first paint shows the right segment without a slide. Any value other than
  // "rtl" counts as left to right.
  position_ = value_ == QLatin1String("rtl") ? 1 : 0;
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(metrics().directionMs);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toDouble();
    update();
  });
}

// The slide starts from the current position_, not from an end. If the direction flips back at
// 0.4, it runs from 0.4 to 0 without a jump. The animation is stopped first because start() does
// nothing while one is running.
void DirectionChip::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  anim_->stop();
  anim_->setStartValue(position_);
  anim_->setEndValue(value_ == QLatin1String("rtl") ? 1.0 : 0.0);
  anim_->start();
}

QSize DirectionChip::sizeHint() const {
  // Measured in the bold weight, which the chosen label uses, so that the label fits when
  // selected. The 20 is padding per segment and the 6 is the 3 px inset on both sides.
  const QFontMetrics fm(kit::kitFont(kit::FontSpec{12, 700}));
  return QSize(2 * (fm.horizontalAdvance(QStringLiteral("从左向右")) + 20) + 6, metrics().faceHeight);
}

// In a chip 142 px wide the half is 71, giving x = 35 for left to right and x = 106 for "rtl",
// each on its own side of the split used by mouseReleaseEvent().
QPoint DirectionChip::segmentCentre(const QString& value) const {
  const int half = width() / 2;
  return QPoint(value == QLatin1String("rtl") ? half + half / 2 : half / 2, height() / 2);
}

// The choice is made on release and only inside the chip, so dragging out before letting go
// cancels it.
void DirectionChip::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  const QString chosen = e->position().x() < width() / 2.0 ? QStringLiteral("ltr") : QStringLiteral("rtl");
  if (chosen == value_) return;
  setValue(chosen);
  // Sent for a user's choice only. A handler that writes the same value back meets the early
  // return in setValue().
  Q_EMIT changed(chosen);
}

void DirectionChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const RichTextUiStyle r = richTextStyle(s);
  const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = metrics().faceRadius;
  p.setPen(QPen(r.panelBorder, 1));
  p.setBrush(r.panel);
  p.drawRoundedRect(all, radius, radius);
  const double inset = 3;
  const double segment = (all.width() - 2 * inset) / 2;
  // position_ moves the plate by whole segments: 0 puts it on the left, 1 one segment further
  // right, and fractions in between during the slide.
  const QRectF raised(all.left() + inset + position_ * segment, all.top() + inset, segment, all.height() - 2 * inset);
  kit::paintBoxShadow(p, raised, radius - 2, kit::withAlpha(Qt::black, s.colors.dark ? 0.35 : 0.1), QPointF(0, 1), 4);
  p.setPen(Qt::NoPen);
  p.setBrush(s.colors.dark ? kit::withAlpha(Qt::white, 0.16) : QColor(Qt::white));
  p.drawRoundedRect(raised, radius - 2, radius - 2);
  const QStringList labels = {QStringLiteral("从左向右"), QStringLiteral("从右向左")};
  for (int i = 0; i < 2; ++i) {
    // The weight and colour follow value_, not position_, so the label switches at once while the
    // plate is still sliding.
    const bool chosen = (i == 1) == (value_ == QLatin1String("rtl"));
    p.setFont(kit::kitFont(kit::FontSpec{12, chosen ? 700 : 400}));
    p.setPen(chosen ? s.colors.text : s.colors.textCaption);
    p.drawText(QRectF(all.left() + inset + i * segment, all.top(), segment, all.height()), Qt::AlignCenter, labels[i]);
  }
}

// ---- Tick box ----

TickBox::TickBox(const QString& text, QColor tick, QWidget* parent) : QAbstractButton(parent), tick_(std::move(tick)) {
  setText(text);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(kit::kitFont(metrics().caption));
}

// The box takes a 20 px column, then comes an 8 px gap; paintEvent() therefore starts the text at
// x = 28. The last 2 px are slack.
QSize TickBox::sizeHint() const { return QSize(20 + 8 + fontMetrics().horizontalAdvance(text()) + 2, 28); }

void TickBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QRectF box(1, (height() - 18) / 2.0, 18, 18);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(tick_);
    p.drawRoundedRect(box, 4, 4);
    paintRichIcon(p, RichIcon::Check, box.adjusted(2, 2, -2, -2), Qt::white);
  } else {
    p.setPen(QPen(s.colors.textFaint, 1.5));
    p.setBrush(Qt::NoBrush);
    // Inset by half the 1.5 px pen, so the outline's outer edge matches the filled box and the
    // size does not jump on toggling.
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
  }
  p.setPen(s.colors.text);
  p.setFont(font());
  p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- Preview ----

ParagraphPreview::ParagraphPreview(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The wrapped height depends on all three arguments, so the layout is told as well as the painter.
void ParagraphPreview::setContent(const QString& text, const ParagraphDialogNode& node,
                                  const ParagraphSettingsValues& values) {
  text_ = text;
  node_ = node;
  values_ = values;
  updateGeometry();
  update();
}

// Hides QWidget::font() within this class. The node's family goes in front of the default ones,
// which stay as fallbacks for characters it lacks. A node without a size gets 13.
QFont ParagraphPreview::font() const {
  QFont f = kit::kitFont(kit::FontSpec{node_.fontSize.value_or(13), node_.isBold ? 700 : 400});
  if (node_.fontFamily && !node_.fontFamily->isEmpty()) f.setFamilies(QStringList{*node_.fontFamily} + f.families());
  f.setItalic(node_.isItalic);
  f.setLetterSpacing(QFont::AbsoluteSpacing, values_.letterSpacing);
  return f;
}

// Lays out the text and returns its total height. A null painter means measuring only.
qreal ParagraphPreview::layoutLines(qreal width, QPainter* painter) const {
  const QFont f = font();
  const QFontMetricsF fm(f);
  // pixelSize() is -1 for a font sized in points; the font height then stands in.
  const qreal px = f.pixelSize() > 0 ? f.pixelSize() : fm.height();
  // Lines never get closer than the font height. For a 13 px font with a height of 17, a factor of
  // 1.5 gives 19.5, while 1.0 gives 17 and not 13.
  const qreal lineBox = qMax(fm.height(), px * values_.lineHeight);
  QTextOption option;
  const QString& a = values_.textAlign;
  option.setAlignment(a == QLatin1String("center")    ? Qt::AlignHCenter
                      : a == QLatin1String("right")   ? Qt::AlignRight
                      : a == QLatin1String("justify") ? Qt::AlignJustify
                                                      : Qt::AlignLeft);
  const bool rtl = values_.textDirection == QLatin1String("rtl");
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  // A word longer than the line is broken inside instead of running past the edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  qreal y = 0;
  // Empty parts are kept, so a blank line still takes one line box, and so does an empty text.
  for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, f);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(qMax<qreal>(1, width));
      // The spare height is split evenly: a 17 px line in a 19.5 px box starts 1.25 px down. The
      // position already includes y, so draw() needs no offset.
      line.setPosition(QPointF(0, y + (lineBox - line.height()) / 2));
      y += lineBox;
    }
    layout.endLayout();
    if (painter) layout.draw(painter, QPointF(0, 0));
  }
  return y;
}

// Rounded up so that the last line is not cut: three boxes of 19.5 make 58.5 and report 59.
int ParagraphPreview::heightForWidth(int width) const { return int(std::ceil(layoutLines(width, nullptr))); }

QSize ParagraphPreview::sizeHint() const { return QSize(300, heightForWidth(300)); }

void ParagraphPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // QTextLayout draws with the painter's pen, so the colour must be set before layoutLines().
  p.setPen(kit::styleFor(this).colors.text);
  layoutLines(width(), &p);
}

}  // namespace hz::richtext

#include "moc_paragraph_controls.cpp"

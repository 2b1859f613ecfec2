/*
 * Paints three small colour controls by hand and turns mouse input into callbacks. The swatch
 * reports a click, the slider row reports a number between 0 and its maximum, and the area reports
 * a finished colour. A drag on the slider row changes nothing in the row itself: it shows only
 * what setValue gives it, so the owner has to feed the new value back. The area instead updates
 * its own hue, saturation and value before it reports.
 */
#include "kit/ui/color_dropdown.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// The colour panel's own controls: swatches, slider rows and the colour area.
namespace hz::kit {

namespace {

constexpr int kContentW = 252 - 24;

// fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would drop it.
QColor qc(Argb c) { return QColor::fromRgba(c); }

}  // namespace

// --- Swatch ------------------------------------------------------------------------------

ColorSwatch::ColorSwatch(Argb color, bool marked, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), color_(color), marked_(marked), onTap_(std::move(onTap)) {
  setFixedSize(18, 18);
  setCursor(Qt::PointingHandCursor);
  setToolTip(colorToHex(color));
  setToolTipDuration(-1);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 1 px inset holds the outer half of the 2 px ring. The 3.5 px halo reaches 1.75 px out and
  // is cut at the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(qc(color_));
  p.drawRoundedRect(r, 3, 3);
  // Alpha is masked off, so a half-transparent white also gets the stronger outline that keeps it
  // visible on a light ground.
  const bool white = (color_ & 0xFFFFFFu) == 0xFFFFFFu;
  if (marked_) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x3B, 0x82, 0xF6, 90), 3.5));
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QPen(QColor(0x3B, 0x82, 0xF6), 2));
    p.drawRoundedRect(r, 3, 3);
  } else {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 28), white ? 1.0 : 0.6));
    p.drawRoundedRect(r, 3, 3);
  }
}

// Accepting the press stops it from reaching the parent and makes this widget receive the release.
void ColorSwatch::mousePressEvent(QMouseEvent* e) { e->accept(); }

void ColorSwatch::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // A release outside the swatch cancels the tap.
  if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

// --- Slider row --------------------------------------------------------------------------

ColorSliderRow::ColorSliderRow(const QString& letter, double maximum, Gradient gradient,
                               std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), letter_(letter), max_(maximum), gradient_(std::move(gradient)), onChange_(std::move(onChange)) {
  setFixedHeight(17);
  setCursor(Qt::PointingHandCursor);
}

// Does not call onChange_, so an owner can call this from that callback without a loop. The text
// is shown as given, not derived from v.
void ColorSliderRow::setValue(double v, const QString& text) {
  value_ = std::clamp(v, 0.0, max_);
  text_ = text;
  update();
}

// Leaves 22 px for the letter and 46 px for the text: a row 228 wide has a track from x = 22 to
// 182.
QRectF ColorSliderRow::trackRect() const { return QRectF(22, (height() - 5) / 2.0, width() - 22 - 46, 5); }

void ColorSliderRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  p.setFont(kit::kitFont(11, 600));
  p.setPen(s.colors.textSecondary);
  p.drawText(QRectF(0, 0, 16, height()), Qt::AlignVCenter | Qt::AlignLeft, letter_);
  const QRectF track = trackRect();
  QLinearGradient g(track.topLeft(), track.topRight());
  // Asked for again at each paint, so the track can follow colours that change outside this row.
  const QList<QColor> stops = gradient_();
  // Stops are spread evenly, three of them at 0, 0.5 and 1. A single stop would divide 0 by 0,
  // hence its own case.
  for (int i = 0; i < stops.size(); ++i) g.setColorAt(stops.size() == 1 ? 0 : i / double(stops.size() - 1), stops[i]);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(track, 2.5, 2.5);
  const double x = track.left() + track.width() * (max_ > 0 ? value_ / max_ : 0);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0, 0, 0, 60), 0.8));
  p.drawEllipse(QPointF(x, track.center().y()), 5, 5);
  p.setFont(monoFont(11));
  p.setPen(s.colors.text);
  p.drawText(QRectF(width() - 42, 0, 42, height()), Qt::AlignVCenter | Qt::AlignRight, text_);
}

// With a 160 px track and a maximum of 360, x = 102 gives (102 - 22) / 160 = 0.5 and reports 180.
// The floor of 1 keeps the divisor positive in a row too narrow for a track.
void ColorSliderRow::dragTo(double x) {
  const QRectF track = trackRect();
  const double f = std::clamp((x - track.left()) / std::max(1.0, track.width()), 0.0, 1.0);
  if (onChange_) onChange_(f * max_);
}

void ColorSliderRow::mousePressEvent(QMouseEvent* e) { dragTo(e->position().x()); }
void ColorSliderRow::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) dragTo(e->position().x());
}

// --- Colour area -------------------------------------------------------------------------

HsvAreaPicker::HsvAreaPicker(std::function<void(Argb)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
  // 228 * 0.36 rounds to 82, plus an 8 px gap and the 12 px hue bar: 102 high. areaRect and
  // hueRect repeat these numbers and must change with them.
  setFixedSize(kContentW, static_cast<int>(std::lround(kContentW * 0.36)) + 8 + 12);
  setCursor(Qt::CrossCursor);
}

void HsvAreaPicker::setHsv(double h, double s, double v) {
  h_ = h;
  s_ = s;
  v_ = v;
  update();
}

QRectF HsvAreaPicker::areaRect() const { return QRectF(0, 0, width(), std::lround(kContentW * 0.36)); }
QRectF HsvAreaPicker::hueRect() const { return QRectF(0, areaRect().bottom() + 8, width(), 12); }

void HsvAreaPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF a = areaRect();
  const QPainterPath clip = kit::roundedPath(a, 6);
  p.save();
  p.setClipPath(clip);
  // Three layers make the HSV plane: the pure hue, white fading out to the right for saturation,
  // black growing downwards for value. Black goes last so the bottom edge is black at any
  // saturation.
  p.fillRect(a, qc(hsvToArgb(h_, 1, 1)));
  QLinearGradient white(a.topLeft(), a.topRight());
  white.setColorAt(0, Qt::white);
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(a, white);
  QLinearGradient black(a.topLeft(), a.bottomLeft());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, Qt::black);
  p.fillRect(a, black);
  // Drops the clip, so the knob may overhang the rounded area.
  p.restore();
  const QPointF knob(a.left() + s_ * a.width(), a.top() + (1 - v_) * a.height());
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 2));
  p.drawEllipse(knob, 5, 5);
  p.setPen(QPen(QColor(0, 0, 0, 90), 0.8));
  p.drawEllipse(knob, 6, 6);
  const QRectF hr = hueRect();
  QLinearGradient hue(hr.topLeft(), hr.topRight());
  for (int i = 0; i <= 6; ++i) hue.setColorAt(i / 6.0, qc(hsvToArgb(i * 60.0, 1, 1)));
  p.setPen(Qt::NoPen);
  p.setBrush(hue);
  p.drawRoundedRect(hr, 6, 6);
  const double hx = hr.left() + h_ / 360.0 * hr.width();
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0, 0, 0, 70), 0.8));
  // The knob stays inside the bar: at hue 0 its centre is at x = 6, not 0.
  p.drawEllipse(QPointF(std::clamp(hx, hr.left() + 6, hr.right() - 6), hr.center().y()), 6, 6);
}

// dragging_ is 1 for the area and 2 for the hue bar. It is fixed at the press, so a drag that
// leaves its part keeps steering it, clamped to the edge. Hue is held apart from the reported
// colour, so dragging through grey or black does not lose it.
void HsvAreaPicker::pick(QPointF pos) {
  if (dragging_ == 1) {
    const QRectF a = areaRect();
    s_ = std::clamp((pos.x() - a.left()) / a.width(), 0.0, 1.0);
    v_ = std::clamp(1 - (pos.y() - a.top()) / a.height(), 0.0, 1.0);
  } else if (dragging_ == 2) {
    const QRectF hr = hueRect();
    h_ = std::clamp((pos.x() - hr.left()) / hr.width(), 0.0, 1.0) * 360.0;
  } else {
    return;
  }
  update();
  if (onChange_) onChange_(hsvToArgb(h_, s_, v_));
}

void HsvAreaPicker::mousePressEvent(QMouseEvent* e) {
  // The hue bar also takes presses up to 4 px above and below it. The upper half of the gap, such
  // as y = 84, picks nothing.
  dragging_ = areaRect().contains(e->position()) ? 1 : (hueRect().adjusted(0, -4, 0, 4).contains(e->position()) ? 2 : 0);
  pick(e->position());
}
void HsvAreaPicker::mouseMoveEvent(QMouseEvent* e) { pick(e->position()); }
void HsvAreaPicker::mouseReleaseEvent(QMouseEvent*) { dragging_ = 0; }

}  // namespace hz::kit

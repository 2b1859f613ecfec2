/*
 * Lets the user pick a colour by mouse, held as four fractions for hue, saturation, value and
 * alpha. A press decides which part is being dragged, and pick() turns positions into fractions
 * for that part until the release, repainting and emitting colorChanged each time. Painting and
 * hit testing use the same three rectangles, and the thumbs are placed by the inverse of the sums
 * in pick(), so the two must stay in step.
 */
#include "richtext/ui/hsv_color_picker.h"

#include "kit/ui/kit_paint.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::richtext {

namespace {

constexpr double kBar = 18;
constexpr double kGap = 14;
constexpr double kLine = 18;

// Squares alternate by the parity of column plus row: column 1, row 0 is dark, column 1, row 1 is
// light. The clip trims the cells that run past the right and bottom edges.
void checkerboard(QPainter& p, const QRectF& r) {
  p.save();
  p.setClipRect(r);
  const double cell = 6;
  for (double y = r.top(); y < r.bottom(); y += cell)
    for (double x = r.left(); x < r.right(); x += cell) {
      const bool dark = (int((x - r.left()) / cell) + int((y - r.top()) / cell)) % 2;
      p.fillRect(QRectF(x, y, cell, cell), dark ? QColor(204, 204, 204) : Qt::white);
    }
  p.restore();
}

// A white ring with a thin dark one just outside it, so the thumb stands out on light and dark
// colours alike.
void thumb(QPainter& p, QPointF c, double radius, const QColor& fill) {
  p.setPen(QPen(Qt::white, 2.5));
  p.setBrush(fill);
  p.drawEllipse(c, radius, radius);
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, radius + 1.5, radius + 1.5);
}

}  // namespace

HsvColorPicker::HsvColorPicker(const QColor& initial, int width, QWidget* parent) : QWidget(parent), width_(width) {
  setColor(initial);
  setCursor(Qt::CrossCursor);
}

QColor HsvColorPicker::color() const { return QColor::fromHsvF(float(h_), float(s_), float(v_), float(a_)); }

void HsvColorPicker::setColor(const QColor& color) {
  const QColor hsv = color.toHsv();
  // A grey has no hue and Qt reports it as -1; the former hue is kept, so the hue bar does not
  // jump when a colour loses its saturation. This method emits no colorChanged, so a host may call
  // it in answer to that signal without starting a loop.
  if (hsv.hsvHueF() >= 0) h_ = hsv.hsvHueF();
  s_ = hsv.hsvSaturationF();
  v_ = hsv.valueF();
  a_ = hsv.alphaF();
  update();
}

// Each part hangs from the bottom of the one above. At width 200 the area ends at 160, the hue bar
// spans 174 to 192 and the alpha bar 206 to 224.
QRectF HsvColorPicker::areaRect() const { return QRectF(0, 0, width_, width_ * 0.8); }
QRectF HsvColorPicker::hueRect() const { return QRectF(0, areaRect().bottom() + kGap, width_, kBar); }
QRectF HsvColorPicker::alphaRect() const { return QRectF(0, hueRect().bottom() + kGap, width_, kBar); }

// Leaves room for exactly the three rows of valueLines(); another row there needs a larger factor
// here. At width 200 the height is 224 + 14 + 54 = 292.
QSize HsvColorPicker::sizeHint() const { return QSize(width_, int(std::ceil(alphaRect().bottom() + kGap + 3 * kLine))); }

QStringList HsvColorPicker::valueLines() const {
  const QColor c = color();
  const QColor hsl = c.toHsl();
  const auto pct = [](double f) -> QString { return QString::number(qRound(f * 100)) + QLatin1Char('%'); };
  // The remainder turns a rounded 360 back into 0. HSL has the same hue as HSV, so both lines use
  // this text, which for a grey still shows the kept hue.
  const QString hue = QString::number(qRound(std::max(0.0, h_) * 360) % 360) + QStringLiteral("°");
  QStringList lines;
  lines << QStringLiteral("RGB  %1, %2, %3   A %4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(pct(a_));
  lines << QStringLiteral("HSV  %1, %2, %3").arg(hue, pct(s_), pct(v_));
  lines << QStringLiteral("HSL  %1, %2, %3").arg(hue, pct(hsl.hslSaturationF()), pct(hsl.lightnessF()));
  return lines;
}

void HsvColorPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = areaRect();
  QPainterPath clip = kit::roundedPath(area, 8);
  p.save();
  p.setClipPath(clip);
  // Three layers make up the HSV square: the pure hue, white fading out to the right for
  // saturation, then black growing downwards for value. For red at the centre, white gives (1,
  // 0.5, 0.5) and black halves it to (0.5, 0.25, 0.25), which is saturation 0.5 and value 0.5.
  p.fillRect(area, QColor::fromHsvF(float(h_), 1, 1));
  QLinearGradient white(area.topLeft(), area.topRight());
  white.setColorAt(0, Qt::white);
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(area, white);
  QLinearGradient black(area.topLeft(), area.bottomLeft());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, Qt::black);
  p.fillRect(area, black);
  p.restore();
  // Value grows upwards while y grows downwards, hence 1 - v_. The clip is already lifted, so the
  // rounded corners do not cut the thumb.
  thumb(p, QPointF(area.left() + s_ * area.width(), area.top() + (1 - v_) * area.height()), 7,
        QColor::fromHsvF(float(h_), float(s_), float(v_)));

  const QRectF hue = hueRect();
  QLinearGradient hues(hue.topLeft(), hue.topRight());
  // Stops 60 degrees apart are enough, since only one RGB channel changes between neighbours. i %
  // 6 makes the seventh stop red again, closing the circle.
  for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6.0f, 1, 1));
  p.setPen(Qt::NoPen);
  p.setBrush(hues);
  p.drawRoundedRect(hue, kBar / 2, kBar / 2);
  thumb(p, QPointF(hue.left() + h_ * hue.width(), hue.center().y()), kBar / 2 - 2, QColor::fromHsvF(float(h_), 1, 1));

  const QRectF alpha = alphaRect();
  p.save();
  p.setClipPath(kit::roundedPath(alpha, kBar / 2));
  checkerboard(p, alpha);
  QLinearGradient fade(alpha.topLeft(), alpha.topRight());
  // Both ends share the same RGB, so only the opacity varies along the bar, whatever the current
  // alpha.
  QColor opaque = color();
  opaque.setAlphaF(1);
  QColor clear = opaque;
  clear.setAlphaF(0);
  fade.setColorAt(0, clear);
  fade.setColorAt(1, opaque);
  p.fillRect(alpha, fade);
  p.restore();
  thumb(p, QPointF(alpha.left() + a_ * alpha.width(), alpha.center().y()), kBar / 2 - 2, color());

  const kit::KitStyle s = kit::styleFor(this);
  p.setFont(kit::kitFont(s.fonts.caption));
  p.setPen(s.colors.textSecondary);
  double y = alpha.bottom() + kGap;
  for (const QString& line : valueLines()) {
    p.drawText(QRectF(0, y, width_, kLine), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += kLine;
  }
}

// Goes by the part chosen at the press, not by what lies under pos, so a drag may leave its part;
// the fraction then stops at 0 or 1.
void HsvColorPicker::pick(QPointF pos) {
  auto fraction = [](double v, double from, double length) { return std::clamp((v - from) / length, 0.0, 1.0); };
  switch (dragging_) {
    case Part::Area: {
      const QRectF a = areaRect();
      s_ = fraction(pos.x(), a.left(), a.width());
      v_ = 1 - fraction(pos.y(), a.top(), a.height());
      break;
    }
    // Hue 1 is the same red as hue 0, so the right end stops just short of it and the thumb stays
    // there.
    case Part::Hue: h_ = std::min(fraction(pos.x(), hueRect().left(), hueRect().width()), 0.9999); break;
    case Part::Alpha: a_ = fraction(pos.x(), alphaRect().left(), alphaRect().width()); break;
    // A press on the gaps or the text rows changes nothing and emits nothing.
    case Part::None: return;
  }
  update();
  Q_EMIT colorChanged(color());
}

void HsvColorPicker::mousePressEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  // The bars also take presses 6 pixels above and below. With a gap of 14 between them, the two
  // widened zones stay 2 pixels apart; a larger gap or slack must keep that in mind.
  const double slack = 6;
  if (areaRect().contains(pos)) dragging_ = Part::Area;
  else if (hueRect().adjusted(0, -slack, 0, slack).contains(pos)) dragging_ = Part::Hue;
  else if (alphaRect().adjusted(0, -slack, 0, slack).contains(pos)) dragging_ = Part::Alpha;
  else dragging_ = Part::None;
  pick(pos);
}

void HsvColorPicker::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) pick(e->position());
}

void HsvColorPicker::mouseReleaseEvent(QMouseEvent*) { dragging_ = Part::None; }

}  // namespace hz::richtext

#include "moc_hsv_color_picker.cpp"

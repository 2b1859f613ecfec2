/*
 * Draws and runs a pop-up menu of five tools and five colours on two arcs around a point. One
 * animated value, running from 0 to 1 on opening and back on closing, sets both the painted
 * positions and those mouseReleaseEvent() tests, so taps follow the discs while they move. A
 * release makes at most one choice and then calls handleClose(), which turns the animation round;
 * onClose waits for the end of that reverse run. Tools are known by index alone, so the arrays,
 * toolLabel(), toolActive() and the tap switch must keep the same order.
 */
#include "ink/ui/pencil_radial_menu.h"

#include "kit/ui/kit_paint.h"
#include "scene/ui/canvas_icons.h"
#include "ink/ui/ink_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace hz::ink {

namespace {
// Distances from the opening point to the disc centres when fully open. With the widths used in
// paintEvent(), the 48 px tool band covers 64 to 112 and the 32 px colour band 120 to 152, so
// changing one radius alone alters the 8 px gap between them.
constexpr double kToolRadius = 88, kColorRadius = 136;
const QColor kToolColors[] = {QColor::fromRgba(0xFF3B82F6), QColor::fromRgba(0xFF10B981), QColor::fromRgba(0xFFEF4444),
                              QColor::fromRgba(0xFF8B5CF6), QColor::fromRgba(0xFF6B7280)};
}  // namespace

const std::array<QColor, 5>& PencilRadialMenu::colors() {
  static const std::array<QColor, 5> values = {QColor(Qt::black), QColor::fromRgba(0xFFEF4444), QColor::fromRgba(0xFF3B82F6),
                                               QColor::fromRgba(0xFF10B981), QColor::fromRgba(0xFFF59E0B)};
  return values;
}

// The tests run in order, so the top edge wins in a corner: (50, 100) opens downwards, not to the
// right. In a host 1000 wide, (900, 400) gets past the first two tests, and 900 > 850 turns it up
// and to the left.
double PencilRadialMenu::baseAngle(QPointF p, double hostWidth) {
  if (p.y() < 170) return M_PI / 2;                 // below the pencil
  if (p.x() < 150) return -M_PI / 4;                // up and to the right
  if (p.x() > hostWidth - 150) return -3 * M_PI / 4;  // up and to the left
  return -M_PI / 2;                                 // straight up
}

PencilRadialMenu::PencilRadialMenu(QPointF position, Actions actions, bool isEraserActive, bool isStrokeEraser,
                                   QColor currentColor, bool dark, QWidget* host)
    : QWidget(host),
      position_(position),
      actions_(std::move(actions)),
      eraserActive_(isEraserActive),
      strokeEraser_(isStrokeEraser),
      current_(currentColor),
      dark_(dark) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Covering the host from its origin makes local and host coordinates equal, so position_ serves
  // painting and tap tests without conversion, and a release beside the discs still lands here and
  // closes the menu.
  if (host) setGeometry(host->rect());
  theta_ = baseAngle(position, host ? host->width() : 1000);
  anim_.setDuration(260);
  anim_.setStartValue(0.0);
  anim_.setEndValue(1.0);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    update();
  });
  // The signal also fires when the opening run ends; the direction check keeps onClose for the
  // closing run.
  connect(&anim_, &QVariantAnimation::finished, this, [this] {
    if (closing_ && anim_.direction() == QAbstractAnimation::Backward && actions_.onClose) actions_.onClose();
  });
  show();
  raise();
  anim_.start();  // a medium haptic pulse would go here; desktops have none
}

QPointF PencilRadialMenu::at(double angle, double radius) const {
  return position_ + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
}

// The discs spread over 120° around theta_, 30° apart. With theta_ at -90° tool 0 sits at -150°,
// tool 2 at -90° and tool 4 at -30°, so from (500, 400) tool 2 settles at (500, 312). OutBack
// overshoots, carrying the discs briefly past their final radius.
QPointF PencilRadialMenu::toolCentre(int i) const {
  return at(theta_ - M_PI / 3 + i * (2 * M_PI / 3) / 4, kToolRadius * QEasingCurve(QEasingCurve::OutBack).valueForProgress(value_));
}

QPointF PencilRadialMenu::colorCentre(int j) const {
  return at(theta_ - M_PI / 4 + j * M_PI / 8, kColorRadius * QEasingCurve(QEasingCurve::OutBack).valueForProgress(value_));
}

QString PencilRadialMenu::toolLabel(int i) const {
  switch (i) {
    case 0: return QStringLiteral("画笔");
    case 1: return QStringLiteral("荧光");
    case 2: return strokeEraser_ ? QStringLiteral("整笔擦") : QStringLiteral("局部擦");
    case 3: return QStringLiteral("遮挡");
    default: return QStringLiteral("撤销");
  }
}

// Exactly one of pen and eraser is lit, decided by eraserActive_ alone; the other three are never
// shown as active.
bool PencilRadialMenu::toolActive(int i) const { return (i == 0 && !eraserActive_) || (i == 2 && eraserActive_); }

void PencilRadialMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The overshoot takes s above 1 for a while, so opacity uses a separate curve that stays within
  // range. At s = 0 the bands have no radius and are skipped.
  const double s = QEasingCurve(QEasingCurve::OutBack).valueForProgress(value_);
  p.setOpacity(std::clamp(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(value_), 0.0, 1.0));
  if (kToolRadius * s > 0) {
    auto arc = [&](double radius, double start, double sweep, double width, QColor color) {
      QPainterPath path;
      const QRectF box(position_ - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
      // Qt counts arc angles in degrees and counter-clockwise, while the menu's radians grow
      // clockwise on screen. Start and sweep are therefore both negated: -150° with a sweep of
      // 120° becomes 150° and -120°, which passes over the top.
      path.arcMoveTo(box, -start * 180 / M_PI);
      path.arcTo(box, -start * 180 / M_PI, -sweep * 180 / M_PI);
      p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    };
    arc(kToolRadius * s, theta_ - M_PI / 3, 2 * M_PI / 3, 50, QColor(0, 0, 0, dark_ ? 115 : 38));
    arc(kToolRadius * s, theta_ - M_PI / 3, 2 * M_PI / 3, 48, QColor::fromRgba(dark_ ? 0xDD18181B : 0xEEFFFFFF));
    arc(kColorRadius * s, theta_ - M_PI / 4, M_PI / 2, 32, QColor::fromRgba(dark_ ? 0xBB27272A : 0xCCF1F5F9));
  }
  // The centre ring in the current colour.
  QColor fill = current_;
  fill.setAlphaF(0.15f);
  QColor ring = current_;
  ring.setAlphaF(0.8f);
  p.setPen(QPen(ring, 2));
  p.setBrush(fill);
  p.drawEllipse(position_, 12, 12);
  // The first two entries only keep the indexes aligned, as tools 0 and 1 are drawn with ink icons
  // below.
  const scene::CanvasIcon icons[] = {scene::CanvasIcon::check, scene::CanvasIcon::check, scene::CanvasIcon::magicWand, scene::CanvasIcon::layers, scene::CanvasIcon::undo};
  for (int i = 0; i < 5; ++i) {
    const QPointF c = toolCentre(i);
    const double r = 22 * s;
    const bool active = toolActive(i);
    if (active) {
      QColor glow = kToolColors[i];
      glow.setAlphaF(0.35f);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(c, r + 5, r + 5);
    }
    p.setPen(active ? QPen(Qt::white, 2) : QPen(dark_ ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 25), 1));
    p.setBrush(active ? kToolColors[i] : (dark_ ? QColor::fromRgba(0xFF27272A) : QColor(Qt::white)));
    p.drawEllipse(c, r, r);
    const QColor ink = active ? QColor(Qt::white) : QColor(0x6B, 0x72, 0x80);
    const QRectF icon(c.x() - 10 * s, c.y() - 14 * s, 20 * s, 20 * s);
    if (i == 0) paintInkIcon(p, InkIcon::pen, icon, ink);
    else if (i == 1) paintInkIcon(p, InkIcon::marker, icon, ink);
    else scene::paintCanvasIcon(p, i == 2 && !strokeEraser_ ? scene::CanvasIcon::cleaning : icons[i], icon, ink);
    // At s = 0 the size would be 0, which Qt fonts reject, hence the floor of 1.
    p.setFont(kit::kitFont(std::max(1.0, 8.5 * s), 600));
    p.setPen(ink);
    p.drawText(QRectF(c.x() - r, c.y() + 6 * s, 2 * r, 10 * s), Qt::AlignCenter, toolLabel(i));
  }
  for (int j = 0; j < 5; ++j) {
    const QPointF c = colorCentre(j);
    // Compared as 32-bit values, alpha included: a translucent red does not mark the opaque red
    // disc.
    const bool marked = colors()[static_cast<size_t>(j)].rgba() == current_.rgba();
    if (marked) {
      QColor glow = colors()[static_cast<size_t>(j)];
      glow.setAlphaF(0.4f);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(c, 18 * s, 18 * s);
    }
    p.setPen(marked ? QPen(Qt::white, 2.5) : QPen(QColor(255, 255, 255, 153), 1.2));
    p.setBrush(colors()[static_cast<size_t>(j)]);
    p.drawEllipse(c, 13 * s, 13 * s);
  }
}

void PencilRadialMenu::mouseReleaseEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  for (int i = 0; i < 5; ++i) {
    // The tap radius stays at 22 while the painted one scales with s. Fully open, neighbouring
    // centres are about 45.6 px apart, so two tools cannot both match; while the discs are still
    // bunched together the lowest index wins.
    if (QLineF(pos, toolCentre(i)).length() > 22) continue;
    std::function<void()> action;
    switch (i) {
      case 0: action = actions_.onSelectPen; break;
      case 1: action = actions_.onSelectHighlighter; break;
      case 2: action = eraserActive_ ? actions_.onToggleEraserType : actions_.onSelectEraser; break;
      case 3: action = actions_.onSelectMask; break;
      default: action = actions_.onUndo; break;
    }
    // The callback must leave this widget alive, because handleClose() uses its members straight
    // afterwards.
    if (action) action();
    handleClose();
    return;
  }
  for (int j = 0; j < 5; ++j) {
    if (QLineF(pos, colorCentre(j)).length() > 13) continue;
    if (actions_.onColorSelected) actions_.onColorSelected(colors()[static_cast<size_t>(j)]);
    handleClose();
    return;
  }
  handleClose();
}

void PencilRadialMenu::handleClose() {
  // A tap while closing restarts the closing from where it is; it reports once, at the end.
  closing_ = true;
  anim_.setDirection(QAbstractAnimation::Backward);
  // A running animation reverses from its current value, so a tap during opening folds the menu
  // back from there. A stopped one needs start(), which in the Backward direction begins at the
  // fully open end.
  if (anim_.state() != QAbstractAnimation::Running) anim_.start();
}

}  // namespace hz::ink

/*
 * Draws the editor's save state as a small vector icon with a text label beside it. Both follow
 * from the one stored SaveStatusInputs value: setInputs() replaces it, then refreshes the tooltip,
 * the layout and the picture, while painting only reads it. The size hints and paintEvent()
 * measure with the same constants and font, so a change to one has to be made in the other.
 */
#include "editing/ui/save_status_chip.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace hz::editing {

namespace {

constexpr int kIconSize = 13;
constexpr int kGap = 4;
constexpr double kTextSize = 11;

// A cloud on a 24-unit grid.
QPainterPath cloudPath() {
  QPainterPath path;
  path.addEllipse(QRectF(3, 10, 8, 8));
  path.addEllipse(QRectF(7, 5, 10, 10));
  path.addEllipse(QRectF(13, 9, 9, 9));
  path.addRect(QRectF(7, 13, 11, 5));
  // Merges the overlapping ellipses and the rectangle into one outline; stroked unmerged, their
  // inner edges would show inside the cloud.
  return path.simplified();
}

}  // namespace

void paintSaveStatusIcon(QPainter& p, SaveStatusIcon icon, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  // From here on all coordinates and pen widths are in 24-unit space: in a 13-pixel box the 2.0
  // pen comes out about 1.1 pixels wide (2 * 13 / 24).
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // Holds the pen by reference, so a width set later in a case still counts, and clears the brush
  // that a filled part may have left set.
  const auto stroke = [&](const QPainterPath& path) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  };
  switch (icon) {
    case SaveStatusIcon::WifiOff: {
      QPainterPath arcs;
      // Moves to the arc's start first; arcTo() alone would join it to the current point with a
      // straight line. The sweep runs from 45 to 135 degrees, the top quarter of the circle.
      arcs.arcMoveTo(QRectF(2, 5, 20, 20), 45);
      arcs.arcTo(QRectF(2, 5, 20, 20), 45, 90);
      arcs.arcMoveTo(QRectF(6, 9, 12, 12), 45);
      arcs.arcTo(QRectF(6, 9, 12, 12), 45, 90);
      stroke(arcs);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 18), 1.6, 1.6);
      stroke([] {
        QPainterPath slash;
        slash.moveTo(4, 3);
        slash.lineTo(20, 21);
        return slash;
      }());
      break;
    }
    case SaveStatusIcon::Save: {
      QPainterPath body;
      body.addRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      stroke(body);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRect(QRectF(8, 4, 7, 5));
      p.drawRect(QRectF(8, 13, 8, 5));
      break;
    }
    case SaveStatusIcon::Edit: {
      QPainterPath pencil;
      pencil.moveTo(4, 20);
      pencil.lineTo(5, 15);
      pencil.lineTo(15, 5);
      pencil.lineTo(19, 9);
      pencil.lineTo(9, 19);
      pencil.closeSubpath();
      stroke(pencil);
      break;
    }
    case SaveStatusIcon::CloudOff:
    case SaveStatusIcon::CloudUpload:
    case SaveStatusIcon::CloudDone: {
      pen.setWidthF(1.8);
      stroke(cloudPath());
      QPainterPath mark;
      if (icon == SaveStatusIcon::CloudDone) {
        mark.moveTo(9, 13.5);
        mark.lineTo(11.5, 16);
        mark.lineTo(16, 11);
      } else if (icon == SaveStatusIcon::CloudUpload) {
        mark.moveTo(12, 16.5);
        mark.lineTo(12, 10.5);
        mark.moveTo(9.5, 13);
        mark.lineTo(12, 10.5);
        mark.lineTo(14.5, 13);
      } else {
        mark.moveTo(3, 3);
        mark.lineTo(21, 21);
      }
      stroke(mark);
      break;
    }
  }
  p.restore();
}

SaveStatusChip::SaveStatusChip(QWidget* parent) : QWidget(parent) {
  setToolTip(label());
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SaveStatusChip::setInputs(const SaveStatusInputs& inputs) {
  // Every keystroke reports the save state again; the title bar is laid out only on a change.
  if (inputs == inputs_) return;
  inputs_ = inputs;
  setToolTip(label());
  // The label's width is part of sizeHint(), so the layout has to ask again.
  updateGeometry();
  update();
}

QSize SaveStatusChip::sizeHint() const {
  const QFontMetrics fm(kit::kitFont(kTextSize));
  // A label 40 pixels wide gives 13 + 4 + 40 + 2 = 59.
  return {kIconSize + kGap + fm.horizontalAdvance(label()) + 2, std::max(kIconSize, fm.height())};
}

QSize SaveStatusChip::minimumSizeHint() const {
  const QFontMetrics fm(kit::kitFont(kTextSize));
  // Room for the icon and an ellipsis: a chip squeezed below its hint still shows its state by the
  // icon.
  return {kIconSize + kGap + fm.horizontalAdvance(QStringLiteral("…")), std::max(kIconSize, fm.height())};
}

void SaveStatusChip::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  const QColor grey = s.colors.textCaption;
  QPainter p(this);
  const double iconTop = (height() - kIconSize) / 2.0;
  paintSaveStatusIcon(p, icon(), QRectF(0, iconTop, kIconSize, kIconSize), grey);
  const QFont font = kit::kitFont(kTextSize);
  p.setFont(font);
  p.setPen(grey);
  // Below 17 pixels of width nothing is left for text; the clamp keeps the rectangle from going
  // negative.
  const QRect textRect(kIconSize + kGap, 0, std::max(0, width() - kIconSize - kGap), height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(label(), Qt::ElideRight, textRect.width()));
}

}  // namespace hz::editing

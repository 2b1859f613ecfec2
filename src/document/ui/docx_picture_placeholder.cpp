/*
 * Paints a dashed, rounded box with the reason text into a transparent image sized for the
 * screen's pixel ratio.
 */
#include "document/ui/docx_picture_placeholder.h"

#include "kit/core/kit_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::document {

QImage docxPicturePlaceholder(const QString& reason, const kit::KitColors& colors, qreal pixelRatio) {
  // Ratios are held to 1 to 4 and part pixels rounded up: 1.5 gives 690 x 96, 1.33 gives 612 x 86.
  const qreal ratio = std::clamp<qreal>(pixelRatio, 1.0, 4.0);
  QImage image(QSize(static_cast<int>(std::ceil(kDocxPlaceholderSize.width() * ratio)),
                     static_cast<int>(std::ceil(kDocxPlaceholderSize.height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so everything below is drawn in 460 x 64 units whatever the
  // pixel size.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // One unit stays free on each side, so the border's stroke is not cut at the image edge.
  const QRectF box = QRectF(QPointF(0, 0), QSizeF(kDocxPlaceholderSize)).adjusted(1, 1, -1, -1);
  QPainterPath frame;
  frame.addRoundedRect(box, 8, 8);
  p.fillPath(frame, colors.subtle);
  p.setPen(QPen(colors.textFaint, 1, Qt::DashLine));
  p.drawPath(frame);
  QFont font = p.font();
  font.setPixelSize(14);
  p.setFont(font);
  p.setPen(kit::readableOn(colors.textSecondary, colors.subtle));
  p.drawText(box.adjusted(14, 6, -14, -6), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, reason);
  return image;
}

}  // namespace hz::document

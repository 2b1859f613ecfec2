/*
 * Paints the kit's shared visuals with QPainter: thin scroll bars, soft box shadows, frosted
 * backdrops, vector icons and dialog cards. A shadow starts as a black alpha mask that is blurred,
 * kept in one process-wide cache and tinted on each draw, so the same shape in another colour
 * needs no new blur. An icon is laid out on a 24-unit grid in an oversized image of its own, which
 * is then scaled down onto the target. The scroll bar and the dialog card look up their style
 * while painting, so a theme change shows at their next repaint.
 */
#include "kit/ui/kit_paint.h"

#include "kit/ui/glass_route.h"
#include "kit/ui/shadow_cache.h"
#include "kit/ui/widget_style.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVariant>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace hz::kit {

namespace {

// The thumb alone, where the style puts it, so dragging and clicking behave as usual.
class ThinScrollBar : public QScrollBar {
 public:
  explicit ThinScrollBar(Qt::Orientation o) : QScrollBar(o) {}
  // The thickness across the bar is looked up from the theme at each query; the length along it
  // stays the base class's hint.
  QSize sizeHint() const override {
    const int t = styleFor(this).metrics.scrollBar.thickness;
    return orientation() == Qt::Vertical ? QSize(t, QScrollBar::sizeHint().height()) : QSize(QScrollBar::sizeHint().width(), t);
  }

 protected:
  // The base class is not called, so no track and no arrow buttons are drawn. The thumb rectangle
  // still comes from the style, which keeps the painted thumb where the inherited mouse handling
  // expects it.
  void paintEvent(QPaintEvent*) override {
    const KitStyle s = styleFor(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QRectF thumb = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    const double inset = s.metrics.scrollBar.thumbInset;
    thumb = thumb.adjusted(inset, inset, -inset, -inset);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const KitColors::ScrollBar& c = s.colors.scrollBar;
    // A held thumb wins over hover. underMouse() covers the whole bar, so the hover colour also
    // shows while the pointer is on the clear track.
    p.setBrush(isSliderDown() ? c.thumbPressed : underMouse() ? c.thumbHover : c.thumb);
    // Half the shorter side gives fully round ends in both orientations: a thumb of 6 by 40 gets
    // radius 3.
    const double r = std::min(thumb.width(), thumb.height()) / 2;
    p.drawRoundedRect(thumb, r, r);
  }
};

}  // namespace

// The area takes ownership of the new bars and deletes the ones it had. Pointers to the old bars
// and connections made on them are gone afterwards, so call this before wiring anything to a
// scroll bar.
void useThinScrollBars(QAbstractScrollArea* area) {
  area->setVerticalScrollBar(new ThinScrollBar(Qt::Vertical));
  area->setHorizontalScrollBar(new ThinScrollBar(Qt::Horizontal));
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

namespace {

// Three box blurs approximate a Gaussian; only the alpha channel matters for shadows.
void boxBlurAlpha(QImage& img, int radius) {
  // A radius below 1 leaves the image untouched. Otherwise the image must be 32 bits per pixel,
  // because its rows are read as QRgb.
  if (radius < 1) return;
  const int w = img.width(), h = img.height();
  // Holds a copy of the row or column being blurred: the sliding window still needs old alphas
  // after their pixels were overwritten. It is sized for the longer side so that it serves both
  // directions.
  std::vector<int> line(static_cast<size_t>(std::max(w, h)));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) line[static_cast<size_t>(x)] = qAlpha(row[x]);
      int sum = 0;
      // Fills the window around pixel 0. Indices outside the row repeat the edge pixel, so with
      // radius 2 the first window reads pixels 0, 0, 0, 1 and 2.
      for (int x = -radius; x <= radius; ++x) sum += line[static_cast<size_t>(std::clamp(x, 0, w - 1))];
      for (int x = 0; x < w; ++x) {
        row[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
        // Slides the window by one pixel instead of summing it again, so the cost per pixel does
        // not grow with the radius. With radius 2 at x = 10 the sum covers 8 to 12; then 13 comes
        // in and 8 goes out.
        sum += line[static_cast<size_t>(std::min(x + radius + 1, w - 1))] - line[static_cast<size_t>(std::max(x - radius, 0))];
      }
    }
    // The same sliding sum down the columns, working on the result of the rows; the two directions
    // together make one square box blur.
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) line[static_cast<size_t>(y)] = qAlpha(reinterpret_cast<QRgb*>(img.scanLine(y))[x]);
      int sum = 0;
      for (int y = -radius; y <= radius; ++y) sum += line[static_cast<size_t>(std::clamp(y, 0, h - 1))];
      for (int y = 0; y < h; ++y) {
        reinterpret_cast<QRgb*>(img.scanLine(y))[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
        sum += line[static_cast<size_t>(std::min(y + radius + 1, h - 1))] - line[static_cast<size_t>(std::max(y - radius, 0))];
      }
    }
  }
}

}  // namespace

namespace {

// Least recently used masks leave first once their pixels pass the budget.
QCache<QString, QImage>& shadowMasks() {
  // Built on the first call and shared by all callers. Entries are inserted with their size in
  // bytes as cost, so the limit is on memory and not on the number of masks. QCache does no
  // locking, so keep its users on one thread.
  static QCache<QString, QImage> masks(kShadowMaskCacheBytes);
  return masks;
}

}  // namespace

// Gives the number of masks held and their total bytes; asking does not change which mask leaves
// next.
ShadowMaskCacheUsage shadowMaskCacheUsage() {
  const auto& masks = shadowMasks();
  return {static_cast<int>(masks.size()), static_cast<qint64>(masks.totalCost())};
}

void paintBoxShadow(QPainter& p, const QRectF& rect, double radius, const QColor& color, QPointF offset, double blur) {
  // A fully transparent colour or an empty rectangle would show nothing, so no mask is built or
  // cached for it.
  if (color.alpha() == 0 || rect.isEmpty()) return;
  // Blur radius to sigma as the toolkits define it, then three box passes of that size.
  const double sigma = blur * 0.57735 + 0.5;
  // Room around the shape for the blur to fade out. A blur of 8 gives sigma 5.12 and a pad of 16,
  // so a card of 100 by 40 needs a mask of 132 by 72.
  const int pad = static_cast<int>(std::ceil(sigma * 3));
  const QSize size(static_cast<int>(std::ceil(rect.width())) + 2 * pad, static_cast<int>(std::ceil(rect.height())) + 2 * pad);
  // Masks are kept per size: shadows of the same card are drawn on every frame.
  auto& masks = shadowMasks();
  // Colour and offset are left out of the key because they are applied after the lookup. Anything
  // new that changes the mask's pixels has to go into the key, or a stale mask is drawn.
  const QString key = QStringLiteral("%1x%2/%3/%4").arg(size.width()).arg(size.height()).arg(radius).arg(blur);
  QImage mask;
  // QImage shares its pixels, so this copy is cheap, and it stays valid even if the cache later
  // deletes its own entry.
  if (const QImage* hit = masks.object(key)) mask = *hit;
  if (mask.isNull()) {
    mask = QImage(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
      // The inner block ends this painter before the blur writes to the same image's pixels
      // directly.
      QPainter mp(&mask);
      mp.setRenderHint(QPainter::Antialiasing);
      mp.setPen(Qt::NoPen);
      mp.setBrush(Qt::black);
      mp.drawRoundedRect(QRectF(pad, pad, rect.width(), rect.height()), radius, radius);
    }
    // For a blur of 8, 0.9 times sigma is 4.61, which rounds to a box radius of 5. Three passes
    // then spread the edge by 15 pixels, inside the pad of 16. The radius is at least 1, so a blur
    // of 0 still softens the edge a little.
    boxBlurAlpha(mask, std::max(1, static_cast<int>(std::lround(sigma * 0.9))));
    // A mask larger than the whole budget is not kept (insert drops it).
    masks.insert(key, new QImage(mask), mask.sizeInBytes());
  }
  // The tint goes into a second image so that the cached mask stays black and can be reused for
  // other colours.
  QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(Qt::transparent);
  {
    QPainter tp(&tinted);
    tp.drawImage(0, 0, mask);
    // SourceIn keeps the mask's coverage and replaces its colour; the alpha of the given colour
    // multiplies the mask's, so half coverage at half alpha ends at a quarter.
    tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tp.fillRect(tinted.rect(), color);
  }
  // Stepping back by the pad puts the shape inside the mask exactly over the rectangle, moved by
  // the offset. The area under the rectangle is painted too, so draw the surface itself
  // afterwards.
  p.drawImage(rect.topLeft() + offset - QPointF(pad, pad), tinted);
}

void paintGlassBackdrop(QPainter& p, const QWidget* self, const QPainterPath& clip, double sigma) {
  const GlassRoute* route = nullptr;
  // Takes the nearest enclosing route, starting with the widget itself.
  for (const QWidget* w = self; w; w = w->parentWidget()) {
    if ((route = qobject_cast<const GlassRoute*>(w))) break;
  }
  if (!route) return;
  const QPixmap& backdrop = route->blurredBackdrop(sigma);
  if (backdrop.isNull()) return;
  const QPoint origin = self->mapTo(route, QPoint(0, 0));
  p.save();
  // Intersecting keeps a clip that is already set on the painter, so a partial repaint is not
  // widened.
  p.setClipPath(clip, Qt::IntersectClip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The backdrop is stretched over the whole route and shifted so that the widget shows the piece
  // right behind it: a widget at (40, 60) in the route draws it from (-40, -60). Naming the
  // pixmap's full rectangle as source lets it have a different resolution from the route.
  p.drawPixmap(QRectF(-origin.x(), -origin.y(), route->width(), route->height()), backdrop, QRectF(backdrop.rect()));
  p.restore();
}

// --- Icons ----------------------------------------------------------------------------

void paintKitIconShapes(QPainter& p, KitIcon icon, const QColor& color) {
  // The cases below change pen and brush freely; the restore at the end undoes all of that for the
  // caller.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen stroke(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(stroke);
  p.setBrush(Qt::NoBrush);
  // DestinationOut erases whatever is already on the target, not just this icon's disc. Icons that
  // use it need a target of their own, which paintKitIcon provides. The colour drawn with does not
  // matter, only its alpha.
  auto knockout = [&](const std::function<void()>& draw) {
    // Marks inside a filled disc are cut out so they show what lies below.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    draw();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
  switch (icon) {
    case KitIcon::PaintBucket: {
      QPainterPath bucket;
      bucket.moveTo(10, 4);
      bucket.lineTo(18, 12);
      bucket.lineTo(11, 19);
      bucket.lineTo(3, 11);
      bucket.closeSubpath();
      p.drawPath(bucket);
      p.drawLine(QPointF(3, 11), QPointF(18, 12));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      QPainterPath drop;
      drop.moveTo(20, 14);
      drop.cubicTo(22.5, 17.5, 22.5, 20, 20, 20);
      drop.cubicTo(17.5, 20, 17.5, 17.5, 20, 14);
      p.drawPath(drop);
      break;
    }
    case KitIcon::Card:
      p.drawRoundedRect(QRectF(3, 6, 15, 12), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(7, 3.5), QPointF(21, 3.5), QPointF(21, 14)}));
      p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(6.5, 10.5), QPointF(14.5, 10.5));
      p.drawLine(QPointF(6.5, 14), QPointF(11.5, 14));
      break;
    case KitIcon::Info:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 7.6), 1.25, 1.25);
      break;
    case KitIcon::CheckCircle:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawPolyline(QPolygonF({QPointF(8, 12.2), QPointF(10.8, 15), QPointF(16.2, 9.4)}));
      break;
    case KitIcon::Error:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 16.4), 1.25, 1.25);
      break;
    case KitIcon::Warning: {
      QPainterPath tri;
      tri.moveTo(12, 3.2);
      tri.lineTo(21.5, 19.8);
      tri.lineTo(2.5, 19.8);
      tri.closeSubpath();
      p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(tri);
      p.drawLine(QPointF(12, 9.5), QPointF(12, 13.8));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 16.8), 1.2, 1.2);
      break;
    }
    case KitIcon::Check:
      p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(9.5, 17), QPointF(19, 7.5)}));
      break;
    case KitIcon::ArrowForward:
      p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
      break;
    case KitIcon::ExpandMore:
      p.drawPolyline(QPolygonF({QPointF(6.5, 9.5), QPointF(12, 15), QPointF(17.5, 9.5)}));
      break;
    case KitIcon::School: {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      QPainterPath cap;
      cap.moveTo(12, 3.5);
      cap.lineTo(23, 9.5);
      cap.lineTo(12, 15.5);
      cap.lineTo(1, 9.5);
      cap.closeSubpath();
      p.drawPath(cap);
      QPainterPath band;
      band.moveTo(5.5, 12.5);
      band.lineTo(5.5, 16.5);
      band.quadTo(12, 21.5, 18.5, 16.5);
      band.lineTo(18.5, 12.5);
      band.lineTo(12, 16);
      band.closeSubpath();
      p.drawPath(band);
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(21.5, 10), QPointF(21.5, 16));
      break;
    }
    case KitIcon::CheckBox: {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRoundedRect(QRectF(3, 3, 18, 18), 3.5, 3.5);
      knockout([&] {
        p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7, 12.3), QPointF(10.4, 15.6), QPointF(17, 9)}));
      });
      break;
    }
    case KitIcon::CheckBoxBlank:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
      break;
    case KitIcon::Close:
      p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
      p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
      break;
    case KitIcon::Search:
      p.drawEllipse(QRectF(4, 4, 12, 12));
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      break;
    case KitIcon::Visibility:
    case KitIcon::VisibilityOff: {
      QPainterPath eye;
      eye.moveTo(2, 12);
      eye.quadTo(12, 2, 22, 12);
      eye.quadTo(12, 22, 2, 12);
      p.drawPath(eye);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      // Both eye icons share the outline and the pupil; the hidden one adds the slash.
      if (icon == KitIcon::VisibilityOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    }
    case KitIcon::Star: {
      QPolygonF star;
      // Ten corners, alternating between the outer radius 10 and the inner 4.3, 36 degrees apart
      // from the top. Corner 0 lands at (12, 2.6) and corner 1 at about (14.5, 9.1).
      for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 10 : 4.3;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(12 + r * std::cos(a), 12.6 + r * std::sin(a));
      }
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPolygon(star);
      break;
    }
    case KitIcon::Copy: {
      // Two sheets: the front one whole, the back one showing above and to the right of it.
      p.drawRoundedRect(QRectF(3.5, 8.5, 12, 12), 2, 2);
      QPainterPath back;
      back.moveTo(8.5, 8);
      back.lineTo(8.5, 5.5);
      back.quadTo(8.5, 3.5, 10.5, 3.5);
      back.lineTo(18.5, 3.5);
      back.quadTo(20.5, 3.5, 20.5, 5.5);
      back.lineTo(20.5, 13.5);
      back.quadTo(20.5, 15.5, 18.5, 15.5);
      back.lineTo(16, 15.5);
      p.drawPath(back);
      break;
    }
    case KitIcon::Folder: {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      QPainterPath f;
      f.moveTo(2, 6);
      f.lineTo(9, 6);
      f.lineTo(11, 8);
      f.lineTo(22, 8);
      f.lineTo(22, 19);
      f.lineTo(2, 19);
      f.closeSubpath();
      p.drawPath(f);
      break;
    }
    case KitIcon::Settings: {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (int i = 0; i < 8; ++i) {
        // Each tooth is turned about the icon's centre from a clean state; without the save and
        // restore the moves and rotations would add up.
        p.save();
        p.translate(12, 12);
        p.rotate(i * 45);
        p.drawRoundedRect(QRectF(-2, -10.5, 4, 5), 1, 1);
        p.restore();
      }
      p.drawEllipse(QPointF(12, 12), 7, 7);
      knockout([&] {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 12), 3, 3);
      });
      break;
    }
    case KitIcon::AlignLeft:
    case KitIcon::AlignCenter:
    case KitIcon::AlignRight:
    case KitIcon::AlignJustify: {
      // Four lines of text; the short ones show where the lines meet.
      const double full = 16, part = 10, left = 4;
      for (int i = 0; i < 4; ++i) {
        const double y = 6 + i * 4;
        // Lines sit at y = 6, 10, 14 and 18, and the second and fourth are short. A short line
        // runs from 4 to 14 for left, 10 to 20 for right and 7 to 17 for centre; justify matches
        // none of the cases, so its four lines stay at 4 to 20.
        const bool shortLine = i % 2 == 1;
        double from = left, to = left + full;
        if (shortLine && icon == KitIcon::AlignLeft) to = left + part;
        if (shortLine && icon == KitIcon::AlignRight) from = left + full - part;
        if (shortLine && icon == KitIcon::AlignCenter) from = 12 - part / 2, to = 12 + part / 2;
        p.drawLine(QPointF(from, y), QPointF(to, y));
      }
      break;
    }
  }
  p.restore();
}

void paintKitIcon(QPainter& p, KitIcon icon, const QRectF& box, const QColor& color) {
  const double s = std::min(box.width(), box.height());
  // An empty box would give an image without pixels, which cannot be painted on.
  if (s <= 0) return;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Twice the device pixels: an icon of 16 at a ratio of 1.5 is drawn at 48 pixels, so one grid
  // unit covers 2 of them.
  const int px = static_cast<int>(std::ceil(s * dpr * 2));  // supersampled for thin strokes
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter ip(&img);
    ip.scale(px / 24.0, px / 24.0);
    // Drawn into its own image, so cut-out marks never erase what lies below.
    paintKitIconShapes(ip, icon, color);
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // A box that is not square gets the icon centred at the size of its shorter side.
  p.drawImage(QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s), img);
  p.restore();
}

QPixmap kitIconPixmap(KitIcon icon, int size, const QColor& color, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  // Set before the painter opens, so that drawing uses logical units: size 24 at a ratio of 2 has
  // 48 pixels but is still painted as 24 by 24.
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintKitIcon(p, icon, QRectF(0, 0, size, size), color);
  return pm;
}

void paintDialogCard(QPainter& p, const QWidget* w, double radius) {
  const KitColors c = styleFor(w).colors;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(c.dark ? QPen(c.cardBorder, 1) : Qt::NoPen);
  p.setBrush(c.card);
  // The half-pixel inset puts the one-pixel border on pixel centres, inside the widget. The
  // corners outside the curve are left as they were.
  p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.restore();
}

}  // namespace hz::kit

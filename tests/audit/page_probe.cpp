#include "page_probe.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace hz::audit {

namespace {

// Which widget is painting: render() sends each widget its paint event before its children's,
// so the last paint event seen names the widget of every stroke until the next one.
// A widget under an opacity effect is drawn with the effect turned off and each stroke at the
// effect's opacity instead.
class PaintWatcher : public QObject {
 public:
  QPointer<QWidget> current;
  double fade = 1;
  QHash<const QWidget*, double> faded;  // the widgets of the effects, and their opacities
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      current = static_cast<QWidget*>(o);
      fade = 1;
      for (const QWidget* w = current; w; w = w->parentWidget())
        if (const auto it = faded.constFind(w); it != faded.constEnd()) fade *= it.value();
    }
    return false;
  }
};

// Draws everything but text onto an image, as the raster engine would, and records the texts.
class ProbeEngine : public QPaintEngine {
 public:
  ProbeEngine(QImage& image, Probe& out, PaintWatcher& watcher)
      : QPaintEngine(QPaintEngine::AllFeatures), image_(image), out_(out), watcher_(watcher) {}

  bool begin(QPaintDevice*) override { return inner_.begin(&image_); }
  bool end() override { return inner_.end(); }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& s) override {
    const DirtyFlags f = s.state();
    if (f & DirtyTransform) inner_.setTransform(s.transform());
    if (f & DirtyPen) inner_.setPen(s.pen());
    if (f & DirtyBrush) inner_.setBrush(s.brush());
    if (f & DirtyBrushOrigin) inner_.setBrushOrigin(s.brushOrigin());
    if (f & DirtyFont) inner_.setFont(s.font());
    if (f & DirtyBackground) inner_.setBackground(s.backgroundBrush());
    if (f & DirtyBackgroundMode) inner_.setBackgroundMode(s.backgroundMode());
    if (f & DirtyHints) inner_.setRenderHints(s.renderHints(), true), inner_.setRenderHints(~s.renderHints(), false);
    if (f & DirtyCompositionMode) inner_.setCompositionMode(s.compositionMode());
    if (f & DirtyOpacity) opacity_ = s.opacity();
    if (f & DirtyClipRegion) inner_.setClipRegion(s.clipRegion(), s.clipOperation());
    if (f & DirtyClipPath) inner_.setClipPath(s.clipPath(), s.clipOperation());
    if (f & DirtyClipEnabled) inner_.setClipping(s.isClipEnabled());
  }

  void drawRects(const QRect* r, int n) override {
    const SystemClipped clipped(*this);
    inner_.drawRects(r, n);
  }
  void drawRects(const QRectF* r, int n) override {
    const SystemClipped clipped(*this);
    inner_.drawRects(r, n);
  }
  void drawLines(const QLine* l, int n) override {
    const SystemClipped clipped(*this);
    inner_.drawLines(l, n);
  }
  void drawLines(const QLineF* l, int n) override {
    const SystemClipped clipped(*this);
    inner_.drawLines(l, n);
  }
  void drawEllipse(const QRectF& r) override {
    const SystemClipped clipped(*this);
    inner_.drawEllipse(r);
  }
  void drawEllipse(const QRect& r) override {
    const SystemClipped clipped(*this);
    inner_.drawEllipse(r);
  }
  void drawPath(const QPainterPath& path) override {
    const SystemClipped clipped(*this);
    inner_.drawPath(path);
  }
  void drawPoints(const QPointF* p, int n) override {
    const SystemClipped clipped(*this);
    inner_.drawPoints(p, n);
  }
  void drawPoints(const QPoint* p, int n) override {
    const SystemClipped clipped(*this);
    inner_.drawPoints(p, n);
  }
  void drawPolygon(const QPointF* p, int n, PolygonDrawMode mode) override {
    const SystemClipped clipped(*this);
    switch (mode) {
      case OddEvenMode: inner_.drawPolygon(p, n, Qt::OddEvenFill); break;
      case WindingMode: inner_.drawPolygon(p, n, Qt::WindingFill); break;
      case ConvexMode: inner_.drawConvexPolygon(p, n); break;
      case PolylineMode: inner_.drawPolyline(p, n); break;
    }
  }
  void drawPolygon(const QPoint* p, int n, PolygonDrawMode mode) override {
    QPolygonF f;
    for (int i = 0; i < n; ++i) f << QPointF(p[i]);
    drawPolygon(f.constData(), n, mode);
  }
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    const SystemClipped clipped(*this);
    inner_.drawPixmap(r, pm, sr);
  }
  void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override {
    const SystemClipped clipped(*this);
    inner_.drawTiledPixmap(r, pm, s);
  }
  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override {
    const SystemClipped clipped(*this);
    inner_.drawImage(r, image, sr, flags);
  }

  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    if (ti.text().trimmed().isEmpty()) return;
    const SystemClipped clipped(*this);
    const QTransform t = inner_.transform();
    PaintedText text;
    text.widget = watcher_.current;
    text.text = ti.text();
    const double opacity = opacity_ * watcher_.fade;
    const QBrush brush = inner_.pen().brush();
    QColor c = brush.color();
    if (const QGradient* g = brush.gradient()) {
      for (const QGradientStop& stop : g->stops()) {
        QColor s = stop.second;
        s.setAlphaF(s.alphaF() * opacity);
        text.stops.push_back(s);
      }
      if (!text.stops.empty()) c = text.stops.front();
    } else {
      c.setAlphaF(c.alphaF() * opacity);
    }
    text.color = c;
    const QRectF box(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
    text.rect = t.mapRect(box).toAlignedRect();
    text.shown = text.rect;
    if (inner_.hasClipping()) text.shown &= t.mapRect(inner_.clipBoundingRect()).toAlignedRect();
    if (!systemClip().isEmpty()) text.shown &= systemClip().boundingRect();
    text.shown &= image_.rect();
    text.backdrop = dominantColor(image_, text.shown);
    const QFont font = ti.font();
    const double scale = std::sqrt(std::abs(t.determinant()));
    text.pixelSize = (font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()) * scale;
    text.weight = font.weight();
    out_.texts.push_back(std::move(text));
  }

 private:
  // Widgets clip their painting by the engine's system clip (in device pixels, set for each
  // widget as it paints): each stroke is drawn inside it as well as inside the painter's clip.
  class SystemClipped {
   public:
    explicit SystemClipped(ProbeEngine& e) : p_(e.inner_), on_(!e.systemClip().isEmpty()) {
      p_.setOpacity(e.opacity_ * e.watcher_.fade);
      if (!on_) return;
      p_.save();
      // The clip is set in device pixels, under no transform, so that a rotated stroke does
      // not turn the region into a staircase of many small rectangles.
      const QTransform t = p_.transform();
      const bool clipped = p_.hasClipping();
      p_.setTransform(QTransform());
      p_.setClipRegion(e.systemClip(), clipped ? Qt::IntersectClip : Qt::ReplaceClip);
      p_.setTransform(t);
    }
    ~SystemClipped() {
      if (on_) p_.restore();
    }

   private:
    QPainter& p_;
    bool on_;
  };

  QImage& image_;
  Probe& out_;
  PaintWatcher& watcher_;
  QPainter inner_;
  double opacity_ = 1;
};

class ProbeDevice : public QPaintDevice {
 public:
  ProbeDevice(QImage& image, Probe& out, PaintWatcher& watcher) : image_(image), engine_(image, out, watcher) {}
  ~ProbeDevice() override = default;
  QPaintEngine* paintEngine() const override { return const_cast<ProbeEngine*>(&engine_); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return image_.width();
      case PdmHeight: return image_.height();
      case PdmWidthMM: return image_.widthMM();
      case PdmHeightMM: return image_.heightMM();
      case PdmNumColors: return 0;
      case PdmDepth: return 32;
      case PdmDpiX: return image_.logicalDpiX();
      case PdmDpiY: return image_.logicalDpiY();
      case PdmPhysicalDpiX: return image_.physicalDpiX();
      case PdmPhysicalDpiY: return image_.physicalDpiY();
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QImage& image_;
  ProbeEngine engine_;
};

}  // namespace

QColor dominantColor(const QImage& image, const QRect& r) {
  const QRect in = r.intersected(image.rect());
  if (in.isEmpty()) return {};
  // Bins of 16 levels a channel; the colour is the mean of the fullest bin.
  QHash<int, std::array<qint64, 4>> bins;
  for (int y = in.top(); y <= in.bottom(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = in.left(); x <= in.right(); ++x) {
      const QRgb px = image.format() == QImage::Format_ARGB32_Premultiplied ? qUnpremultiply(line[x]) : line[x];
      const int key = (qRed(px) >> 4) << 8 | (qGreen(px) >> 4) << 4 | (qBlue(px) >> 4);
      auto& b = bins[key];
      b[0] += qRed(px), b[1] += qGreen(px), b[2] += qBlue(px), ++b[3];
    }
  }
  const std::array<qint64, 4>* best = nullptr;
  for (auto it = bins.cbegin(); it != bins.cend(); ++it)
    if (!best || it.value()[3] > (*best)[3]) best = &it.value();
  const qint64 n = (*best)[3];
  return QColor(int((*best)[0] / n), int((*best)[1] / n), int((*best)[2] / n));
}

Probe probeWindow(QWidget* window) {
  Probe out;
  out.fill = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
  out.fill.fill(window->palette().color(QPalette::Window));
  PaintWatcher watcher;
  // An effect paints its widget into a picture of its own, by a painter of its own on the
  // probe's device, which has one already: the probe turns the effects off while it draws.
  std::vector<QPointer<QGraphicsEffect>> effects;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (QGraphicsEffect* effect = w->graphicsEffect(); effect && effect->isEnabled()) {
      if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(effect)) watcher.faded.insert(w, fade->opacity());
      effects.emplace_back(effect);
      effect->setEnabled(false);
    }
  qApp->installEventFilter(&watcher);
  {
    ProbeDevice device(out.fill, out, watcher);
    window->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  qApp->removeEventFilter(&watcher);
  for (const QPointer<QGraphicsEffect>& effect : effects)
    if (effect) effect->setEnabled(true);
  // A box whose fill changed after its text was drawn lies under something painted later.
  for (PaintedText& t : out.texts) {
    if (t.shown.isEmpty()) continue;
    const QColor now = dominantColor(out.fill, t.shown);
    const auto apart = [](const QColor& a, const QColor& b) {
      return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    t.covered = apart(now, t.backdrop) > 12;
  }
  return out;
}

}  // namespace hz::audit

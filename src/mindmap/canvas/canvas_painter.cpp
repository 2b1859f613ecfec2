#include "mindmap/canvas/canvas_painter.h"

#include "mindmap/model/mind_map_text_utils.h"
#include "mindmap/layout/snap_target.h"
#include "richtext/core/rich_text_layout.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace hz::mindmap {

namespace {
// The area around the view that lines are cut for, as a part of the view on each side.
constexpr double kRelationDashMargin = 0.25;
// How far what is drawn for an item (a card's shadow, a connector's pen) may reach past its
// bounds in the index, in scene units: a part of a frame paints every item this near.
constexpr double kItemReach = 12;
// Past this many areas to paint again, the frame is painted whole.
constexpr size_t kMaxPendingAreas = 256;
// Zoom steps closer together than this belong to one gesture.
constexpr qint64 kZoomBurstMicros = 250'000;
// How far the last frame may be scaled for a step of a gesture.
constexpr double kMinInterimRatio = 0.8;
constexpr double kMaxInterimRatio = 2.5;
}

CanvasPainter::CanvasPainter(CanvasPaintSource& canvas, base::Lane* bands) : c_(canvas), bandLane_(bands) {
  // The frame after a zoom gesture's last step is painted sharp.
  settle_.setSingleShot(true);
  settle_.setInterval(kZoomSettleMs);
  QObject::connect(&settle_, &QTimer::timeout, &settle_, [this] { c_.requestFrame(); });
}

CanvasPainter::~CanvasPainter() = default;

QRegion CanvasPainter::invalidateScene(const std::vector<QRectF>& areas, const scene::ViewTransform& view,
                                       const QRect& viewport) {
  pendingScene_.insert(pendingScene_.end(), areas.begin(), areas.end());
  if (pendingScene_.size() > kMaxPendingAreas) return QRegion(viewport);
  // As far as the frame layer paints each area (its items' reach), in whole pixels.
  const double reach = kItemReach * view.s + 2;
  QRegion region;
  for (const QRectF& area : areas) {
    const QRect onScreen = view.mapRect(area).adjusted(-reach, -reach, reach, reach).toAlignedRect() & viewport;
    if (!onScreen.isEmpty()) region += onScreen;
  }
  return region;
}

void CanvasPainter::clearTextCache() {
  texts_.clear();
  annotationTexts_.clear();
  pictures_.clear();
}

richtext::NodeTextLayout* CanvasPainter::textLayout(const SceneCard& card, const QString& markup,
                                                    const NodeFontSpec& font, QColor color, bool placeholder,
                                                    double width) {
  const bool highlight = !c_.searchTerms().isEmpty() && (c_.searchFound().isEmpty() || c_.searchFound().contains(card.node->id));
  QString key;
  key.reserve(markup.size() + 96);
  key += font.font.key();
  key += QLatin1Char('|') + QString::number(font.linePx()) + QLatin1Char('|') + QString::number(width) +
         QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') +
         QString::number(int(cardAlignment(*card.node, card.block->rootOrFloating))) + QLatin1Char('|') +
         (highlight ? QLatin1String("h") : QLatin1String("-")) + (c_.theme().dark ? QLatin1String("d") : QLatin1String("l")) +
         QLatin1Char('|') + QString::number(font.font.letterSpacing()) + QLatin1Char('|');
  key += markup;
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    if (texts_.size() >= kTextCacheLimit) {
      // Let the older half go: what is on screen was used in the last frames.
      std::vector<quint64> uses;
      uses.reserve(texts_.size());
      for (const TextEntry& e : texts_) uses.push_back(e.used);
      std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
      const quint64 cut = uses[uses.size() / 2];
      for (auto e = texts_.begin(); e != texts_.end();) {
        if (e->used < cut) e = texts_.erase(e);
        else ++e;
      }
    }
    richtext::TextStyle style{font.font};
    style.color = color;
    style.alignment = cardAlignment(*card.node, card.block->rootOrFloating);
    style.forcedLineHeight = font.linePx();
    TextEntry entry;
    entry.layout = std::make_shared<richtext::NodeTextLayout>(
        markup, style, highlight && !placeholder ? c_.searchTerms() : QStringList(), c_.theme().dark, c_.formulas());
    entry.layout->layout(width < 0 ? -1 : width);
    it = texts_.insert(key, std::move(entry));
  }
  it->used = ++useClock_;
  return it->layout.get();
}

void CanvasPainter::paint(QPainter& p, const QRect& dirty) {
  ++frameClock_;
  Frame f;
  f.theme = c_.theme();
  f.dark = f.theme.dark;
  f.view = c_.viewTransform();
  f.viewport = c_.paintedArea();
  f.dpr = c_.paintedPixelRatio();
  const MindMapDocument* doc = c_.paintedDocument();
  f.rootTheme = doc ? rootThemeColor(doc->rootNode, f.theme) : f.theme.editorTheme;
  {
    const QRectF shown = f.view.unmapRect(QRectF(f.viewport));
    const double mx = shown.width() * kRelationDashMargin, my = shown.height() * kRelationDashMargin;
    f.around = shown.adjusted(-mx, -my, mx, my);
  }
  // A translucent custom background lies on the theme's own.
  f.page = opaqueOver(QColor::fromRgba(f.theme.canvasBackground(doc ? doc->canvasCustomBgColor : std::nullopt)),
                      QColor::fromRgba(f.theme.canvasBackground(std::nullopt)));
  if (f.viewport.isEmpty()) return;
  // A zoom gesture: the frames between its first and its end show the last frame scaled;
  // once the scale rests, the next frame is painted afresh.
  const qint64 now = c_.nowMicros();
  const bool zoomStep = lastScale_ > 0 && f.view.s != lastScale_;
  const bool interim = zoomStep && lastWasZoom_ && now - lastFrameAt_ < kZoomBurstMicros && canScaleLastFrame(f);
  lastWasZoom_ = zoomStep;
  lastScale_ = f.view.s;
  lastFrameAt_ = now;
  if (interim) {
    paintScaled(p, f, dirty);
    settle_.start();
    return;
  }
  QRegion exposed = updateFrameLayer(f);
  // Each part repaints what meets it; many small parts cost more than their bounds.
  if (exposed.rectCount() > 8) exposed = exposed.boundingRect();
  lastPainted_ = 0;
  if (!exposed.isEmpty()) {
    QPainter layer(&frame_);
    const QRect all(QPoint(0, 0), frame_.size());
    for (const QRect& device : exposed) {
      lastPainted_ += qint64(device.width()) * device.height();
      Frame part = f;
      part.cutAhead = device == all;
      if (linesMeet(f, device)) {
        paintPart(layer, part, device);
        continue;
      }
      const QRectF logical(QPointF(device.topLeft()) / f.dpr, QSizeF(device.size()) / f.dpr);
      layer.save();
      layer.setClipRect(logical);
      paintScene(layer, part, logical.toAlignedRect(), Layers::all);
      layer.restore();
    }
  }
  // The layer is opaque: copied, not blended.
  const QPainter::CompositionMode mode = p.compositionMode();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRectF(dirty), frame_, QRectF(QPointF(dirty.topLeft()) * f.dpr, QSizeF(dirty.size()) * f.dpr));
  p.setCompositionMode(mode);
  if (!doc) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(f.view.toQTransform());
  f.scene = f.view.unmapRect(QRectF(dirty)).adjusted(-2, -2, 2, 2);
  paintSnapIndicator(p, f);
  paintCardDragIndicator(p, f);
  paintMarquee(p, f);
  paintInk(p, f);
  p.restore();
}

bool CanvasPainter::canScaleLastFrame(const Frame& f) const {
  if (frame_.isNull() || !pendingScene_.empty()) return false;
  if (frameKey_.stamp != c_.frameStamp() || frameKey_.size != f.viewport.size() || frameKey_.dpr != f.dpr) return false;
  // Scaled too far the picture blurs, or shrinks to leave much of the view empty.
  const double ratio = f.view.s / frameKey_.scale;
  if (ratio < kMinInterimRatio || ratio > kMaxInterimRatio) return false;
  return inkLayer_.canScale(c_.shownInk().strokes(), inkFrame(f));
}

void CanvasPainter::paintScaled(QPainter& p, const Frame& f, const QRect& dirty) {
  lastPainted_ = 0;
  // Where a layer drawn for `was` lies under the view now: a scene point at `was` is at
  // s0·x + t0, now at s·x + t.
  auto placed = [&f](const scene::ViewTransform& was, const QRectF& layer) {
    const double r = f.view.s / was.s;
    return QRectF((layer.left() - was.tx) * r + f.view.tx, (layer.top() - was.ty) * r + f.view.ty, layer.width() * r,
                  layer.height() * r);
  };
  const QRectF map = placed(frameView_, QRectF(f.viewport));
  p.save();
  p.setClipRect(dirty);
  // Zoomed out, the picture leaves the view's edges open: the page shows there.
  const QRect covered(QPoint(int(std::ceil(map.left())), int(std::ceil(map.top()))),
                      QPoint(int(std::floor(map.right())) - 1, int(std::floor(map.bottom())) - 1));
  for (const QRect& r : QRegion(dirty).subtracted(QRegion(covered))) p.fillRect(r, f.page);
  // Unfiltered: the raster engine's plain scaling loop, a fraction of a filtered one's cost
  // for a picture shown a few frames.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(map, frame_);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  inkLayer_.paintScaled(p, c_.shownInk().strokes(), inkFrame(f));
  p.restore();
  if (!c_.paintedDocument()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(f.view.toQTransform());
  Frame over = f;
  over.scene = f.view.unmapRect(QRectF(dirty)).adjusted(-2, -2, 2, 2);
  paintSnapIndicator(p, over);
  paintCardDragIndicator(p, over);
  paintMarquee(p, over);
  paintInkOverlays(p, over);
  p.restore();
}

QRegion CanvasPainter::updateFrameLayer(const Frame& f) {
  const QSize pixels = (QSizeF(f.viewport.size()) * f.dpr).toSize();
  const FrameLayerKey key{c_.frameStamp(), f.view.s, f.viewport.size(), f.dpr};
  const QRect all(QPoint(0, 0), pixels);
  QRegion exposed(all);
  if (!frame_.isNull() && key == frameKey_) {
    // Only the view's offset moved: reuse the pixels when it moved by whole device pixels.
    const double mx = (f.view.tx - frameView_.tx) * f.dpr, my = (f.view.ty - frameView_.ty) * f.dpr;
    const int dx = static_cast<int>(std::lround(mx)), dy = static_cast<int>(std::lround(my));
    if (std::abs(mx - dx) < 1e-6 && std::abs(my - dy) < 1e-6 && std::abs(dx) < pixels.width() &&
        std::abs(dy) < pixels.height()) {
      ink::scrollPixels(frame_, dx, dy);
      exposed = QRegion();
      if (dx > 0) exposed += QRect(0, 0, dx, pixels.height());
      if (dx < 0) exposed += QRect(pixels.width() + dx, 0, -dx, pixels.height());
      if (dy > 0) exposed += QRect(0, 0, pixels.width(), dy);
      if (dy < 0) exposed += QRect(0, pixels.height() + dy, pixels.width(), -dy);
    }
  }
  // Past a few hundred areas a region costs more than painting the frame whole.
  if (pendingScene_.size() > kMaxPendingAreas) exposed = QRegion(all);
  if (exposed != QRegion(all)) {
    for (const QRectF& area : pendingScene_) {
      const QRectF onScreen = f.view.mapRect(area).adjusted(-kItemReach * f.view.s - 2, -kItemReach * f.view.s - 2,
                                                            kItemReach * f.view.s + 2, kItemReach * f.view.s + 2);
      const QRectF device(onScreen.topLeft() * f.dpr, onScreen.size() * f.dpr);
      if (device.intersects(QRectF(all))) exposed += device.toAlignedRect().intersected(all);
    }
  }
  pendingScene_.clear();
  placeFrame(pixels, f.dpr);
  frame_.setDevicePixelRatio(f.dpr);
  frameKey_ = key;
  frameView_ = f.view;
  return exposed;
}

void CanvasPainter::placeFrame(QSize pixels, qreal dpr) {
  // The frame lies inside a larger image with room for the longest dash at the largest
  // scale on every side: a whole frame's page and lines are painted straight into it.
  const int room = static_cast<int>(std::ceil(kDashRoom * scene::viewport::kMaxScale * dpr)) + 2;
  if (!frame_.isNull() && frame_.size() == pixels && room == frameRoom_) return;
  frame_ = QImage();
  frameRoom_ = room;
  roomFrame_ = QImage(pixels + QSize(2 * room, 2 * room), QImage::Format_ARGB32_Premultiplied);
  const qsizetype line = roomFrame_.bytesPerLine();
  frame_ = QImage(roomFrame_.bits() + room * line + room * 4, pixels.width(), pixels.height(), line,
                  QImage::Format_ARGB32_Premultiplied);
}

bool CanvasPainter::linesMeet(const Frame& f, const QRect& device) const {
  if (!c_.paintedDocument()) return false;
  const QRectF logical(QPointF(device.topLeft()) / f.dpr, QSizeF(device.size()) / f.dpr);
  const QRectF scene = f.view.unmapRect(logical).adjusted(-kItemReach, -kItemReach, kItemReach, kItemReach);
  const auto& relations = c_.scene().relations();
  return std::any_of(relations.begin(), relations.end(), [&](const SceneRelation& r) {
    return r.geometry.bounds.intersects(scene) && dashesAsLines(r, f);
  });
}

void CanvasPainter::paintPart(QPainter& layer, const Frame& f, const QRect& device) {
  // The raster engine draws a line that a clip or the frame's edge cuts with its edge
  // rounded a little otherwise than the same line whole: a dash drawn into a part of the
  // frame, or at its edge, would not match the same dash drawn elsewhere after a pan. The
  // page and the lines under the part are painted on a layer with room for every dash that
  // meets the part, uncut, and copied in; the cards and decorations are painted into the
  // part as they are.
  const int room = static_cast<int>(std::ceil(kDashRoom * f.view.s * f.dpr)) + 2;
  const QRectF logical(QPointF(device.topLeft()) / f.dpr, QSizeF(device.size()) / f.dpr);
  if (device == QRect(QPoint(0, 0), frame_.size()) && room <= frameRoom_) {
    // The whole frame: its own room holds the dashes at its edges, nothing to copy.
    if (!paintPageInBands(f, logical.toAlignedRect())) {
      roomFrame_.setDevicePixelRatio(f.dpr);
      QPainter page(&roomFrame_);
      page.translate(QPointF(frameRoom_, frameRoom_) / f.dpr);
      paintScene(page, f, logical.toAlignedRect(), Layers::page);
    }
    layer.save();
    layer.setClipRect(logical);
    paintScene(layer, f, logical.toAlignedRect(), Layers::items);
    layer.restore();
    return;
  }
  const QRect around = device.adjusted(-room, -room, room, room);
  // Kept between frames at the largest size asked for: the whole frame with its room.
  if (partLayer_.width() < around.width() || partLayer_.height() < around.height())
    partLayer_ = QImage(around.size().expandedTo(partLayer_.size()), QImage::Format_ARGB32_Premultiplied);
  partLayer_.setDevicePixelRatio(f.dpr);
  {
    QPainter page(&partLayer_);
    page.translate(-QPointF(around.topLeft()) / f.dpr);
    paintScene(page, f, logical.toAlignedRect(), Layers::page);
  }
  layer.save();
  layer.setCompositionMode(QPainter::CompositionMode_Source);
  layer.drawImage(logical, partLayer_, QRectF(device.topLeft() - around.topLeft(), device.size()));
  layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
  layer.setClipRect(logical);
  paintScene(layer, f, logical.toAlignedRect(), Layers::items);
  layer.restore();
}

CanvasPainter::Frame CanvasPainter::sceneFrame(const Frame& base, const QRect& dirty) {
  Frame f = base;
  f.scene = f.view.unmapRect(QRectF(dirty)).adjusted(-kItemReach, -kItemReach, kItemReach, kItemReach);
  return f;
}

void CanvasPainter::paintScene(QPainter& p, const Frame& base, const QRect& dirty, Layers layers) {
  const MindMapDocument* doc = c_.paintedDocument();
  if (layers != Layers::items) {
    p.fillRect(dirty, base.page);
    paintGrid(p, base);
  }
  if (!doc) return;
  const Frame f = sceneFrame(base, dirty);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(f.view.toQTransform(), true);
  if (layers != Layers::items) paintRelations(p, f);
  if (layers == Layers::page) {
    p.restore();
    return;
  }
  std::vector<int> items;
  c_.scene().itemsIn(f.scene, items);
  QSet<QString> dragged;
  if (!c_.draggedNodeId().isEmpty()) {
    for (const QString& id : c_.draggedNodeIds()) dragged.insert(id);
    dragged.insert(c_.draggedNodeId());
  }
  const auto& sceneItems = c_.scene().items();
  const auto& cards = c_.scene().cards();
  for (int i : items) {
    const SceneItem& item = sceneItems[static_cast<size_t>(i)];
    const SceneCard& card = cards[static_cast<size_t>(item.card)];
    if (item.decoration < 0) {
      const bool dim = dragged.contains(card.node->id);
      if (dim) p.setOpacity(0.35);
      paintCard(p, f, card);
      paintAnnotations(p, f, card);
      if (dim) p.setOpacity(1);
    } else {
      paintDecoration(p, f, card, card.block->decorations[static_cast<size_t>(item.decoration)]);
    }
  }
  p.restore();
}

void CanvasPainter::paintGrid(QPainter& p, const Frame& f) const {
  const int style = c_.gridStyleOverride() >= 0 ? c_.gridStyleOverride() : (c_.paintedDocument() ? c_.paintedDocument()->canvasGridStyle : 0);
  const auto grid = scene::viewport::gridSpec(style, f.view, f.dark);
  if (!grid) return;
  QColor color = f.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  color.setAlphaF(static_cast<float>(grid->alpha));
  const double W = f.viewport.width(), H = f.viewport.height();
  p.save();
  if (grid->dots) {
    QPen pen(color, grid->penWidth, Qt::SolidLine, Qt::RoundCap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    QPolygonF points;
    for (double x = grid->x0; x <= W + grid->spacing; x += grid->spacing)
      for (double y = grid->y0; y <= H + grid->spacing; y += grid->spacing) points << QPointF(x, y);
    p.drawPoints(points);
  } else {
    p.setPen(QPen(color, grid->penWidth));
    for (double x = grid->x0; x <= W + grid->spacing; x += grid->spacing) p.drawLine(QPointF(x, 0), QPointF(x, H));
    for (double y = grid->y0; y <= H + grid->spacing; y += grid->spacing) p.drawLine(QPointF(0, y), QPointF(W, y));
  }
  p.restore();
}

QColor CanvasPainter::opaqueOver(QColor c, QColor under) {
  const float a = c.alphaF();
  return QColor::fromRgbF(c.redF() * a + under.redF() * (1 - a), c.greenF() * a + under.greenF() * (1 - a),
                          c.blueF() * a + under.blueF() * (1 - a));
}

void CanvasPainter::paintMarquee(QPainter& p, const Frame& f) {
  const std::optional<QRectF> marquee = c_.marqueeRect();
  if (!marquee || !c_.draggedNodeId().isEmpty()) return;
  const QRectF r = *marquee;
  if (r.left() >= r.right() || r.top() >= r.bottom()) return;
  if (r.width() < 4 && r.height() < 4) return;
  QColor color = QColor::fromRgba(f.rootTheme);
  QColor fill = color;
  fill.setAlphaF(0.1f);
  p.fillRect(r, fill);
  QColor line = color;
  line.setAlphaF(0.85f);
  QPainterPath outline;
  outline.moveTo(r.topLeft());
  outline.lineTo(r.topRight());
  outline.lineTo(r.bottomRight());
  outline.lineTo(r.bottomLeft());
  outline.lineTo(r.topLeft());
  p.setPen(QPen(line, 1.5, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(dashPath(outline, 5, 4));
}

ink::InkLayer::Frame CanvasPainter::inkFrame(const Frame& f) {
  return {ink::InkView{f.view.s, f.view.tx, f.view.ty}, f.viewport.size(), f.dpr, f.dark};
}

void CanvasPainter::paintInk(QPainter& p, const Frame& f) {
  inkLayer_.paint(p, c_.shownInk().strokes(), inkFrame(f));
  paintInkOverlays(p, f);
}

void CanvasPainter::paintInkOverlays(QPainter& p, const Frame& f) {
  const InkController& ink = c_.shownInk();
  if (ink.currentStroke()) hz::ink::paintStroke(p, *ink.currentStroke());
  const auto& lasso = ink.lassoPoints();
  if (lasso.size() >= 2) {
    QPainterPath path;
    path.moveTo(lasso.front());
    for (size_t i = 1; i < lasso.size(); ++i) path.lineTo(lasso[i]);
    QColor color = QColor::fromRgba(f.rootTheme);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    p.fillPath(path, fill);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(dashPath(path, 5, 4));
  }
}

void CanvasPainter::paintSnapIndicator(QPainter& p, const Frame& f) {
  const QString& draggedId = c_.draggedNodeId();
  if (draggedId.isEmpty() || !c_.paintedDocument()) return;
  const RavelNode* node = c_.paintedDocument()->findNode(draggedId);
  if (!node) return;
  const int count = std::max<int>(1, static_cast<int>(c_.draggedNodeIds().size()));
  const QColor color = QColor::fromRgba(nodeThemeColor(*c_.paintedDocument(), node, f.theme));
  auto alpha = [](QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
  };
  const QString plain = MindMapTextUtils::plainDisplayText(node->text);
  const SnapTarget& snap = c_.snapTarget();
  const QPointF dragPoint = c_.dragPoint();
  if (snap.mode == SnapMode::none) {
    // A ghost label over the pointer.
    if (dragPoint.isNull()) return;
    QFont font = cardLabelFont(12, 500);
    const QFontMetricsF fm(font);
    const QString text = fm.elidedText(plain.isEmpty() ? QStringLiteral("节点") : plain, Qt::ElideRight, 160);
    const double w = std::clamp(fm.horizontalAdvance(text) + 24, 80.0, 180.0);
    const QRectF pill(dragPoint.x() - w / 2, dragPoint.y() - 12 - 25, w, 25);
    if (count > 1) {
      p.setPen(QPen(QColor(0, 0, 0, 31), 1));
      p.setBrush(QColor(255, 255, 255, 153));
      p.drawRoundedRect(pill.translated(3, 3), 5, 5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawRoundedRect(pill.translated(0, 2).adjusted(-2, -2, 2, 2), 6, 6);
    p.setBrush(QColor(255, 255, 255, 209));
    p.setPen(QPen(alpha(color, 0.7), 1.2));
    p.drawRoundedRect(pill, 5, 5);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 222));
    p.drawText(pill, Qt::AlignCenter, text);
    if (count > 1) {
      const QPointF c(pill.right() - 1, pill.top() + 1);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(c, 8, 8);
      p.setPen(Qt::white);
      p.setFont(cardLabelFont(9, 700));
      p.drawText(QRectF(c - QPointF(8, 8), QSizeF(16, 16)), Qt::AlignCenter, QString::number(count));
    }
    return;
  }
  if (snap.nodeId.isEmpty() || snap.rect.isNull()) return;
  QString ghost = plain;
  if (count > 1) ghost = (plain.isEmpty() ? QStringLiteral("节点") : plain) + QStringLiteral(" 等 ") + QString::number(count) + QStringLiteral(" 个");
  else if (ghost.isEmpty()) ghost = QStringLiteral("子节点");
  QFont font = cardLabelFont(12, 600);
  const QFontMetricsF fm(font);
  ghost = fm.elidedText(ghost, Qt::ElideRight, 180);
  const double B = std::clamp(fm.horizontalAdvance(ghost) + 36, 96.0, 220.0);
  // Drawn for the layout the topics would join, which may be the target's own.
  const DropPreview preview = dropPreview(snap, dropPreviewLayout(*c_.paintedDocument(), c_.scene(), snap), B);
  if (!preview.halo.isNull()) {
    p.setPen(QPen(alpha(color, 0.22), 4.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(preview.halo, 8, 8);
  }
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  if (!preview.halo.isNull()) p.drawRoundedRect(preview.halo, 8, 8);
  p.drawPath(preview.connector);
  if (preview.dot) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(*preview.dot, 3, 3);
  }
  if (!preview.tail.isEmpty()) {
    p.setPen(QPen(alpha(color, 0.35), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(preview.tail);
  }
  const QRectF card = preview.ghost;
  p.setPen(Qt::NoPen);
  p.setBrush(alpha(color, 0.12));
  p.drawRoundedRect(card.adjusted(-3, -1, 3, 5), 13, 13);
  p.setBrush(alpha(color, 0.25));
  p.setPen(QPen(color, 2));
  p.drawRoundedRect(card, 12, 12);
  p.setFont(font);
  p.setPen(color);
  p.drawText(card, Qt::AlignCenter, ghost);
  (void)f;
}

}  // namespace hz::mindmap

/*
 * Draws the automation graph and turns mouse, wheel and trackpad input into view changes or
 * signals; it only reads the graph, so edits are left to whoever receives the signals. A change to
 * the view, the run state or the theme just asks for a repaint, and renderFrame then compares its
 * cached card sprites, link layer and dot curves with the graph's revision, the look counter, the
 * scale, the theme and the pixel ratio as each needs. While zooming_ is set, cards come from
 * sprites at a few fixed scales instead of exact ones. endGesture has to follow a zoom, or the
 * canvas stays on those scaled sprites.
 */
#include "automation/canvas/automation_canvas_view.h"

#include "automation/core/automation_graph.h"
#include "kit/ui/widget_style.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hz::automation::canvas {

AutomationCanvasView::AutomationCanvasView(AutomationGraph& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  // Qt no longer clears the background, so renderFrame must cover the whole widget; its first
  // fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(kAnimationMs);
  // Loops until setRun stops it.
  anim_->setLoopCount(-1);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPhase(v.toDouble()); });
  // Ctrl+wheel zooming has no end event. Each step restarts this timer, and 180 ms after the last
  // one the zoom counts as finished.
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(180);
  connect(settle_, &QTimer::timeout, this, &AutomationCanvasView::endGesture);
  // A repaint is enough: the caches remember which theme they were painted for and are rebuilt
  // when it differs.
  kit::onThemeChange(this, [this] { update(); });
}

// Clamps the scale but not the offset. zooming_ is not set here, so outside a running zoom the
// next frame paints the cards at exactly this scale.
void AutomationCanvasView::setView(double scale, QPointF offset) {
  view_ = scene::ViewTransform{std::clamp(scale, kMinScale, kMaxScale), offset.x(), offset.y()};
  update();
  Q_EMIT viewChanged();
}

// The step is added, not multiplied: 1.0 with a step of 0.15 gives 1.15. Rounding comes before the
// clamp, so the result cannot leave the permitted range.
void AutomationCanvasView::zoomBy(double step) {
  // Rounded so that repeated steps land on the decimal grid (1.15, 1.3 …).
  const double z = std::round((view_.s + step) * 1000.0) / 1000.0;
  // The anchor is the place where the view puts the canvas origin, not the pointer or the middle
  // of the widget.
  view_ = scene::viewport::zoomAbout(view_, std::clamp(z, kMinScale, kMaxScale), view_.map(QPointF()));
  update();
  Q_EMIT viewChanged();
}

// Keeps the starting view and focal point. updateGesture computes from these rather than from the
// previous frame, so rounding errors do not add up during a long pinch or pan.
void AutomationCanvasView::beginGesture(QPointF focal) {
  gestureStart_ = view_;
  gestureStartFocal_ = focal;
}

// The scale is the total since beginGesture, not the change since the last call. A total of 2 from
// scale 1.0 gives 2^0.7, about 1.62, if the limits allow it.
void AutomationCanvasView::updateGesture(double cumulativeScale, QPointF focal) {
  // Pinches are damped; a pure pan has factor 1.
  const double z = std::clamp(gestureStart_.s * std::pow(cumulativeScale, 0.7), kMinScale, kMaxScale);
  // A pan, or a pinch held at a limit, leaves the scale as it was and so keeps the sharp sprites
  // in use. Once set, the flag stays until endGesture.
  if (z != view_.s) zooming_ = true;
  view_ = scene::viewport::followGesture(gestureStart_, gestureStartFocal_, z, focal);
  update();
  Q_EMIT viewChanged();
}

void AutomationCanvasView::endGesture() {
  // A pinch may end while the timer from an earlier Ctrl+wheel step is still pending; stopping it
  // avoids a second, late call.
  settle_->stop();
  if (!zooming_) return;
  zooming_ = false;
  // The levels served this zoom only; the next frame paints the cards sharp.
  for (SpriteSet& level : levels_) level = SpriteSet();
  update();
}

// Takes widget coordinates. The part is written on a miss too, so callers may read it without
// checking the id.
std::optional<QString> AutomationCanvasView::nodeAt(QPointF screen, CardPart* part) const {
  const QPointF at = toCanvas(screen);
  const auto& nodes = graph_.nodes();
  // Runs backwards because later nodes are painted on top: where two cards overlap, the one the
  // user sees gets the hit.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const CardPart hit = cardPartAt(*it, at);
    if (hit != CardPart::none) {
      if (part) *part = hit;
      return it->id;
    }
  }
  if (part) *part = CardPart::none;
  return std::nullopt;
}

void AutomationCanvasView::setRun(bool running, std::optional<QString> runningNodeId, QSet<QString> completed) {
  // Raising look_ is what makes sprites and links stale after a run change. The comparison has to
  // come before the members are overwritten below.
  if (running != running_ || runningNodeId != runningNodeId_ || completed != completed_) ++look_;
  running_ = running;
  runningNodeId_ = std::move(runningNodeId);
  completed_ = std::move(completed);
  // The dots move only while a run is shown; an idle canvas draws no frames of its own.
  if (running_ && anim_->state() != QAbstractAnimation::Running) anim_->start();
  if (!running_ && anim_->state() == QAbstractAnimation::Running) {
    anim_->stop();
    phase_ = 0;
  }
  update();
}

bool AutomationCanvasView::isAnimating() const { return anim_->state() == QAbstractAnimation::Running; }

void AutomationCanvasView::setPhase(double phase) {
  phase_ = phase;
  update();
}

bool AutomationCanvasView::dark() const { return kit::styleFor(this).colors.dark; }

namespace {

constexpr double kSpriteMarginX = 10, kSpriteTop = 4, kSpriteBottom = 8;

// The area a sprite covers, in canvas units: a card of 200 by 100 gets 220 by 112. Whatever is
// painted beyond it is cut off. Painting, placing and visibility tests share this rectangle and
// must agree on it.
QRectF spriteRect(const WorkflowNode& n) {
  return cardRect(n).adjusted(-kSpriteMarginX, -kSpriteTop, kSpriteMarginX, kSpriteBottom);
}

// What a card shows, apart from where it stands.
QString spriteKey(const WorkflowNode& n, const CardLook& look) {
  // The separators keep neighbouring fields apart, so "ab" with "c" differs from "a" with "bc".
  // Theme, scale and pixel ratio are absent because fillSprites empties the whole set when one of
  // them changes. A new field that alters a card's appearance must be added here, or old sprites
  // will be reused.
  return n.type + QChar(1) + n.name + QChar(1) + n.description + QChar(1) + categoryName(n.category) + QChar(1) +
         base::toQt(n.params.dump()) + QChar(1) + QString::number(look.selected) + QString::number(look.running) +
         QString::number(look.completed);
}

// A logical point on the device pixel grid, so that sprites are copied without resampling.
QPointF snapped(QPointF p, qreal dpr) { return {std::round(p.x() * dpr) / dpr, std::round(p.y() * dpr) / dpr}; }

// The curve leaves the output to the right and enters the input from the left. Its handles are 45%
// of the horizontal distance but at least 60: a distance of 200 gives 90, while 100 gives 60
// instead of 45, so close cards still get a visible bend.
QPainterPath linkPath(const WorkflowNode& from, const WorkflowNode& to) {
  const QPointF s = outputPort(from), e = inputPort(to);
  const double d = std::max(std::abs(e.x() - s.x()) * 0.45, 60.0);
  QPainterPath path(s);
  path.cubicTo(s + QPointF(d, 0), e - QPointF(d, 0), e);
  return path;
}

}  // namespace

// Brings a sprite set up to date and tells whether it is complete: for the cards that meet the
// given area, or for all cards if that area is empty. A negative budget means no time limit. Cards
// not painted stay in set.missing for a later call.
bool AutomationCanvasView::fillSprites(SpriteSet& set, double scale, bool isDark, qreal dpr, double budgetMs,
                                       const QRectF& within) {
  const quint64 revision = graph_.revision();
  if (set.scale != scale || set.dark != isDark || set.dpr != dpr) {
    set.sprites.clear();
    set.scale = scale;
    // current() is not given the scale, so a change of scale alone would go unnoticed; this
    // extreme revision number forces the rebuild below.
    set.revision = ~quint64(0);
  }
  const auto& nodes = graph_.nodes();
  const auto& selected = graph_.selectedNodeId();
  auto lookOf = [&](const WorkflowNode& n) {
    CardLook look;
    look.selected = selected && *selected == n.id;
    look.running = runningNodeId_ && *runningNodeId_ == n.id;
    look.completed = completed_.contains(n.id);
    look.dark = isDark;
    return look;
  };
  if (!set.current(revision, look_, isDark, dpr)) {
    // Sprites of cards that look as before are kept; the others are painted anew.
    QHash<QString, CardSprite> kept;
    kept.reserve(static_cast<qsizetype>(nodes.size()));
    set.missing.clear();
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
      const WorkflowNode& n = nodes[static_cast<std::size_t>(i)];
      auto it = set.sprites.find(n.id);
      if (it != set.sprites.end() && it->key == spriteKey(n, lookOf(n))) {
        kept.insert(n.id, *it);
        continue;
      }
      // These are indexes into the node list, good only for this revision. A new revision rebuilds
      // the list before it is used again.
      set.missing.push_back(i);
    }
    // Only nodes still in the graph were carried over, so sprites of removed nodes go away here.
    set.sprites = std::move(kept);
    set.revision = revision;
    set.look = look_;
    set.dark = isDark;
    set.dpr = dpr;
  }
  QElapsedTimer clock;
  clock.start();
  bool painted = false;
  std::vector<int> left;
  for (const int i : set.missing) {
    const WorkflowNode& n = nodes[static_cast<std::size_t>(i)];
    const QRectF r = spriteRect(n);
    const bool out = !within.isEmpty() && !r.intersects(within);
    // The budget counts only once a card has been painted, so each call with a visible card
    // missing makes progress even if one card takes longer than the budget.
    if (out || (painted && budgetMs >= 0 && clock.nsecsElapsed() > budgetMs * 1e6)) {
      left.push_back(i);
      continue;
    }
    const CardLook look = lookOf(n);
    // Rounded up so that the edge is not cut, and at least 1 because a pixmap of size zero cannot
    // be painted on.
    const QSize px(std::max(1, int(std::ceil(r.width() * scale * dpr))), std::max(1, int(std::ceil(r.height() * scale * dpr))));
    QPixmap pix(px);
    pix.fill(Qt::transparent);
    {
      // The inner block ends this painter before the pixmap is changed and copied below.
      QPainter sp(&pix);
      sp.scale(scale * dpr, scale * dpr);
      sp.translate(-r.topLeft());
      paintCard(sp, n, look);
    }
    // Set only after painting: the painter above already scales by dpr, and setting it earlier
    // would apply the ratio twice.
    pix.setDevicePixelRatio(dpr);
    set.sprites.insert(n.id, CardSprite{spriteKey(n, look), pix});
    ++cardsRendered_;
    painted = true;
  }
  set.missing = std::move(left);
  if (within.isEmpty()) return set.missing.empty();
  for (const int i : set.missing)
    if (spriteRect(nodes[static_cast<std::size_t>(i)]).intersects(within)) return false;
  return true;
}

// Paints the cards during a zoom from sprites at fixed scales, so that a new scale in each frame
// does not mean painting each card again.
void AutomationCanvasView::paintZoomingCards(QPainter& p, const QRectF& visible, bool isDark, qreal dpr) {
  // Four levels per doubling, rounded up so that sprites are shrunk rather than enlarged. At scale
  // 1.3, 4 * log2 is about 1.51, giving level 2, or about 1.41 times. The tiny subtraction keeps a
  // scale that sits on a level from slipping to the next through rounding error.
  const int level = std::clamp(static_cast<int>(std::ceil(4.0 * std::log2(view_.s) - 1e-9)), kLowestLevel,
                               kLowestLevel + kLevels - 1);
  SpriteSet& wanted = levels_[static_cast<std::size_t>(level - kLowestLevel)];
  // A few milliseconds of painting per frame: the rest waits for the next one.
  if (!fillSprites(wanted, levelScale(level), isDark, dpr, 2.0, visible)) update();
  // Where the wanted level lacks a card, the sharp set or another level stands in, the nearest
  // in size first.
  std::vector<const SpriteSet*> sources{&wanted};
  if (exact_.current(graph_.revision(), look_, isDark, dpr)) sources.push_back(&exact_);
  for (const SpriteSet& other : levels_)
    if (&other != &wanted && other.current(graph_.revision(), look_, isDark, dpr)) sources.push_back(&other);
  std::stable_sort(sources.begin() + 1, sources.end(), [this](const SpriteSet* a, const SpriteSet* b) {
    return std::abs(std::log2(a->scale / view_.s)) < std::abs(std::log2(b->scale / view_.s));
  });
  // The plain filter: a smooth one costs about as much again as the whole frame, and a level is
  // at most 1.19 times the size drawn. The frame after the zoom is sharp.
  for (const WorkflowNode& n : graph_.nodes()) {
    const QRectF r = spriteRect(n);
    if (!r.intersects(visible)) continue;
    const QRectF target(toScreen(r.topLeft()), r.size() * view_.s);
    const CardSprite* sprite = nullptr;
    for (const SpriteSet* set : sources) {
      auto it = set->sprites.constFind(n.id);
      if (it != set->sprites.constEnd()) {
        sprite = &*it;
        break;
      }
    }
    if (sprite) {
      p.drawPixmap(target, sprite->pix, QRectF(sprite->pix.rect()));
    } else {
      // No set has this card yet, so it is painted directly for this frame. The view is combined
      // with the painter's transform rather than replacing it.
      p.save();
      p.setTransform(view_.toQTransform(), true);
      CardLook look;
      const auto& selected = graph_.selectedNodeId();
      look.selected = selected && *selected == n.id;
      look.running = runningNodeId_ && *runningNodeId_ == n.id;
      look.completed = completed_.contains(n.id);
      look.dark = isDark;
      paintCard(p, n, look);
      p.restore();
    }
  }
}

// Keeps the links as one pixmap, so that panning and moving dots do not draw the curves again.
void AutomationCanvasView::refreshLinkLayer(bool isDark, qreal dpr) {
  const quint64 revision = graph_.revision();
  // A zoom scales the layer it has; the links are drawn anew at the zoom it ends on.
  if (links_.revision == revision && links_.look == look_ && (links_.scale == view_.s || (zooming_ && links_.scale > 0)) &&
      links_.dark == isDark && links_.dpr == dpr)
    return;
  // The keys are stored before the early return below, so a graph without links, or with too large
  // a layer, is also remembered and not measured again each frame.
  links_.revision = revision;
  links_.look = look_;
  links_.scale = view_.s;
  links_.dark = isDark;
  links_.dpr = dpr;
  links_.pix = QPixmap();
  // The layer covers every curve with its control points and arrows.
  QHash<QString, const WorkflowNode*> byId;
  for (const WorkflowNode& n : graph_.nodes()) byId.insert(n.id, &n);
  QRectF box;
  bool any = false;
  for (const WorkflowConnection& c : graph_.connections()) {
    const WorkflowNode* from = byId.value(c.fromNodeId);
    const WorkflowNode* to = byId.value(c.toNodeId);
    // A connection whose node is not in the list is skipped.
    if (!from || !to) continue;
    // A link between cards at one height is a flat box: empty, yet it has to be drawn.
    const QRectF r = linkPath(*from, *to).controlPointRect();
    box = any ? box.united(r) : r;
    any = true;
  }
  links_.canvasRect = box.adjusted(-8, -8, 8, 8);
  // Counted in device pixels: 4000 by 3000 canvas units at scale 1 make 12 million, but 48 million
  // at a pixel ratio of 2. Above 24 million no pixmap is made and renderFrame draws the links
  // directly.
  const double pixels = links_.canvasRect.width() * links_.canvasRect.height() * view_.s * view_.s * dpr * dpr;
  links_.tooLarge = pixels > 24e6;
  if (!any || links_.tooLarge) return;
  QPixmap pix(QSize(int(std::ceil(links_.canvasRect.width() * view_.s * dpr)), int(std::ceil(links_.canvasRect.height() * view_.s * dpr))));
  pix.fill(Qt::transparent);
  {
    QPainter lp(&pix);
    lp.scale(view_.s * dpr, view_.s * dpr);
    lp.translate(-links_.canvasRect.topLeft());
    LinkLook look{runningNodeId_, 0, running_, isDark};
    // The dots move with each frame and would be frozen into the layer; paintDots adds them on
    // top.
    look.withDots = false;
    paintLinks(lp, graph_.nodes(), graph_.connections(), look);
  }
  pix.setDevicePixelRatio(dpr);
  links_.pix = pix;
}

// Turns each link into 33 points with the length travelled up to each. They are in canvas units,
// so panning and zooming do not outdate them; only a new graph revision does.
void AutomationCanvasView::refreshCurves() {
  if (curvesRevision_ == graph_.revision()) return;
  curvesRevision_ = graph_.revision();
  curves_.clear();
  QHash<QString, const WorkflowNode*> byId;
  for (const WorkflowNode& n : graph_.nodes()) byId.insert(n.id, &n);
  for (const WorkflowConnection& c : graph_.connections()) {
    const WorkflowNode* from = byId.value(c.fromNodeId);
    const WorkflowNode* to = byId.value(c.toNodeId);
    if (!from || !to) continue;
    const QPainterPath path = linkPath(*from, *to);
    Curve curve;
    constexpr int kSteps = 32;
    curve.points.reserve(kSteps + 1);
    curve.lengths.reserve(kSteps + 1);
    double total = 0;
    for (int i = 0; i <= kSteps; ++i) {
      // On a curve this percentage follows the Bezier parameter, not the distance, so the points
      // are unevenly spaced. The summed lengths let paintDots move at a steady speed regardless.
      const QPointF at = path.pointAtPercent(double(i) / kSteps);
      if (i > 0) total += std::hypot(at.x() - curve.points.back().x(), at.y() - curve.points.back().y());
      curve.points.push_back(at);
      curve.lengths.push_back(total);
    }
    curves_.push_back(std::move(curve));
  }
}

void AutomationCanvasView::paintDots(QPainter& p, bool isDark, qreal dpr) {
  (void)isDark;
  refreshCurves();
  if (dotSprite_.isNull() || dotScale_ != view_.s || dotDpr_ != dpr) {
    // The glow's radius in device pixels plus 2 to spare: at scale 1 and ratio 1 that is 8, for a
    // sprite of 16 by 16.
    const double r = 6.0 * view_.s * dpr + 2;
    const int size = std::max(2, int(std::ceil(r * 2)));
    QPixmap dot(size, size);
    dot.fill(Qt::transparent);
    {
      QPainter dp(&dot);
      dp.setRenderHint(QPainter::Antialiasing);
      dp.setPen(Qt::NoPen);
      const QPointF c(size / 2.0, size / 2.0);
      QRadialGradient glow(c, 6.0 * view_.s * dpr);
      glow.setColorAt(0, QColor(0x34, 0xD3, 0x99, 150));
      glow.setColorAt(1, QColor(0x34, 0xD3, 0x99, 0));
      dp.setBrush(glow);
      dp.drawEllipse(c, 6.0 * view_.s * dpr, 6.0 * view_.s * dpr);
      dp.setBrush(QColor(0x10, 0xB9, 0x81));
      dp.drawEllipse(c, 3.5 * view_.s * dpr, 3.5 * view_.s * dpr);
    }
    dot.setDevicePixelRatio(dpr);
    dotSprite_ = dot;
    dotScale_ = view_.s;
    dotDpr_ = dpr;
  }
  const QPointF half(dotSprite_.width() / dpr / 2.0, dotSprite_.height() / dpr / 2.0);
  // Widened so that a dot whose centre lies just outside the widget still shows its edge.
  const QRectF area = QRectF(rect()).adjusted(-20, -20, 20, 20);
  for (const Curve& c : curves_) {
    const double length = c.lengths.back();
    if (length <= 0) continue;
    for (int k = 0; k < 3; ++k) {
      // Three dots, each a third of the link apart, wrapping at the end: phase 0.8 puts them at
      // 0.8, 0.13 and 0.46 of the length. Each covers its whole link in one loop, so dots on long
      // links move faster.
      const double want = std::fmod(k * 0.33 + phase_, 1.0) * length;
      const auto it = std::lower_bound(c.lengths.begin(), c.lengths.end(), want);
      // Kept at 1 or more because the segment runs from i - 1 to i; a dot at the very start would
      // otherwise find index 0.
      const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - c.lengths.begin()), 1, c.points.size() - 1);
      const double span = c.lengths[i] - c.lengths[i - 1];
      const double t = span > 0 ? (want - c.lengths[i - 1]) / span : 0;
      const QPointF at = c.points[i - 1] + (c.points[i] - c.points[i - 1]) * t;
      const QPointF screen = toScreen(at);
      if (!area.contains(screen)) continue;
      p.drawPixmap(snapped(screen - half, dpr), dotSprite_);
    }
  }
}

// Draws from back to front: background, grid, links, dots, cards. The pixel ratio comes from the
// painter's device, so the sprites suit whatever is being painted on.
void AutomationCanvasView::renderFrame(QPainter& p) {
  const bool isDark = dark();
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
  const QRectF area = rect();
  p.fillRect(area, isDark ? QColor(0x0B, 0x12, 0x20) : QColor(0xF8, 0xFA, 0xFC));
  grid_.paint(p, area, offset(), view_.s, isDark, dpr);
  p.save();
  p.setClipRect(area);
  // Must run before links_ is read; it decides between the pixmap and direct drawing.
  refreshLinkLayer(isDark, dpr);
  if (links_.tooLarge) {
    p.save();
    p.setTransform(view_.toQTransform(), true);
    LinkLook look{runningNodeId_, 0, running_, isDark};
    look.withDots = false;
    paintLinks(p, graph_.nodes(), graph_.connections(), look);
    p.restore();
  } else if (!links_.pix.isNull() && links_.scale != view_.s) {
    // Scaled while a zoom runs, with the plain filter as the cards are; sharp once it ends.
    p.drawPixmap(QRectF(toScreen(links_.canvasRect.topLeft()), links_.canvasRect.size() * view_.s), links_.pix,
                 QRectF(links_.pix.rect()));
  } else if (!links_.pix.isNull()) {
    p.drawPixmap(snapped(toScreen(links_.canvasRect.topLeft()), dpr), links_.pix);
  }
  if (running_) paintDots(p, isDark, dpr);
  // Cards in list order, later ones on top; only those that meet the visible area.
  const QRectF visible = QRectF(toCanvas(area.topLeft()), toCanvas(area.bottomRight())).adjusted(-12, -12, 12, 12);
  if (zooming_) {
    paintZoomingCards(p, visible, isDark, dpr);
  } else {
    // No time limit and no area: cards out of sight are painted too, so a later pan finds its
    // sprites ready. With nothing changed, this paints no card.
    fillSprites(exact_, view_.s, isDark, dpr, -1, QRectF());
    for (const WorkflowNode& n : graph_.nodes()) {
      const QRectF r = spriteRect(n);
      if (!r.intersects(visible)) continue;
      auto it = exact_.sprites.constFind(n.id);
      if (it == exact_.sprites.constEnd()) continue;
      p.drawPixmap(snapped(toScreen(r.topLeft()), dpr), it->pix);
    }
  }
  p.restore();
}

void AutomationCanvasView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  renderFrame(p);
}

// Only records what was pressed; signals wait for a move or the release, when it is known whether
// this is a click or a drag. pressedId_ is empty on bare canvas.
void AutomationCanvasView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  pressAt_ = lastAt_ = e->position();
  dragging_ = false;
  CardPart part = CardPart::none;
  const auto id = nodeAt(e->position(), &part);
  pressedId_ = id.value_or(QString());
  switch (part) {
    case CardPart::outputPort: press_ = Press::port; break;
    case CardPart::close: press_ = Press::close; break;
    case CardPart::configure: press_ = Press::configure; break;
    case CardPart::body: press_ = Press::card; break;
    case CardPart::none:
      press_ = Press::canvas;
      beginGesture(e->position());
      break;
  }
}

void AutomationCanvasView::mouseMoveEvent(QMouseEvent* e) {
  if (press_ == Press::none) return;
  const QPointF at = e->position();
  // Moves below 4 in total still count as a click: 2 across and 1 down is 3, while 3 and 1 starts
  // a drag. After that the threshold no longer applies.
  if (!dragging_ && (at - pressAt_).manhattanLength() < 4) return;
  dragging_ = true;
  if (press_ == Press::canvas) {
    // Factor 1 makes this a pure pan, measured from the press point.
    updateGesture(1.0, at);
  } else if (press_ == Press::card || press_ == Press::configure) {
    // The step is in widget pixels, not divided by the scale. lastAt_ does not move below the
    // threshold, so the first signal includes the distance held back until then. Dragging from a
    // port or the close button sends nothing.
    Q_EMIT dragged(pressedId_, at - lastAt_);
  }
  lastAt_ = at;
}

void AutomationCanvasView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || press_ == Press::none) return;
  const Press press = press_;
  // Cleared before any signal goes out, so a receiver that leads to further mouse events finds no
  // press still active.
  press_ = Press::none;
  // A drag never ends as a click, even if the pointer returns to where it started.
  if (dragging_) {
    if (press == Press::card || press == Press::configure) Q_EMIT dragEnded();
    dragging_ = false;
    return;
  }
  switch (press) {
    case Press::port: Q_EMIT addNextRequested(pressedId_); break;
    case Press::close: Q_EMIT deleteRequested(pressedId_); break;
    case Press::configure: Q_EMIT configureRequested(pressedId_); break;
    case Press::card: Q_EMIT tapped(pressedId_); break;
    case Press::canvas: Q_EMIT emptyTapped(); break;
    case Press::none: break;
  }
}

void AutomationCanvasView::mouseDoubleClickEvent(QMouseEvent* e) {
  CardPart part = CardPart::none;
  const auto id = nodeAt(e->position(), &part);
  if (id && (part == CardPart::body || part == CardPart::configure)) {
    // Qt sends one more release after the double click; with no press recorded, it does not emit a
    // second action.
    press_ = Press::none;
    Q_EMIT configureRequested(*id);
    return;
  }
  // Qt delivers the second press of a fast pair only as a double click, so elsewhere it is treated
  // as an ordinary press, and quick clicks on a port both count.
  mousePressEvent(e);
}

void AutomationCanvasView::wheelEvent(QWheelEvent* e) {
  // A wheel with Ctrl (or a trackpad pinch reported as one) zooms about the pointer; else it pans.
  if (e->modifiers() & Qt::ControlModifier) {
    beginGesture(e->position());
    // Each wheel step is a small gesture of its own. A notch of 120 gives 1.0015^120, about 1.20,
    // which the damping reduces to about 1.13.
    updateGesture(std::pow(1.0015, e->angleDelta().y()), e->position());
    if (zooming_) settle_->start();
  } else {
    // Exact pixels are used where the device reports them; otherwise a notch of 120 pans by 60.
    const QPoint delta = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
    view_ = view_.translated(QPointF(delta));
    update();
    Q_EMIT viewChanged();
  }
  e->accept();
}

bool AutomationCanvasView::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::BeginNativeGesture) {
      beginGesture(g->position());
      pinch_ = 1.0;
    } else if (g->gestureType() == Qt::ZoomNativeGesture) {
      // Qt reports each pinch step as a change, while updateGesture wants the total, so steps are
      // multiplied: two of 0.1 give 1.21.
      pinch_ *= 1.0 + g->value();
      updateGesture(pinch_, g->position());
    } else if (g->gestureType() == Qt::EndNativeGesture) {
      // A pinch has a real end event, so the sharp frame follows at once without the settle timer.
      endGesture();
    }
    return true;
  }
  return QWidget::event(e);
}

}  // namespace hz::automation::canvas

/*
 * Runs a modal overlay on a window from entrance to answer. open() captures the window and then
 * the content, and an animation moves t_ from 0 to 1 while only the content's snapshot is painted;
 * at its end the live layer takes over. close() goes back to a snapshot, runs t_ down to 0 and
 * settles the shared RouteResult, which a waiter may hold longer than the widget lives.
 */
#include "kit/ui/glass_route.h"

#include "base/await.h"
#include "kit/ui/widget_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace hz::kit {

// Only the first call counts, so the route's destructor can call this after a normal close without
// replacing the answer.
void RouteResult::finish(std::optional<QVariant> v) {
  if (done) return;
  done = true;
  value = std::move(v);
  // Waiters resume from the event loop, never inside a widget's teardown.
  QMetaObject::invokeMethod(this, [this] { Q_EMIT settled(); }, Qt::QueuedConnection);
}

// The shared pointer is taken by value: it lives in the coroutine's frame and keeps the result
// alive after the route is deleted. A result already done returns at once, as its signal may have
// passed.
base::Task<std::optional<QVariant>> RouteResult::wait(std::shared_ptr<RouteResult> result) {
  if (!result->done) co_await base::nextSignal(result.get(), &RouteResult::settled);
  co_return result->value;
}

namespace {
constexpr const char* kRouteMarker = "hzGlassRoute";
// Only blurs of the backdrop are painted, and no blur is finer than this: the route keeps the
// window's pixels at this fraction of each side (a window's worth of them is megabytes).
constexpr int kBackdropShrink = 4;
}

GlassRoute::GlassRoute(QWidget* anyWidgetOfWindow, Options options)
    : QWidget(overlayHost(anyWidgetOfWindow)), options_(std::move(options)), result_(std::make_shared<RouteResult>()) {
  setProperty(kRouteMarker, true);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  if (!options_.barrierLabel.isEmpty()) setAccessibleName(options_.barrierLabel);
  parentWidget()->installEventFilter(this);
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(options_.durationMs);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toDouble();
    update();
  });
  connect(anim_, &QVariantAnimation::finished, this, [this] {
    animating_ = false;
    if (closing_) {
      finishClose();
      return;
    }
    t_ = 1.0;
    if (layer_) layer_->show();
    snapshot_ = QPixmap();
    update();
  });
  hide();
}

GlassRoute::~GlassRoute() { result_->finish(std::nullopt); }

void GlassRoute::open() {
  QWidget* window = parentWidget();
  setGeometry(window->rect());
  // The backdrop is what the window shows before the route covers it.
  const QPixmap grabbed = window->grab();
  backdropSize_ = grabbed.size();
  backdrop_ = grabbed.isNull() ? QPixmap()
                               : QPixmap::fromImage(grabbed.toImage().scaled(
                                     (backdropSize_ / kBackdropShrink).expandedTo(QSize(1, 1)),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  // Called directly because a hidden widget gets its resize event only when shown, and the
  // snapshot below needs the final layout.
  layoutContent();
  if (layer_) {
    layer_->ensurePolished();
    snapshot_ = layer_->grab();
    // An explicit hide() survives the show() of the route, so the live layer stays out of sight
    // until the entrance ends.
    layer_->hide();
  }
  show();
  raise();
  setFocus();
  startAnimation(true);
}

void GlassRoute::close(std::optional<QVariant> value) {
  if (closing_) return;
  closing_ = true;
  pendingValue_ = std::move(value);
  if (layer_) {
    snapshot_ = layer_->grab();
    layer_->hide();
  }
  startAnimation(false);
}

void GlassRoute::barrierTapped() {
  if (options_.barrierDismissible) close(std::nullopt);
}

void GlassRoute::startAnimation(bool forward) {
  animating_ = true;
  // Stopping early doesn't emit finished(), so an entrance cut short by close() never reaches the
  // end handler.
  anim_->stop();
  if (forward) {
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(options_.durationMs);
  } else {
    // The exit starts where the entrance got to and takes the same share of the time: closed at t_
    // 0.5 with 300 ms, it lasts 150 ms.
    anim_->setStartValue(t_);
    anim_->setEndValue(0.0);
    anim_->setDuration(std::max(1, static_cast<int>(std::lround(options_.durationMs * t_))));
  }
  anim_->start();
}

void GlassRoute::finishClose() {
  hide();
  result_->finish(pendingValue_);
  Q_EMIT finished();
  // Deferred because this runs inside a signal of anim_, which is a child of the route.
  deleteLater();
}

// Returns a small pixmap for the caller to stretch, and caches only the last sigma. For a window
// of 800x600 device pixels and sigma 20 the sizes go 40x30, 21x16, 40x30. A sigma below 2 counts
// as 2.
const QPixmap& GlassRoute::blurredBackdrop(double sigma) const {
  if (backdrop_.isNull()) return backdrop_;
  if (blurredSigma_ != sigma || blurred_.isNull()) {
    // Scaling down and up again smooths like a blur of about the same radius.
    const double factor = std::max(2.0, sigma);
    const QSize small((backdropSize_ / factor).expandedTo(QSize(1, 1)));
    QImage img = backdrop_.toImage().scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    img = img.scaled(small / 2 + QSize(1, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred_ = QPixmap::fromImage(img);
    blurredSigma_ = sigma;
  }
  return blurred_;
}

void GlassRoute::setOpenedAt(const CallSite& where) {
  QString file = QString::fromUtf8(where.file);
  // The path from the sources' root: the last "src/" folder of the path.
  const qsizetype at = file.lastIndexOf(QStringLiteral("/src/"));
  if (at >= 0) file = file.mid(at + 1);
  openedAt_ = file + QLatin1Char(':') + QString::number(where.line);
}

qint64 GlassRoute::heldBackdropBytes() const {
  const auto bytes = [](const QPixmap& p) { return qint64(p.width()) * p.height() * p.depth() / 8; };
  return bytes(backdrop_) + bytes(blurred_);
}

QList<GlassRoute*> GlassRoute::routesOf(QWidget* anyWidgetOfWindow) {
  QList<GlassRoute*> out;
  if (!anyWidgetOfWindow) return out;
  // Qt keeps child widgets in stacking order and raise() moves one to the end, so the last route
  // found is the topmost.
  for (QObject* child : overlayHost(anyWidgetOfWindow)->children()) {
    if (auto* r = qobject_cast<GlassRoute*>(child); r && !r->isClosing()) out << r;
  }
  return out;
}

GlassRoute* GlassRoute::topRoute(QWidget* anyWidgetOfWindow) {
  const auto routes = routesOf(anyWidgetOfWindow);
  return routes.isEmpty() ? nullptr : routes.last();
}

void GlassRoute::layoutContent() {
  if (layer_) layer_->setGeometry(rect());
}

QRect GlassRoute::contentRect() const { return layer_ ? layer_->geometry() : QRect(); }

void GlassRoute::paintBarrier(QPainter& p, double t) {
  QColor c = options_.barrierColor;
  c.setAlphaF(c.alphaF() * static_cast<float>(t));
  p.fillRect(rect(), c);
}

void GlassRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool) {
  p.setOpacity(t);
  p.drawPixmap(contentRect().topLeft(), snapshot);
}

void GlassRoute::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintBarrier(p, t_);
  if (!animating_ && !closing_) paintContentShadow(p, t_);
  if (!snapshot_.isNull() && (animating_ || closing_)) {
    p.save();
    paintTransition(p, snapshot_, t_, closing_);
    p.restore();
  }
}

void GlassRoute::mousePressEvent(QMouseEvent* e) {
  // A tap counts only when press and release are both outside the content, so a drag that starts
  // in the content and ends on the barrier doesn't close the route.
  pressedOnBarrier_ = !contentRect().contains(e->position().toPoint());
  e->accept();
}

void GlassRoute::mouseReleaseEvent(QMouseEvent* e) {
  const bool outside = !contentRect().contains(e->position().toPoint());
  if (pressedOnBarrier_ && outside) barrierTapped();
  pressedOnBarrier_ = false;
  e->accept();
}

void GlassRoute::keyPressEvent(QKeyEvent* e) {
  // Escape obeys barrierDismissible too; a route that isn't dismissible swallows the key.
  if (e->key() == Qt::Key_Escape) {
    barrierTapped();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void GlassRoute::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutContent();
}

bool GlassRoute::eventFilter(QObject* watched, QEvent* e) {
  // The new geometry leads to resizeEvent(), which lays the content out again.
  if (watched == parentWidget() && e->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace hz::kit

#include "moc_glass_route.cpp"

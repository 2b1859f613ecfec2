/*
 * Runs a guided tour over a window: each step points a card, an arrow and a pulsing ring at one
 * widget. The entry coroutine checks whether the tour is due, waits until the screen is ready,
 * opens a route and suspends until that route has a result. Inside the route a full-size overlay
 * owns the current step and the card, and measures the target again on each animation tick, so
 * ring and card follow it when it moves. Buttons and taps outside the card end in nextStep or
 * skipAll, which close the route with true or false, and that value travels back to the caller. A
 * manager per window remembers the running tour, so that a new one can replace it.
 */
#include "kit/ui/onboarding_coach.h"

#include "base/await.h"
#include "kit/ui/fit_text.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace hz::kit {

namespace {

const char* kManagerName = "hzOnboardingManager";

// Starts with the widget itself, so a route passed in is its own answer; null gives null.
GlassRoute* enclosingRoute(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* r = qobject_cast<GlassRoute*>(p)) return r;
  return nullptr;
}

// Text that wraps with a line height of 1.4.
class SpacedText : public QWidget {
 public:
  // The line height is a multiple of the font's pixel size, not of its natural height: 13 pixels
  // at 1.4 make 18.2 per line.
  SpacedText(const FontSpec& spec, double lineHeight, QWidget* parent)
      : QWidget(parent), lineHeight_(spec.pixelSize * lineHeight) {
    setFont(kitFont(spec));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  void setText(const QString& t) {
    text_ = t;
    // A new text may wrap to another number of lines, so the parent layout has to ask for the
    // height again.
    updateGeometry();
    update();
  }
  void setColour(const QColor& c) {
    colour_ = c;
    update();
  }
  const QString& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  // Rounded up so that the last line fits: three lines of 18.2 need 54.6, reported as 55.
  int heightForWidth(int w) const override { return static_cast<int>(std::ceil(lines(w).size() * lineHeight())); }
  QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(colour_);
    p.setFont(font());
    double y = 0;
    const QFontMetricsF fm(font());
    for (const QString& line : lines(width())) {
      // drawText wants the baseline: half of the spare line height, then the ascent.
      p.drawText(QPointF(0, y + (lineHeight() - fm.height()) / 2 + fm.ascent()), line);
      y += lineHeight();
    }
  }

 private:
  double lineHeight() const { return lineHeight_; }
  // Both the height and the painting come from this one wrap, so they agree as long as the widget
  // has the width it was measured for. Trimming drops the space left at a wrap.
  QStringList lines(int width) const {
    QStringList out;
    QTextLayout layout(text_, font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max(1, width));
      out << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
  }
  QString text_;
  QColor colour_ = Qt::black;
  double lineHeight_;  // in logical pixels
};

// The step chip: "💡 提示 n/m" in the theme colour on a tint of it.
class StepChip : public QWidget {
 public:
  explicit StepChip(QWidget* parent) : QWidget(parent) {
    setFont(kitFont(styleFor(this).fonts.coach.chip));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void setText(const QString& t) {
    text_ = t;
    updateGeometry();
    update();
  }
  // Leaves 5 pixels beside the text on each side and 2 above and below; with the fixed policy this
  // is the chip's size in a layout.
  QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text_) + 10, fontMetrics().height() + 4); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitStyle s = styleFor(this);
    p.setPen(Qt::NoPen);
    p.setBrush(s.colors.coach.chipFill);
    p.drawRoundedRect(QRectF(rect()), s.metrics.coach.chipRadius, s.metrics.coach.chipRadius);
    p.setPen(s.colors.primary);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// The step's symbol on a disc of the theme colour at 0.12.
class IconDisc : public QWidget {
 public:
  explicit IconDisc(QWidget* parent) : QWidget(parent) {
    const int d = styleFor(this).metrics.coach.disc;
    setFixedSize(d, d);
  }
  // A plain field: setting it does not repaint the disc, so whoever changes it must see to that.
  KitIcon icon = KitIcon::Info;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitStyle s = styleFor(this);
    p.setPen(Qt::NoPen);
    p.setBrush(s.colors.coach.iconDisc);
    p.drawEllipse(QRectF(rect()));
    const double size = s.metrics.coach.icon;
    paintKitIcon(p, icon, QRectF((width() - size) / 2, (height() - size) / 2, size, size), s.colors.primary);
  }
};

// A small close icon.
class CloseIcon : public QAbstractButton {
 public:
  explicit CloseIcon(QWidget* parent) : QAbstractButton(parent) {
    // The button is 4 larger than the icon, so clicks land up to 2 pixels around it as well.
    const int size = styleFor(this).metrics.coach.close + 4;
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitStyle s = styleFor(this);
    const double size = s.metrics.coach.close;
    paintKitIcon(p, KitIcon::Close, QRectF((width() - size) / 2, (height() - size) / 2, size, size), s.colors.coach.close);
  }
};

// "跳过指引": plain small text.
class TextLink : public QAbstractButton {
 public:
  TextLink(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFont(kitFont(styleFor(this).fonts.coach.skip));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    // As tall as the theme's minimum button height, so the clickable area is more than the small
    // text itself.
    return QSize(fontMetrics().horizontalAdvance(text()) + 4, styleFor(this).metrics.coach.buttonMinHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(styleFor(this).colors.coach.skip);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
};

// The filled next button: white text on the theme colour, radius 6, at least 28 high.
class NextButton : public QAbstractButton {
 public:
  explicit NextButton(QWidget* parent) : QAbstractButton(parent) {
    setFont(kitFont(styleFor(this).fonts.coach.button));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    const KitMetrics::Coach m = styleFor(this).metrics.coach;
    // The text plus its padding sets the height once it exceeds the minimum, so a larger font is
    // not clipped.
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * m.buttonPaddingH,
                 std::max(m.buttonMinHeight, fontMetrics().height() + 2 * m.buttonPaddingV));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitStyle s = styleFor(this);
    QColor fill = s.colors.primary;
    if (isDown()) fill = fill.darker(s.metrics.dialog.pressedDarkness);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), s.metrics.coach.buttonRadius, s.metrics.coach.buttonRadius);
    p.setPen(s.colors.onPrimary);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

// --- Manager ----------------------------------------------------------------------------

AppOnboardingManager& AppOnboardingManager::of(QWidget* anyWidgetOfWindow) {
  // The manager is a named direct child of the window's overlay host: it is created on first use,
  // found again by any widget of the same window, and destroyed with the host. Looking at direct
  // children alone keeps a manager deeper in the tree from being picked up.
  QWidget* host = overlayHost(anyWidgetOfWindow);
  if (auto* m = host->findChild<AppOnboardingManager*>(QString::fromLatin1(kManagerName), Qt::FindDirectChildrenOnly)) return *m;
  auto* m = new AppOnboardingManager(host);
  m->setObjectName(QString::fromLatin1(kManagerName));
  return *m;
}

// A route that is already closing counts as gone, so a new tour need not wait for its fade.
bool AppOnboardingManager::hasActiveOnboarding() const { return route_ && !route_->isClosing(); }

void AppOnboardingManager::dismissCurrentOnboarding() {
  // Closing with false gives the replaced tour the same result as skipping it. The record is
  // cleared at once, without waiting for the route to finish.
  if (route_ && !route_->isClosing()) route_->close(QVariant(false));
  route_ = nullptr;
  feature_.clear();
}

void AppOnboardingManager::record(CoachRoute* route, const QString& feature) {
  route_ = route;
  feature_ = feature;
}

void AppOnboardingManager::forget(CoachRoute* route) {
  // A replaced tour may report its end after the new one was recorded; the comparison then fails
  // and the new record survives. The pointer is compared and not followed, so the route may
  // already be deleted.
  if (route_ == route || !route_) {
    route_ = nullptr;
    feature_.clear();
  }
}

// --- Entry ------------------------------------------------------------------------------

base::Task<bool> showFeatureOnboardingIfNeeded(QWidget* context, platform::PreferenceStore* prefs, QString featureKey,
                                               bool force, QList<OnboardingStep> steps) {
  // Every early return gives false without marking the feature as shown, so the tour can come up
  // another time. With force set the stored mark is ignored. The preference store is used again
  // after the waits and must outlive the task.
  if (steps.isEmpty()) co_return false;
  if (!force && onboardingShown(prefs, featureKey)) co_return false;
  // Widgets can be destroyed during each co_await below, so context and manager are held weakly
  // and tested again after the waits.
  QPointer<QWidget> ctx(context);
  if (!ctx) co_return false;
  QPointer<AppOnboardingManager> manager(&AppOnboardingManager::of(ctx));
  // Asking again for the tour that is already running leaves it alone; a tour for another feature
  // is closed and replaced.
  if (manager->hasActiveOnboarding() && manager->activeFeature() == featureKey) co_return false;
  manager->dismissCurrentOnboarding();

  // A screen still sliding in is waited for, at most 600 ms; then 260 ms more.
  const KitMetrics::Coach timing = styleFor(ctx).metrics.coach;
  if (GlassRoute* entering = enclosingRoute(ctx); entering && !entering->isOpenFinished()) {
    // The wait checks every 20 ms and also ends if the screen is destroyed meanwhile.
    QPointer<GlassRoute> route(entering);
    QElapsedTimer waited;
    waited.start();
    while (route && !route->isOpenFinished() && waited.elapsed() < timing.waitForScreenMs)
      co_await base::sleepFor(std::chrono::milliseconds(20));
  }
  co_await base::sleepFor(std::chrono::milliseconds(timing.settleMs));
  if (!ctx || !manager) co_return false;
  // One overlay at a time: another one open over the window (a celebration, a dialog) is
  // closed first; the screen the tour belongs to does not count.
  auto otherOverlay = [&ctx] {
    // The route around the context is the tour's own screen and must be left out; otherwise a tour
    // started on an overlay would wait for that overlay itself.
    GlassRoute* top = GlassRoute::topRoute(ctx);
    return top && top != enclosingRoute(ctx);
  };
  if (otherOverlay()) {
    // The flag is up exactly while the loop below waits. That loop has no time limit: it looks
    // again after each settle time until nothing else is on top or the context or manager is gone.
    manager->setWaiting(true);
    while (ctx && manager && otherOverlay()) co_await base::sleepFor(std::chrono::milliseconds(timing.settleMs));
    if (manager) manager->setWaiting(false);
    if (!ctx || !manager) co_return false;
  }

  // The first target, when it exists, must be laid out with a size and reach into the window.
  if (QWidget* first = steps.first().target) {
    QWidget* host = overlayHost(ctx);
    // Mapped through global coordinates because the target need not be a child of the overlay
    // host.
    const QRectF r(QPointF(host->mapFromGlobal(first->mapToGlobal(QPoint(0, 0)))), QSizeF(first->size()));
    // A step without a target skips this test, and its card is shown without ring and arrow. A
    // target that exists but is hidden, in another window or out of reach cancels the tour.
    if (!first->isVisible() || first->window() != host->window() || !targetReachesWindow(r, QSizeF(host->size()), true))
      co_return false;
  }

  // The steps are moved away here, so nothing below may read them.
  auto* route = new CoachRoute(ctx, std::move(steps));
  manager->record(route, featureKey);
  // Shared by the coroutine and the signal handler, so it stays valid whichever of them goes
  // first. The handler is connected before open() so that no finish is missed.
  auto closedNormally = std::make_shared<bool>(false);
  QObject::connect(route, &GlassRoute::finished, route, [closedNormally]() { *closedNormally = true; });
  route->open();
  const std::optional<QVariant> result = co_await route->result();
  // The window may have gone while the tour was open, and the manager with it.
  if (manager) manager->forget(route);
  // A tour ended by the window going (the application quitting) is not marked.
  if (*closedNormally) markOnboardingShown(prefs, featureKey);
  // True only if the user went through to the last step. A skipped tour returns false, yet the
  // mark above depends on the finished signal and not on this value.
  co_return result && result->toBool();
}

// --- Route ------------------------------------------------------------------------------

CoachRoute::CoachRoute(QWidget* context, QList<OnboardingStep> steps)
    : GlassRoute(context, Options{styleFor(context).colors.coach.barrier, true, styleFor(context).metrics.coach.fadeMs,
                                  QStringLiteral("TargetedOnboarding")}) {
  // The overlay is a child of the route and relies on that: it closes the tour through its parent
  // widget.
  overlay_ = new CoachOverlay(std::move(steps), this);
  setContentLayer(overlay_);
}

void CoachRoute::layoutContent() {
  // The overlay covers the whole route, so it receives taps anywhere around the card.
  if (overlay_) overlay_->setGeometry(rect());
}

// --- Overlay ----------------------------------------------------------------------------

CoachOverlay::CoachOverlay(QList<OnboardingStep> steps, QWidget* parent) : QWidget(parent), steps_(std::move(steps)) {
  setObjectName(QStringLiteral("TargetedCoachOverlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  card_ = new CoachCard(this);
  connect(card_, &CoachCard::nextPressed, this, &CoachOverlay::nextStep);
  connect(card_, &CoachCard::skipPressed, this, &CoachOverlay::skipAll);
  if (!steps_.isEmpty()) card_->showStep(steps_.first(), 0, stepCount());
  // Out and back, forever.
  pulse_.setStartValue(0.0);
  pulse_.setKeyValueAt(0.5, 1.0);
  pulse_.setEndValue(0.0);
  // One loop holds both halves, so each direction lasts pulseMs.
  pulse_.setDuration(2 * styleFor(this).metrics.coach.pulseMs);
  pulse_.setLoopCount(-1);
  // Each tick lays out again, not just repaints: this is what keeps ring and card on a target that
  // scrolls or changes size.
  connect(&pulse_, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
  pulse_.start();
  // Put off to the event loop because the overlay does not have its final size inside the
  // constructor. The first target jumps into view without animation; with this as context the call
  // is dropped if the overlay is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (!steps_.isEmpty() && steps_.first().target) scrollIntoView(steps_.first().target, false);
    relayout();
  });
}

double CoachOverlay::pulse() const {
  const KitMetrics::Coach m = styleFor(this).metrics.coach;
  const double v = pulse_.currentValue().toDouble();
  // The easing is applied here and not on the animation, where it would span the whole
  // out-and-back loop instead of each half. At v = 0.25 the curve gives 0.125, so the ring is an
  // eighth of the way from pulseMin to pulseMax.
  return m.pulseMin + (m.pulseMax - m.pulseMin) * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(std::clamp(v, 0.0, 1.0));
}

// Gives the target's current rectangle in overlay coordinates. No value means that the step has no
// usable target right now; the card is then placed without ring and arrow, and the tour goes on.
std::optional<QRectF> CoachOverlay::measureTarget() const {
  if (index_ >= stepCount()) return std::nullopt;
  QWidget* t = steps_[index_].target;
  if (!t || !t->isVisible() || t->window() != window()) return std::nullopt;
  const QRectF r(QPointF(mapFromGlobal(t->mapToGlobal(QPoint(0, 0)))), QSizeF(t->size()));
  if (!targetReachesWindow(r, QSizeF(size()), false)) return std::nullopt;
  return r;
}

// Both relayout and paintEvent use this, so the card, ring and arrow follow the same rules. The
// card's height depends on its width, so the width is settled first.
CoachPlacement CoachOverlay::placement() const {
  const KitMetrics::Coach m = styleFor(this).metrics.coach;
  const double w = coachCardWidth(width(), m);
  return placeCoachCard(QSizeF(size()), measureTarget(), card_->heightForWidth(static_cast<int>(w)), m);
}

void CoachOverlay::relayout() {
  const CoachPlacement pl = placement();
  const QRect r = pl.card.toAlignedRect();
  // The geometry is set only when it differs, since this runs on each animation tick. The update
  // after it is unconditional because the ring's scale changes even when the card stays put.
  if (card_->geometry() != r) card_->setGeometry(r);
  update();
}

void CoachOverlay::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  relayout();
}

void CoachOverlay::scrollIntoView(QWidget* target, bool animated) {
  for (QWidget* p = target ? target->parentWidget() : nullptr; p; p = p->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(p);
    // Goes on upwards until an area with content is found. Just that nearest area is scrolled, and
    // only vertically; outer ones are left alone.
    if (!area || !area->widget()) continue;
    // Centred in its scroll area.
    QScrollBar* bar = area->verticalScrollBar();
    // Measured in the content widget, so the value does not depend on how far the area is
    // scrolled.
    const int y = target->mapTo(area->widget(), QPoint(0, 0)).y();
    // A target at 900 with height 40 in a viewport of 600 wants 620; if the bar ends at 500, it
    // gets 500 and sits below the middle.
    const int wanted = std::clamp(y + target->height() / 2 - area->viewport()->height() / 2, bar->minimum(), bar->maximum());
    if (!animated) {
      bar->setValue(wanted);
      return;
    }
    // Owned by the overlay, so it goes with the tour if that closes mid-scroll; otherwise it
    // deletes itself when it stops.
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setEndValue(wanted);
    anim->setDuration(styleFor(this).metrics.coach.scrollMs);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return;
  }
}

void CoachOverlay::nextStep() {
  // On the last of three steps the index is 2, so 2 + 1 reaches the count and the tour is
  // completed with true.
  if (index_ + 1 >= stepCount()) {
    finish(true);
    return;
  }
  ++index_;
  if (steps_[index_].target) scrollIntoView(steps_[index_].target, true);
  // The card gets its new text before relayout, because its height, and with it the placement,
  // depends on that text.
  card_->showStep(steps_[index_], index_, stepCount());
  relayout();
  // Placed again once the scrolling has settled.
  QTimer::singleShot(styleFor(this).metrics.coach.rescrollMs, this, [this] { relayout(); });
}

void CoachOverlay::skipAll() { finish(false); }

void CoachOverlay::finish(bool value) {
  if (auto* route = qobject_cast<GlassRoute*>(parentWidget())) route->close(QVariant(value));
}

void CoachOverlay::mousePressEvent(QMouseEvent* e) {
  // Remembered until the release: both must be outside the card, so a drag that starts or ends on
  // the card does not advance the tour.
  pressedOutside_ = !card_->geometry().contains(e->position().toPoint());
  e->accept();
}

void CoachOverlay::mouseReleaseEvent(QMouseEvent* e) {
  // A tap anywhere outside the card acts as the next button.
  if (pressedOutside_ && !card_->geometry().contains(e->position().toPoint())) nextStep();
  pressedOutside_ = false;
  e->accept();
}

void CoachOverlay::paintEvent(QPaintEvent*) {
  // A parent paints before its children, so the shadow, ring and arrow drawn here lie beneath the
  // card widget.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const CoachPlacement pl = placement();
  const KitStyle s = styleFor(this);
  const KitColors::Coach& c = s.colors.coach;
  const KitMetrics::Coach& m = s.metrics.coach;
  if (pl.hasTarget) {
    // The pulsing ring: glow, then border, scaled about its centre.
    p.save();
    const QPointF centre = pl.ring.center();
    p.translate(centre);
    // The scale is put on the painter and not into the rectangle. The shadow mask is looked up by
    // the unscaled size, so the pulse does not blur a new mask for each frame.
    p.scale(pulse(), pulse());
    p.translate(-centre);
    // The radius grows by the same spread as the rectangle, which keeps the glow's corners
    // concentric with the ring's.
    paintBoxShadow(p, pl.ring.adjusted(-m.glowSpread, -m.glowSpread, m.glowSpread, m.glowSpread), m.ringRadius + m.glowSpread,
                   c.glow, QPointF(0, 0), m.glowBlur);
    p.setPen(QPen(c.ring.color, c.ring.width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(pl.ring, m.ringRadius, m.ringRadius);
    p.restore();
  }
  // The card's real geometry, rounded to whole pixels, so shadow and arrow meet its edge.
  const QRectF card(card_->geometry());
  paintBoxShadow(p, card, m.radius, c.shadow, m.shadowOffset, m.shadowBlur);
  if (!pl.hasTarget) return;
  // The arrow, its tip on the target's side: filled like the card, then outlined.
  const double left = card.left() + pl.arrowX - m.arrowWidth / 2;
  QPainterPath arrow;
  if (pl.below) {
    // The base reaches half a pixel into the card, so no gap shows between the two.
    arrow.moveTo(left, card.top() + 0.5);
    arrow.lineTo(left + m.arrowWidth / 2, card.top() - m.arrowHeight);
    arrow.lineTo(left + m.arrowWidth, card.top() + 0.5);
  } else {
    arrow.moveTo(left, card.bottom() - 0.5);
    arrow.lineTo(left + m.arrowWidth / 2, card.bottom() + m.arrowHeight);
    arrow.lineTo(left + m.arrowWidth, card.bottom() - 0.5);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(c.fill);
  p.drawPath(arrow);
  // The path is left open, so the outline follows the two slanted sides and leaves the base
  // without a line; the fill closes it by itself.
  p.setPen(QPen(c.arrowBorder.color, c.arrowBorder.width));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arrow);
}

// --- Card -------------------------------------------------------------------------------

CoachCard::CoachCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CoachCard"));
  const KitStyle s = styleFor(this);
  const KitMetrics::Coach& m = s.metrics.coach;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(m.padding);
  col->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  auto* chip = new StepChip(this);
  // The parts are kept under general widget types and cast back in showStep without a check.
  // Changing a class here means changing its cast there as well.
  chipRow_ = chip;
  title_ = new AdaptiveTitleText(QString(), s.fonts.coach.title.pixelSize, s.fonts.coach.title.weight, 1, 0.8, this);
  close_ = new CloseIcon(this);
  // The close icon and the skip link send the same signal, so both end the tour with false.
  connect(close_, &QAbstractButton::clicked, this, &CoachCard::skipPressed);
  header->addWidget(chip, 0, Qt::AlignVCenter);
  header->addWidget(title_, 1, Qt::AlignVCenter);
  header->addWidget(close_, 0, Qt::AlignVCenter);
  col->addLayout(header);
  col->addSpacing(m.headerGap);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  iconDisc_ = new IconDisc(this);
  auto* label = new QLabel(this);
  // Markup in a step's label is shown as typed instead of being interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setFont(kitFont(s.fonts.coach.label));
  label->setWordWrap(true);
  label_ = label;
  heading->addWidget(iconDisc_, 0, Qt::AlignVCenter);
  heading->addWidget(label, 1, Qt::AlignVCenter);
  col->addLayout(heading);
  col->addSpacing(m.labelGap);

  description_ = new SpacedText(s.fonts.coach.description, s.fonts.coach.descriptionLineHeight, this);
  description_->setObjectName(QStringLiteral("coachDescription"));
  col->addWidget(description_);
  col->addSpacing(m.actionsGap);

  auto* buttons = new QHBoxLayout;
  skip_ = new TextLink(QStringLiteral("跳过指引"), this);
  connect(skip_, &QAbstractButton::clicked, this, &CoachCard::skipPressed);
  next_ = new NextButton(this);
  connect(next_, &QAbstractButton::clicked, this, &CoachCard::nextPressed);
  buttons->addWidget(skip_);
  buttons->addStretch(1);
  buttons->addWidget(next_);
  col->addLayout(buttons);
  applyColours();
}

void CoachCard::showStep(const OnboardingStep& step, int index, int count) {
  // Steps count from 0 inside and from 1 on the chip: index 0 of 3 reads 1/3. The last index also
  // changes the button text below.
  chip_ = QStringLiteral("💡 提示 %1/%2").arg(index + 1).arg(count);
  static_cast<StepChip*>(chipRow_)->setText(chip_);
  static_cast<AdaptiveTitleText*>(title_)->setText(step.title);
  static_cast<IconDisc*>(iconDisc_)->icon = step.icon;
  static_cast<QLabel*>(label_)->setText(step.label);
  static_cast<SpacedText*>(description_)->setText(step.description);
  next_->setText(index + 1 >= count ? QStringLiteral("知道了") : QStringLiteral("下一个 ▶"));
  applyColours();
  updateGeometry();
  update();
}

// The overlay asks for this when it places the card, since no layout manages the card itself. The
// answer includes paddings and gaps.
int CoachCard::heightForWidth(int w) const { return layout() ? layout()->totalHeightForWidth(w) : 0; }

// These three keep the colour they were given, while the chip, disc and buttons look theirs up as
// they paint. It therefore has to run again after a palette or parent change.
void CoachCard::applyColours() {
  const KitColors c = styleFor(this).colors;
  setTextColor(label_, c.text);
  setTextColor(title_, c.coach.title);
  static_cast<SpacedText*>(description_)->setColour(c.coach.description);
}

void CoachCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const Stroke border = s.colors.coach.border;
  // Half the border width keeps the whole stroke inside the widget: a border of 1 is inset by 0.5.
  const double inset = border.width / 2;
  p.setPen(QPen(border.color, border.width));
  p.setBrush(s.colors.coach.fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), s.metrics.coach.radius, s.metrics.coach.radius);
}

void CoachCard::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) applyColours();
  QWidget::changeEvent(e);
}

// Presses on the card's bare parts stop here instead of being passed on to the overlay behind it.
void CoachCard::mousePressEvent(QMouseEvent* e) { e->accept(); }
void CoachCard::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

}  // namespace hz::kit

#include "moc_onboarding_coach.cpp"

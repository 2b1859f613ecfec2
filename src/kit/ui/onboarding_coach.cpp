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

QColor cardFill(const QWidget* w) {
  return isDark(w) ? colorsFor(w).cardBackground(true) : QColor(Qt::white);
}

GlassRoute* enclosingRoute(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* r = qobject_cast<GlassRoute*>(p)) return r;
  return nullptr;
}

// Text that wraps with a line height of 1.4.
class SpacedText : public QWidget {
 public:
  SpacedText(double px, QWidget* parent) : QWidget(parent) {
    setFont(kitFont(px));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  void setText(const QString& t) {
    text_ = t;
    updateGeometry();
    update();
  }
  void setColour(const QColor& c) {
    colour_ = c;
    update();
  }
  const QString& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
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
      p.drawText(QPointF(0, y + (lineHeight() - fm.height()) / 2 + fm.ascent()), line);
      y += lineHeight();
    }
  }

 private:
  double lineHeight() const { return font().pixelSize() * 1.4; }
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
};

// The step chip: "💡 提示 n/m" in the theme colour on a tint of it.
class StepChip : public QWidget {
 public:
  explicit StepChip(QWidget* parent) : QWidget(parent) {
    setFont(kitFont(10.5, 700));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void setText(const QString& t) {
    text_ = t;
    updateGeometry();
    update();
  }
  QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text_) + 10, fontMetrics().height() + 4); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = colorsFor(this).primary();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(primary, 0.14));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setPen(primary);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// The step's symbol on a disc of the theme colour at 0.12.
class IconDisc : public QWidget {
 public:
  explicit IconDisc(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }
  KitIcon icon = KitIcon::Info;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = colorsFor(this).primary();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(primary, 0.12));
    p.drawEllipse(QRectF(rect()));
    paintKitIcon(p, icon, QRectF(6, 6, 16, 16), primary);
  }
};

// A small close icon.
class CloseIcon : public QAbstractButton {
 public:
  explicit CloseIcon(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(19, 19);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark(this);
    paintKitIcon(p, KitIcon::Close, QRectF(2, 2, 15, 15), dark ? withAlpha(Qt::white, 0.6) : withAlpha(Qt::black, 0.45));
  }
};

// "跳过指引": plain small text.
class TextLink : public QAbstractButton {
 public:
  TextLink(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFont(kitFont(11));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 4, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(isDark(this) ? withAlpha(Qt::white, 0.38) : withAlpha(Qt::black, 0.38));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
};

// The filled next button: white text on the theme colour, radius 6, at least 28 high.
class NextButton : public QAbstractButton {
 public:
  explicit NextButton(QWidget* parent) : QAbstractButton(parent) {
    setFont(kitFont(12, 600));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(text()) + 28, std::max(28, fontMetrics().height() + 12));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colorsFor(this).primary();
    if (isDown()) fill = fill.darker(112);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

// --- Manager ----------------------------------------------------------------------------

AppOnboardingManager& AppOnboardingManager::of(QWidget* anyWidgetOfWindow) {
  QWidget* host = overlayHost(anyWidgetOfWindow);
  if (auto* m = host->findChild<AppOnboardingManager*>(QString::fromLatin1(kManagerName), Qt::FindDirectChildrenOnly)) return *m;
  auto* m = new AppOnboardingManager(host);
  m->setObjectName(QString::fromLatin1(kManagerName));
  return *m;
}

bool AppOnboardingManager::hasActiveOnboarding() const { return route_ && !route_->isClosing(); }

void AppOnboardingManager::dismissCurrentOnboarding() {
  if (route_ && !route_->isClosing()) route_->close(QVariant(false));
  route_ = nullptr;
  feature_.clear();
}

void AppOnboardingManager::record(CoachRoute* route, const QString& feature) {
  route_ = route;
  feature_ = feature;
}

void AppOnboardingManager::forget(CoachRoute* route) {
  if (route_ == route || !route_) {
    route_ = nullptr;
    feature_.clear();
  }
}

// --- Entry ------------------------------------------------------------------------------

base::Task<bool> showFeatureOnboardingIfNeeded(QWidget* context, platform::PreferenceStore* prefs, QString featureKey,
                                               bool force, QList<OnboardingStep> steps) {
  if (steps.isEmpty()) co_return false;
  if (!force && onboardingShown(prefs, featureKey)) co_return false;
  QPointer<QWidget> ctx(context);
  if (!ctx) co_return false;
  QPointer<AppOnboardingManager> manager(&AppOnboardingManager::of(ctx));
  if (manager->hasActiveOnboarding() && manager->activeFeature() == featureKey) co_return false;
  manager->dismissCurrentOnboarding();

  // A screen still sliding in is waited for, at most 600 ms.
  if (GlassRoute* entering = enclosingRoute(ctx); entering && !entering->isOpenFinished()) {
    QPointer<GlassRoute> route(entering);
    QElapsedTimer waited;
    waited.start();
    while (route && !route->isOpenFinished() && waited.elapsed() < 600) co_await base::sleepFor(std::chrono::milliseconds(20));
  }
  co_await base::sleepFor(std::chrono::milliseconds(260));
  if (!ctx || !manager) co_return false;

  // The first target, when it exists, must be laid out with a size and reach into the window.
  if (QWidget* first = steps.first().target) {
    QWidget* host = overlayHost(ctx);
    const QRectF r(QPointF(host->mapFromGlobal(first->mapToGlobal(QPoint(0, 0)))), QSizeF(first->size()));
    if (!first->isVisible() || first->window() != host->window() || !targetReachesWindow(r, QSizeF(host->size()), true))
      co_return false;
  }

  auto* route = new CoachRoute(ctx, std::move(steps));
  manager->record(route, featureKey);
  auto closedNormally = std::make_shared<bool>(false);
  QObject::connect(route, &GlassRoute::finished, route, [closedNormally]() { *closedNormally = true; });
  route->open();
  const std::optional<QVariant> result = co_await route->result();
  if (manager) manager->forget(route);
  // A tour ended by the window going (the application quitting) is not marked.
  if (*closedNormally) markOnboardingShown(prefs, featureKey);
  co_return result && result->toBool();
}

// --- Route ------------------------------------------------------------------------------

CoachRoute::CoachRoute(QWidget* context, QList<OnboardingStep> steps)
    : GlassRoute(context, Options{QColor(0, 0, 0, 82), true, 220, QStringLiteral("TargetedOnboarding")}) {
  overlay_ = new CoachOverlay(std::move(steps), this);
  setContentLayer(overlay_);
}

void CoachRoute::layoutContent() {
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
  // 1200 ms each way, forever.
  pulse_.setStartValue(0.0);
  pulse_.setKeyValueAt(0.5, 1.0);
  pulse_.setEndValue(0.0);
  pulse_.setDuration(2400);
  pulse_.setLoopCount(-1);
  connect(&pulse_, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
  pulse_.start();
  QTimer::singleShot(0, this, [this] {
    if (!steps_.isEmpty() && steps_.first().target) scrollIntoView(steps_.first().target, false);
    relayout();
  });
}

double CoachOverlay::pulse() const {
  const double v = pulse_.currentValue().toDouble();
  return 0.96 + 0.08 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(std::clamp(v, 0.0, 1.0));
}

std::optional<QRectF> CoachOverlay::measureTarget() const {
  if (index_ >= stepCount()) return std::nullopt;
  QWidget* t = steps_[index_].target;
  if (!t || !t->isVisible() || t->window() != window()) return std::nullopt;
  const QRectF r(QPointF(mapFromGlobal(t->mapToGlobal(QPoint(0, 0)))), QSizeF(t->size()));
  if (!targetReachesWindow(r, QSizeF(size()), false)) return std::nullopt;
  return r;
}

CoachPlacement CoachOverlay::placement() const {
  const double w = coachCardWidth(width());
  return placeCoachCard(QSizeF(size()), measureTarget(), card_->heightForWidth(static_cast<int>(w)));
}

void CoachOverlay::relayout() {
  const CoachPlacement pl = placement();
  const QRect r = pl.card.toAlignedRect();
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
    if (!area || !area->widget()) continue;
    // Centred in its scroll area.
    QScrollBar* bar = area->verticalScrollBar();
    const int y = target->mapTo(area->widget(), QPoint(0, 0)).y();
    const int wanted = std::clamp(y + target->height() / 2 - area->viewport()->height() / 2, bar->minimum(), bar->maximum());
    if (!animated) {
      bar->setValue(wanted);
      return;
    }
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setEndValue(wanted);
    anim->setDuration(280);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return;
  }
}

void CoachOverlay::nextStep() {
  if (index_ + 1 >= stepCount()) {
    finish(true);
    return;
  }
  ++index_;
  if (steps_[index_].target) scrollIntoView(steps_[index_].target, true);
  card_->showStep(steps_[index_], index_, stepCount());
  relayout();
  // Placed again once the scrolling has settled.
  QTimer::singleShot(300, this, [this] { relayout(); });
}

void CoachOverlay::skipAll() { finish(false); }

void CoachOverlay::finish(bool value) {
  if (auto* route = qobject_cast<GlassRoute*>(parentWidget())) route->close(QVariant(value));
}

void CoachOverlay::mousePressEvent(QMouseEvent* e) {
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
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const CoachPlacement pl = placement();
  const QColor primary = colorsFor(this).primary();
  const bool dark = isDark(this);
  if (pl.hasTarget) {
    // The pulsing ring: glow, then border, scaled about its centre.
    p.save();
    const QPointF c = pl.ring.center();
    p.translate(c);
    p.scale(pulse(), pulse());
    p.translate(-c);
    paintBoxShadow(p, pl.ring.adjusted(-2, -2, 2, 2), 12, withAlpha(primary, 0.45), QPointF(0, 0), 16);
    p.setPen(QPen(withAlpha(primary, 0.9), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(pl.ring, 10, 10);
    p.restore();
  }
  const QRectF card(card_->geometry());
  paintBoxShadow(p, card, 12, withAlpha(Qt::black, dark ? 0.45 : 0.16), QPointF(0, 8), 20);
  if (!pl.hasTarget) return;
  // The arrow: 14 × 8, its tip on the target's side.
  const QColor fill = cardFill(this);
  const double left = card.left() + pl.arrowX - 7;
  QPainterPath arrow;
  if (pl.below) {
    arrow.moveTo(left, card.top() + 0.5);
    arrow.lineTo(left + 7, card.top() - 8);
    arrow.lineTo(left + 14, card.top() + 0.5);
  } else {
    arrow.moveTo(left, card.bottom() - 0.5);
    arrow.lineTo(left + 7, card.bottom() + 8);
    arrow.lineTo(left + 14, card.bottom() - 0.5);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(arrow);
  p.setPen(QPen(withAlpha(primary, 0.4), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arrow);
}

// --- Card -------------------------------------------------------------------------------

CoachCard::CoachCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CoachCard"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  auto* chip = new StepChip(this);
  chipRow_ = chip;
  title_ = new AdaptiveTitleText(QString(), 10.5, 500, 1, 0.8, this);
  close_ = new CloseIcon(this);
  connect(close_, &QAbstractButton::clicked, this, &CoachCard::skipPressed);
  header->addWidget(chip, 0, Qt::AlignVCenter);
  header->addWidget(title_, 1, Qt::AlignVCenter);
  header->addWidget(close_, 0, Qt::AlignVCenter);
  col->addLayout(header);
  col->addSpacing(8);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  iconDisc_ = new IconDisc(this);
  auto* label = new QLabel(this);
  label->setFont(kitFont(13, 700));
  label->setWordWrap(true);
  label_ = label;
  heading->addWidget(iconDisc_, 0, Qt::AlignVCenter);
  heading->addWidget(label, 1, Qt::AlignVCenter);
  col->addLayout(heading);
  col->addSpacing(6);

  description_ = new SpacedText(11.5, this);
  col->addWidget(description_);
  col->addSpacing(10);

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

int CoachCard::heightForWidth(int w) const { return layout() ? layout()->totalHeightForWidth(w) : 0; }

void CoachCard::applyColours() {
  const bool dark = isDark(this);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, dark ? QColor(Qt::white) : withAlpha(Qt::black, 0.87));
  label_->setPalette(pal);
  QPalette tp = title_->palette();
  tp.setColor(QPalette::WindowText, dark ? withAlpha(Qt::white, 0.60) : withAlpha(Qt::black, 0.54));
  title_->setPalette(tp);
  static_cast<SpacedText*>(description_)->setColour(dark ? withAlpha(Qt::white, 0.70) : QColor::fromRgba(0xFF4A4A4A));
}

void CoachCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
  p.setPen(QPen(withAlpha(colorsFor(this).primary(), 0.35), 1.2));
  p.setBrush(cardFill(this));
  p.drawRoundedRect(r, 12, 12);
}

void CoachCard::mousePressEvent(QMouseEvent* e) { e->accept(); }
void CoachCard::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

}  // namespace hz::kit

#include "moc_onboarding_coach.cpp"

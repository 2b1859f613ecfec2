/*
 * Queues, places and paints the toasts of a window, one at a time. AppToast::show() finds or
 * creates the window's ToastHost, which holds the waiting messages and creates a ToastCard for the
 * one on screen. The card runs itself: fade in, wait on its timer, fade out, then emit gone().
 * That signal is what moves the queue on, so a card that never emitted it would block the toasts
 * behind it.
 */
#include "kit/ui/app_toast.h"

#include "kit/ui/kit_paint.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace hz::kit {

namespace {
constexpr const char* kHostProperty = "hzToastHost";

KitIcon iconOf(ToastKind t) {
  switch (t) {
    case ToastKind::Success: return KitIcon::CheckCircle;
    case ToastKind::Error: return KitIcon::Error;
    case ToastKind::Warning: return KitIcon::Warning;
    case ToastKind::Normal: break;
  }
  return KitIcon::Info;
}

// Height of the message wrapped at `width`.
double textHeight(const KitStyle& s, const QString& text, double width) {
  QTextLayout layout(text, kitFont(s.fonts.toast));
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  layout.beginLayout();
  int lines = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  // Counts at least one line, so an empty message still gets the height of one.
  return std::max(1, lines) * s.fonts.toast.pixelSize * s.metrics.toast.lineHeight;
}
}  // namespace

int AppToast::durationFor(ToastKind kind) {
  switch (kind) {
    case ToastKind::Warning: return 2400;
    case ToastKind::Error: return 2600;
    case ToastKind::Normal:
    case ToastKind::Success: break;
  }
  return kDefaultMs;
}

void AppToast::show(QWidget* context, const QString& message, ToastKind type, int durationMs) {
  if (!context) return;
  ToastHost::of(context)->enqueue(message, type, durationMs);
}

ToastHost::ToastHost(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

ToastHost* ToastHost::of(QWidget* anyWidgetOfWindow) {
  QWidget* window = overlayHost(anyWidgetOfWindow);
  // The property is written just below with a ToastHost, which is what makes this static_cast
  // valid.
  if (auto* existing = window->property(kHostProperty).value<QObject*>()) return static_cast<ToastHost*>(existing);
  auto* host = new ToastHost(window);
  window->setProperty(kHostProperty, QVariant::fromValue(static_cast<QObject*>(host)));
  return host;
}

// A leaving card stays current until gone(), so the new message waits for the fade-out. If B and C
// arrive while A is on screen, A is cut short once and B still gets its full time before C.
void ToastHost::enqueue(const QString& message, ToastKind type, int durationMs) {
  if (current_ && !current_->isLeaving()) current_->leave();
  pending_.push_back({message, type, durationMs});
  if (!current_) showNext();
}

void ToastHost::expireCurrent() {
  if (current_ && !current_->isLeaving()) current_->leave();
}

void ToastHost::showNext() {
  if (pending_.empty()) return;
  const Pending next = pending_.front();
  pending_.pop_front();
  auto* card = new ToastCard(window_, next.message, next.type, next.durationMs);
  // Set before place(), which works on current_; placing before enter() means the card is first
  // shown in its right position.
  current_ = card;
  connect(card, &ToastCard::gone, this, [this, card] {
    if (current_ == card) current_ = nullptr;
    // Deleted later because the card is still inside its own signal when this runs.
    card->deleteLater();
    showNext();
  });
  place();
  card->enter();
}

void ToastHost::keepClearOf(QWidget* bar) {
  // Bars destroyed since the last call have become null pointers and are dropped here. A new bar
  // takes effect at the next place().
  bars_.removeAll(nullptr);
  if (bar && !bars_.contains(bar)) bars_ << bar;
}

void ToastHost::place() {
  if (!current_) return;
  QRect card = current_->geometryFor(window_->size());
  const int gap = styleFor(window_).metrics.toast.bottomMargin;
  for (const QPointer<QWidget>& bar : std::as_const(bars_)) {
    // mapTo() needs the window to be an ancestor of the bar, so a bar moved elsewhere is skipped,
    // as is a hidden one.
    if (!bar || !bar->isVisible() || !window_->isAncestorOf(bar)) continue;
    const QRect box(bar->mapTo(window_, QPoint(0, 0)), bar->size());
    // The bar's box is extended upwards by the gap, so a card that merely comes too close moves as
    // well. With a gap of 16 and a bar top at 500, the card's bottom goes to 484.
    if (card.intersects(box.adjusted(0, -gap, 0, 0))) card.moveBottom(box.top() - gap);
  }
  // The widget is larger than the card by the shadow's room; cardGeometry() and paintEvent() take
  // the same margins off again.
  current_->setGeometry(card + styleFor(window_).metrics.toast.shadowRoom);
  current_->raise();
}

bool ToastHost::eventFilter(QObject* o, QEvent* e) {
  if (o == window_ && e->type() == QEvent::Resize) place();
  // ChildAdded arrives while the child is still being set up, so the raise waits for the event
  // loop and checks again that a toast is there.
  if (o == window_ && e->type() == QEvent::ChildAdded && current_) {
    // Toasts float above routes and pages added later.
    QTimer::singleShot(0, this, [this] { if (current_) current_->raise(); });
  }
  return false;
}

ToastCard::ToastCard(QWidget* window, QString message, ToastKind type, int durationMs)
    : QWidget(window), message_(std::move(message)), type_(type), durationMs_(durationMs) {
  setObjectName(QStringLiteral("AppToast"));
  // Clicks go through to whatever lies beneath the toast.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &ToastCard::leave);
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    update();
  });
  // Both fades end here, and leaving_ tells them apart. The display time starts only after the
  // fade-in, so a 2200 ms toast is on screen for longer than that in total.
  connect(fade_, &QVariantAnimation::finished, this, [this] {
    if (leaving_) {
      hide();
      Q_EMIT gone();
    } else {
      timer_->start(durationMs_);
    }
  });
}

void ToastCard::enter() {
  show();
  raise();
  fade_->setDuration(styleFor(this).metrics.toast.fadeMs);
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  fade_->start();
}

void ToastCard::leave() {
  if (leaving_) return;
  // Set before the fade starts, because the finished handler reads it; it also makes repeated
  // calls harmless, so gone() is not delayed by a restarted fade.
  leaving_ = true;
  timer_->stop();
  fade_->stop();
  fade_->setStartValue(opacity_);
  fade_->setEndValue(0.0);
  fade_->setDuration(std::max(1, static_cast<int>(styleFor(this).metrics.toast.fadeMs * opacity_)));
  fade_->start();
}

QRect ToastCard::cardGeometry() const { return geometry().marginsRemoved(styleFor(this).metrics.toast.shadowRoom); }

QColor ToastCard::accent() const { return styleFor(this).colors.accentOf(type_); }

int ToastCard::heightFor(int width) const {
  // The disc or the text, whichever is taller, inside the card's padding.
  const KitStyle s = styleFor(this);
  const KitMetrics::Toast& m = s.metrics.toast;
  const double textW = width - 2 * m.paddingH - m.disc - m.spacing;
  // The floor of 10 keeps the wrapping width positive in a very narrow window.
  const double h = std::max(double(m.disc), textHeight(s, message_, std::max(10.0, textW)));
  return static_cast<int>(std::ceil(h + 2 * m.paddingV));
}

QRect ToastCard::geometryFor(const QSize& window) const {
  const KitMetrics::Toast m = styleFor(this).metrics.toast;
  int w;
  int x;
  // A window exactly at the limit takes the narrow layout. With a maximum of 420, a window 1000
  // wide gives a card 420 wide at x = 290.
  if (window.width() > m.wideWindow) {
    w = std::min(window.width() - 2 * m.sideMargin, m.maxWidth);
    x = (window.width() - w) / 2;
  } else {
    w = window.width() - 2 * m.sideMargin;
    x = m.sideMargin;
  }
  const int h = heightFor(w);
  // The bottom edge is fixed, so a longer message makes the card grow upwards.
  return QRect(x, window.height() - m.bottomMargin - h, w, h);
}

void ToastCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  const KitStyle s = styleFor(this);
  const KitColors& c = s.colors;
  const KitMetrics::Toast& m = s.metrics.toast;
  const QRectF r(rect().marginsRemoved(m.shadowRoom));
  paintBoxShadow(p, r, m.radius, c.cardShadow, m.shadowOffset, m.shadowBlur);
  p.setPen(c.dark ? QPen(c.cardBorder, m.borderWidth) : Qt::NoPen);
  p.setBrush(c.card);
  // Insetting by half the pen width keeps the border's stroke inside the card.
  const double half = m.borderWidth / 2;
  p.drawRoundedRect(r.adjusted(half, half, -half, -half), m.radius, m.radius);

  const QColor a = c.accentOf(type_);
  const QRectF disc(r.left() + m.paddingH, r.center().y() - m.disc / 2.0, m.disc, m.disc);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(a, type_ == ToastKind::Normal ? c.toast.infoDiscAlpha : c.toast.statusDiscAlpha));
  p.drawEllipse(disc);
  const double dp = m.discPadding;
  paintKitIcon(p, iconOf(type_), disc.adjusted(dp, dp, -dp, -dp), a);

  p.setFont(kitFont(s.fonts.toast));
  p.setPen(c.toast.text);
  const double textLeft = m.paddingH + m.disc + m.spacing;
  // This width has to equal the one heightFor() wraps at: the card less both side paddings, the
  // disc and the spacing. Change one without the other and the text no longer fits the height
  // worked out for it.
  const QRectF textRect(r.left() + textLeft, r.top() + m.paddingV, r.width() - textLeft - m.paddingH,
                        r.height() - 2 * m.paddingV);
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWrapAnywhere, message_);
}

}  // namespace hz::kit

#include "moc_app_toast.cpp"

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
constexpr int kFadeMs = 250;
// Room around the card for its shadow.
const QMargins kShadowRoom(24, 18, 24, 30);
constexpr const char* kHostProperty = "hzToastHost";

KitIcon iconOf(AppToastType t) {
  switch (t) {
    case AppToastType::Success: return KitIcon::CheckCircle;
    case AppToastType::Error: return KitIcon::Error;
    case AppToastType::Warning: return KitIcon::Warning;
    case AppToastType::Normal: break;
  }
  return KitIcon::Info;
}

// Height of the message wrapped at `width` (14 px, medium, line height 1.3).
double textHeight(const QString& text, double width) {
  QTextLayout layout(text, kitFont(14, 500));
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
  return std::max(1, lines) * 14 * 1.3;
}
}  // namespace

void AppToast::show(QWidget* context, const QString& message, AppToastType type, int durationMs) {
  if (!context) return;
  ToastHost::of(context)->enqueue(message, type, durationMs);
}

ToastHost::ToastHost(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

ToastHost* ToastHost::of(QWidget* anyWidgetOfWindow) {
  QWidget* window = overlayHost(anyWidgetOfWindow);
  if (auto* existing = window->property(kHostProperty).value<QObject*>()) return static_cast<ToastHost*>(existing);
  auto* host = new ToastHost(window);
  window->setProperty(kHostProperty, QVariant::fromValue(static_cast<QObject*>(host)));
  return host;
}

void ToastHost::enqueue(const QString& message, AppToastType type, int durationMs) {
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
  current_ = card;
  connect(card, &ToastCard::gone, this, [this, card] {
    if (current_ == card) current_ = nullptr;
    card->deleteLater();
    showNext();
  });
  place();
  card->enter();
}

void ToastHost::place() {
  if (!current_) return;
  current_->setGeometry(current_->geometryFor(window_->size()) + kShadowRoom);
  current_->raise();
}

bool ToastHost::eventFilter(QObject* o, QEvent* e) {
  if (o == window_ && e->type() == QEvent::Resize) place();
  if (o == window_ && e->type() == QEvent::ChildAdded && current_) {
    // Toasts float above routes and pages added later.
    QTimer::singleShot(0, this, [this] { if (current_) current_->raise(); });
  }
  return false;
}

ToastCard::ToastCard(QWidget* window, QString message, AppToastType type, int durationMs)
    : QWidget(window), message_(std::move(message)), type_(type), durationMs_(durationMs) {
  setObjectName(QStringLiteral("AppToast"));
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
  fade_->setDuration(kFadeMs);
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  fade_->start();
}

void ToastCard::leave() {
  if (leaving_) return;
  leaving_ = true;
  timer_->stop();
  fade_->stop();
  fade_->setStartValue(opacity_);
  fade_->setEndValue(0.0);
  fade_->setDuration(std::max(1, static_cast<int>(kFadeMs * opacity_)));
  fade_->start();
}

QRect ToastCard::cardGeometry() const { return geometry().marginsRemoved(kShadowRoom); }

QColor ToastCard::accent() const {
  switch (type_) {
    case AppToastType::Normal: return QColor::fromRgba(isDark(this) ? 0xFF60A5FA : 0xFF2563EB);
    case AppToastType::Success: return QColor::fromRgba(0xFF10B981);
    case AppToastType::Error: return QColor::fromRgba(0xFFEF4444);
    case AppToastType::Warning: return QColor::fromRgba(0xFFF59E0B);
  }
  return {};
}

int ToastCard::heightFor(int width) const {
  // Card spacing 12 + disc (18 + 2×6 = 30) or text, whichever is taller.
  const double textW = width - 32 - 30 - 12;
  const double h = std::max(30.0, textHeight(message_, std::max(10.0, textW)));
  return static_cast<int>(std::ceil(h + 24));
}

QRect ToastCard::geometryFor(const QSize& window) const {
  int w;
  int x;
  if (window.width() > 600) {
    w = std::min(window.width() - 40, 420);
    x = (window.width() - w) / 2;
  } else {
    w = window.width() - 40;
    x = 20;
  }
  const int h = heightFor(w);
  return QRect(x, window.height() - 16 - h, w, h);
}

void ToastCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  const bool dark = isDark(this);
  const AppColors colors = colorsFor(this);
  const QRectF r(rect().marginsRemoved(kShadowRoom));
  paintBoxShadow(p, r, 16, withAlpha(Qt::black, dark ? 0.35 : 0.12), QPointF(0, 6), 20);
  p.setPen(dark ? QPen(colors.borderColor(true), 0.8) : Qt::NoPen);
  p.setBrush(dark ? colors.cardBackground(true) : QColor(Qt::white));
  p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), 16, 16);

  const QColor a = accent();
  const QRectF disc(r.left() + 16, r.center().y() - 15, 30, 30);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(a, type_ == AppToastType::Normal ? 0.12 : 0.15));
  p.drawEllipse(disc);
  paintKitIcon(p, iconOf(type_), disc.adjusted(6, 6, -6, -6), a);

  p.setFont(kitFont(14, 500));
  p.setPen(dark ? QColor(Qt::white) : QColor::fromRgba(0xFF1E293B));
  const QRectF textRect(r.left() + 16 + 30 + 12, r.top() + 12, r.width() - 16 - 30 - 12 - 16, r.height() - 24);
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWrapAnywhere, message_);
}

}  // namespace hz::kit

#include "moc_app_toast.cpp"

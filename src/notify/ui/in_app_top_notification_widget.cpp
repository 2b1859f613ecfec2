/*
 * Shows the manager's current notice as a card that slides in at the top of the parent widget and
 * out again. currentChanged drives onCurrentChanged(), which sets the direction and starts the
 * animation; each animation value lands in progress_, from which cardRect() derives the card's
 * position and paintEvent() its opacity. Taps and upward flicks only ask the manager to dismiss,
 * and the card leaves when the manager reports the change. shown_ is the widget's own copy of the
 * notice, kept until the slide out has finished.
 */
#include "notify/ui/in_app_top_notification_widget.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace hz::notify {

namespace {

const QColor kAmberLight(0xFB, 0xBF, 0x24);
const QColor kAmber(0xF5, 0x9E, 0x0B);
constexpr int kPadding = 14;
constexpr int kTile = 42;
constexpr int kGap = 12;
constexpr int kClose = 28;
constexpr double kRadius = 18;
// Margin around the card inside the widget, where its shadow is painted; place() adds it and
// cardRect() takes it off again.
constexpr int kShadowRoom = 14;

const kit::FontSpec kTitleFont{12.5, 700};
const kit::FontSpec kMessageFont{14.5, 600};
const kit::FontSpec kTimeFont{11.5, 400};

kit::KitIcon iconOf(TopNoticeIcon icon) {
  switch (icon) {
    case TopNoticeIcon::Campaign: return kit::KitIcon::Info;
    case TopNoticeIcon::Celebration: return kit::KitIcon::Star;
    case TopNoticeIcon::Info: return kit::KitIcon::Info;
    case TopNoticeIcon::Check: return kit::KitIcon::Check;
  }
  // Reached only by a value outside the enumerators, as the switch has no default.
  return kit::KitIcon::Info;
}

}  // namespace

InAppTopNotificationWidget::InAppTopNotificationWidget(InAppTopNotificationManager& manager, QWidget* parent)
    : QWidget(parent), manager_(manager) {
  setObjectName(QStringLiteral("InAppTopNotification"));
  setCursor(Qt::PointingHandCursor);
  hide();
  anim_.setStartValue(0.0);
  anim_.setEndValue(1.0);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
  connect(&anim_, &QVariantAnimation::finished, this, [this]() {
    // Only the end of a slide out clears the notice; until then paintEvent() still needs its text
    // although the manager has none.
    if (!forward_) {
      shown_.reset();
      hide();
    }
  });
  connect(&manager_, &InAppTopNotificationManager::currentChanged, this, &InAppTopNotificationWidget::onCurrentChanged);
  if (parent) parent->installEventFilter(this);
  // Picks up a notice that was already current before the connection was made.
  onCurrentChanged();
}

// The order matters for a new notice: shown_ is set before place(), because cardHeight() measures
// its message and returns 0 without one. A new notice also replaces one that is still sliding out.
void InAppTopNotificationWidget::onCurrentChanged() {
  const auto& item = manager_.current();
  anim_.stop();
  if (item) {
    // A new notice shows at once and slides in from the start.
    shown_ = item;
    forward_ = true;
    anim_.setDirection(QAbstractAnimation::Forward);
    anim_.setDuration(kForwardMs);
    progress_ = 0;
    place();
    show();
    raise();
    anim_.start();
  } else if (shown_) {
    forward_ = false;
    anim_.setDirection(QAbstractAnimation::Backward);
    anim_.setDuration(kBackwardMs);
    anim_.setCurrentTime(static_cast<int>(std::lround(progress_ * kBackwardMs)));
    anim_.start();
  }
  update();
}

int InAppTopNotificationWidget::cardHeight(int cardWidth) const {
  if (!shown_) return 0;
  const QFontMetrics title(kit::kitFont(kTitleFont));
  const QFontMetrics message(kit::kitFont(kMessageFont));
  // The text column between tile and close button: a 400 px card leaves 400 - 28 - 42 - 24 - 28 =
  // 278. paintEvent() arrives at the same width from the card's edges; if the two differ, the
  // message wraps differently from what was measured. The floor of 40 keeps the width positive in
  // a very narrow parent.
  const int textWidth = std::max(40, cardWidth - 2 * kPadding - kTile - 2 * kGap - kClose);
  const int messageHeight =
      message.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, shown_->message).height();
  // The tile sets the minimum, so a card is never lower than 42 + 28 = 70 px.
  return std::max(kTile, title.height() + 4 + messageHeight) + 2 * kPadding;
}

void InAppTopNotificationWidget::place() {
  QWidget* p = parentWidget();
  if (!p) return;
  const int side = p->width() > 640 ? 0 : 16;
  const int cardWidth = std::min(kMaxWidth, p->width() - 2 * side);
  const int h = cardHeight(cardWidth);
  const int top = 16;
  // The widget is larger than the card by the shadow margin on each side, so its top is at 16 - 14
  // = 2 while the resting card sits at 16.
  setGeometry((p->width() - cardWidth) / 2 - kShadowRoom, top - kShadowRoom, cardWidth + 2 * kShadowRoom,
              h + 2 * kShadowRoom);
}

QRectF InAppTopNotificationWidget::cardRect() const {
  const double h = height() - 2 * kShadowRoom;
  // OutBack runs past 1 before it settles, which makes the shift below positive for a moment: the
  // card dips under its resting place and comes back.
  const QEasingCurve curve(forward_ ? QEasingCurve::OutBack : QEasingCurve::InCubic);
  // Backward, the animation value runs 1 → 0; the curve is read from the other end.
  const double eased = forward_ ? curve.valueForProgress(progress_) : 1.0 - curve.valueForProgress(1.0 - progress_);
  // Zero at rest. With h = 70 and eased = 0 it is -84 - 14 = -98, which puts the card's bottom
  // edge at 14 - 98 + 70 = -14, above the widget.
  const double shift = -1.2 * h * (1.0 - eased) - kShadowRoom * (1.0 - eased);
  return QRectF(kShadowRoom, kShadowRoom + shift, width() - 2 * kShadowRoom, h);
}

QRectF InAppTopNotificationWidget::closeButtonRect() const {
  const QRectF card = cardRect();
  // The 4 moves the box towards the edge, leaving 10 px to the card's right side. The mouse
  // handlers don't test this box, since a tap anywhere on the card dismisses.
  return QRectF(card.right() - kPadding - kClose + 4, card.top() + (card.height() - kClose) / 2, kClose, kClose);
}

void InAppTopNotificationWidget::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const bool dark = s.colors.dark;
  // Follows the same progress in both directions but rises faster than it: halfway, the card is
  // already 0.875 opaque.
  const double opacity = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(progress_, 0.0, 1.0));
  p.setOpacity(opacity);
  const QRectF card = cardRect();
  kit::paintBoxShadow(p, card, kRadius, kit::withAlpha(Qt::black, dark ? 0.45 : 0.14), QPointF(0, 6), 20);
  p.setPen(dark ? QPen(s.colors.cardBorder, 1) : QPen(kit::withAlpha(kAmber, 0.25), 1));
  p.setBrush(dark ? s.colors.card : QColor(0xFF, 0xFD, 0xF7));
  p.drawPath(kit::roundedPath(card, kRadius));

  const QRectF tile(card.left() + kPadding, card.top() + (card.height() - kTile) / 2, kTile, kTile);
  QLinearGradient g(tile.topLeft(), tile.bottomRight());
  g.setColorAt(0, kAmberLight);
  g.setColorAt(1, kAmber);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(kit::roundedPath(tile, 12));
  kit::paintKitIcon(p, iconOf(shown_->icon), tile.adjusted(10, 10, -10, -10), Qt::white);

  const double textLeft = tile.right() + kGap;
  // Has to match textWidth in cardHeight(), as do the padding and the 4 px between title and
  // message further down.
  const double textRight = card.right() - kPadding - kClose - kGap;
  const QFont titleFont = kit::kitFont(kTitleFont);
  const QFont timeFont = kit::kitFont(kTimeFont);
  const QFontMetricsF tm(titleFont);
  const QString now = QStringLiteral("刚刚");
  const double nowWidth = QFontMetricsF(timeFont).horizontalAdvance(now);
  double y = card.top() + kPadding;
  p.setFont(titleFont);
  p.setPen(dark ? kAmberLight : QColor(0xD9, 0x77, 0x06));
  // The title gives way to the time label: it is cut with an ellipsis 8 px before it.
  p.drawText(QRectF(textLeft, y, textRight - textLeft - nowWidth - 8, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             tm.elidedText(shown_->title, Qt::ElideRight, textRight - textLeft - nowWidth - 8));
  p.setFont(timeFont);
  p.setPen(s.colors.textCaption);
  p.drawText(QRectF(textRight - nowWidth, y, nowWidth, tm.height()), Qt::AlignRight | Qt::AlignVCenter, now);
  y += tm.height() + 4;
  p.setFont(kit::kitFont(kMessageFont));
  p.setPen(s.colors.text);
  p.drawText(QRectF(textLeft, y, textRight - textLeft, card.bottom() - kPadding - y), Qt::TextWordWrap,
             shown_->message);

  kit::paintKitIcon(p, kit::KitIcon::Close, closeButtonRect().adjusted(6, 6, -6, -6), s.colors.textCaption);
}

void InAppTopNotificationWidget::mousePressEvent(QMouseEvent* e) {
  // Tested against the card where it is now, mid-slide included; a press on the shadow margin does
  // not count as a tap.
  pressed_ = cardRect().contains(e->position());
  lastDrag_ = e->position();
  e->accept();
}

void InAppTopNotificationWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!lastDrag_) return;
  // Measured from the previous move event, not from the press, so speed counts: steps of 3 px up
  // never dismiss, one of 5 px does.
  const double dy = e->position().y() - lastDrag_->y();
  lastDrag_ = e->position();
  // An upward flick sends the notice away; a downward drag does nothing.
  if (dy < -4) {
    // Both are cleared so that the rest of the drag and the release cannot dismiss a second time,
    // which could hit the next notice.
    pressed_ = false;
    lastDrag_.reset();
    manager_.dismiss();
  }
}

void InAppTopNotificationWidget::mouseReleaseEvent(QMouseEvent* e) {
  const bool tap = pressed_ && cardRect().contains(e->position());
  pressed_ = false;
  lastDrag_.reset();
  if (tap) manager_.dismiss();
}

bool InAppTopNotificationWidget::eventFilter(QObject* watched, QEvent* e) {
  // Also runs during a slide out, as shown_ is still set then. The event goes on to the base
  // class, so the parent still handles its own resize.
  if (watched == parentWidget() && e->type() == QEvent::Resize && shown_) place();
  return QWidget::eventFilter(watched, e);
}

}  // namespace hz::notify

#include "moc_in_app_top_notification_widget.cpp"

/*
 * Draws a round download button with an optional text bubble and keeps it in step with the shared
 * AppUpdateBackground. The background's changed signal leads to refresh, which starts or stops the
 * spinner, shows or hides the widget and places it; a hover change goes through setHovered to
 * place and a repaint. The widget's width and the painted bubble are both worked out from
 * bubbleText and the same font, so the two calculations must be changed together. A left click is
 * handed to the background's reopen.
 */
#include "update/ui/app_update_badge.h"

#include "kit/ui/kit_paint.h"
#include "update/core/app_update_controller.h"
#include "update/core/update_texts.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace hz::update {

namespace {

constexpr int kMargin = 10;  // room for the shadow
constexpr int kGap = 8;
constexpr kit::FontSpec kBubbleFont{12, 500};
constexpr kit::FontSpec kPercentFont{10, 700};

QFont bubbleFont() { return kit::kitFont(kBubbleFont); }

}  // namespace

// The background is held by reference, so it must outlive the badge.
AppUpdateDownloadBadge::AppUpdateDownloadBadge(AppUpdateBackground& background, QWidget* parent)
    : QWidget(parent), background_(background) {
  setObjectName(QStringLiteral("AppUpdateDownloadBadge"));
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  spin_.setStartValue(0.0);
  spin_.setEndValue(360.0);
  spin_.setDuration(1000);
  // A loop count of -1 turns the ring until stop is called, once a second; refresh decides when.
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(&background_, &AppUpdateBackground::changed, this, &AppUpdateDownloadBadge::refresh);
  // The position is measured from the parent's bottom edge, so the parent's resizes have to be
  // seen.
  if (parent) parent->installEventFilter(this);
  refresh();
}

QString AppUpdateDownloadBadge::bubbleText() const {
  const AppUpdateController* c = background_.controller();
  if (!c || !background_.showBadge()) return {};
  // Shown while hovered, and always for a finished or failed download.
  const bool always = c->stage() == AppUpdateStage::Ready || c->stage() == AppUpdateStage::Failed;
  return hovered_ || always ? badgeLabel(DownloadView::of(*c)) : QString();
}

QRect AppUpdateDownloadBadge::buttonRect() const { return QRect(kMargin, kMargin, kDiameter, kDiameter); }

void AppUpdateDownloadBadge::refresh() {
  const bool show = background_.showBadge();
  const AppUpdateController* c = background_.controller();
  // The spinner is for visible stages without a known fraction, such as a download of unknown
  // size. With a known total the arc is drawn from the progress instead.
  const bool running = show && c && !(c->stage() == AppUpdateStage::Downloading && DownloadView::of(*c).totalKnown()) &&
                       c->stage() != AppUpdateStage::Ready && c->stage() != AppUpdateStage::Failed;
  if (running && spin_.state() != QAbstractAnimation::Running) spin_.start();
  if (!running) spin_.stop();
  if (!show) {
    // Cleared so that the badge does not come back with its bubble open from an earlier hover.
    hovered_ = false;
    hide();
    return;
  }
  // The new stage may have changed the bubble's text and so the width, which is why placing comes
  // before showing.
  place();
  QWidget::show();
  raise();
  update();
}

void AppUpdateDownloadBadge::place() {
  QWidget* host = parentWidget();
  if (!host) return;
  const QString text = bubbleText();
  // Without a bubble the widget is 38 + 2 × 10 = 58 wide; a text 60 wide makes it 58 + 8 + 60 + 24
  // = 150. The 24 is the bubble's side padding, the same as in paintEvent.
  int w = kDiameter + 2 * kMargin;
  if (!text.isEmpty()) w += kGap + QFontMetrics(bubbleFont()).horizontalAdvance(text) + 24;
  const int h = kDiameter + 2 * kMargin;
  // The margin is taken off so that the circle, not the widget, keeps the insets. In a parent 600
  // high the top is 600 - 96 - 38 - 10 = 456, and the circle ends at 504, 96 above the bottom.
  setGeometry(kInset - kMargin, host->height() - kBottomInset - kDiameter - kMargin, w, h);
}

void AppUpdateDownloadBadge::setHovered(bool value) {
  if (hovered_ == value) return;
  hovered_ = value;
  place();
  update();
}

bool AppUpdateDownloadBadge::eventFilter(QObject* watched, QEvent* e) {
  // A hidden badge can skip this, because refresh places it before it is shown again.
  if (watched == parentWidget() && e->type() == QEvent::Resize && isVisible()) place();
  return QWidget::eventFilter(watched, e);
}

void AppUpdateDownloadBadge::mouseMoveEvent(QMouseEvent* e) {
  setHovered(rect().contains(e->position().toPoint()));
  QWidget::mouseMoveEvent(e);
}

void AppUpdateDownloadBadge::leaveEvent(QEvent* e) {
  setHovered(false);
  QWidget::leaveEvent(e);
}

void AppUpdateDownloadBadge::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    background_.reopen();
    e->accept();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void AppUpdateDownloadBadge::paintEvent(QPaintEvent*) {
  const AppUpdateController* c = background_.controller();
  if (!c) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors colors = kit::styleFor(this).colors;
  const QColor primary = colors.primary;
  const QRectF button(buttonRect());
  const DownloadView view = DownloadView::of(*c);

  kit::paintBoxShadow(p, button, kDiameter / 2.0, colors.menu.shadow, QPointF(0, 3), 10);
  p.setPen(Qt::NoPen);
  if (view.stage == AppUpdateStage::Ready) {
    p.setBrush(primary);
    p.drawEllipse(button);
    // A finished download: an arrow onto a tray line.
    QPen pen(colors.onPrimary, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QPointF c0 = button.center();
    p.drawLine(c0 + QPointF(0, -8), c0 + QPointF(0, 3));
    p.drawPolyline(QList<QPointF>{c0 + QPointF(-4.5, -1.5), c0 + QPointF(0, 3), c0 + QPointF(4.5, -1.5)});
    p.drawLine(c0 + QPointF(-7, 8), c0 + QPointF(7, 8));
  } else if (view.stage == AppUpdateStage::Failed) {
    p.setBrush(colors.danger);
    p.drawEllipse(button);
    p.setPen(colors.onPrimary);
    p.setFont(kit::kitFont(kit::FontSpec{20, 800}));
    p.drawText(button, Qt::AlignCenter, QStringLiteral("!"));
  } else {
    p.setBrush(colors.card);
    p.drawEllipse(button);
    const QRectF ring = button.adjusted(5, 5, -5, -5);
    p.setPen(QPen(kit::withAlpha(primary, 0.18), 3));
    p.drawEllipse(ring);
    p.setPen(QPen(primary, 3, Qt::SolidLine, Qt::RoundCap));
    const bool determinate = view.stage == AppUpdateStage::Downloading && view.totalKnown();
    if (determinate) {
      const double fraction = c->progress().value_or(0);
      // Qt counts arc angles in sixteenths of a degree, starting at three o'clock: 90 * 16 is the
      // top, and a negative span runs clockwise. A fraction of 0.25 gives a span of -1440, a
      // quarter turn.
      p.drawArc(ring, 90 * 16, -static_cast<int>(fraction * 360 * 16));
      p.setPen(colors.text);
      p.setFont(kit::kitFont(kPercentFont));
      p.drawText(button, Qt::AlignCenter, QString::number(view.percent()));
    } else {
      // The arc keeps a quarter turn's length; its start moves clockwise as the animated angle
      // grows.
      const int start = static_cast<int>((90 - spin_.currentValue().toDouble()) * 16);
      p.drawArc(ring, start, -90 * 16);
    }
  }

  const QString text = bubbleText();
  if (text.isEmpty()) return;
  const QFont font = bubbleFont();
  const QFontMetrics fm(font);
  const QRectF bubble(button.right() + kGap, button.center().y() - 14, fm.horizontalAdvance(text) + 24, 28);
  kit::paintBoxShadow(p, bubble, 14, colors.menu.shadow, QPointF(0, 2), 8);
  p.setPen(Qt::NoPen);
  p.setBrush(colors.card);
  p.drawRoundedRect(bubble, 14, 14);
  p.setPen(view.stage == AppUpdateStage::Failed ? colors.danger : colors.text);
  p.setFont(font);
  p.drawText(bubble, Qt::AlignCenter, text);
}

}  // namespace hz::update

#include "moc_app_update_badge.cpp"

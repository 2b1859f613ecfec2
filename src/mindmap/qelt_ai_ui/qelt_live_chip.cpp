/*
 * Shows the state of a background run as a card floating over the parent widget. A new status or
 * permission goes through refresh, which alone decides on visibility, the spinner timer and
 * placement; paintEvent then draws from the stored text and the current spinner step. An event
 * filter on the parent keeps the card centred on resize. The sizes in sizeHint mirror the offsets
 * in paintEvent, so a change to one needs the same change in the other.
 */
#include "mindmap/qelt_ai_ui/qelt_live_chip.h"

#include "kit/ui/widget_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace hz::mindmap {

namespace {
constexpr int kChipTop = 16;
constexpr int kChipMaxWidth = 580;
constexpr int kChipHeight = 58;
constexpr int kChipBadge = 30;
constexpr int kChipPad = 14;

// Used for measuring and for painting alike, so that the measured widths hold for the drawn text.
QFont chipFont(const QWidget* w, int px, bool bold) {
  QFont f = kit::kitFont(kit::styleFor(w).fonts.body);
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

const QString kSyncedPill = QStringLiteral("已同步");
}  // namespace

QeltLiveChip::QeltLiveChip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qeltLiveChip"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Lets the canvas show through outside the rounded corners and around the shadow.
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  if (parent) parent->installEventFilter(this);
  // Twelve steps of 80 ms make one turn in 960 ms.
  spin_.setInterval(80);
  connect(&spin_, &QTimer::timeout, this, [this] {
    spinStep_ = (spinStep_ + 1) % 12;
    update();
  });
  hide();
}

// Keeps the derived text, not the status itself; no status clears it and so hides the chip.
void QeltLiveChip::setStatus(const std::optional<QeltLiveStatus>& status) {
  if (status) text_ = qeltLiveChipText(*status);
  else text_.reset();
  refresh();
}

void QeltLiveChip::setAllowed(bool allowed) {
  allowed_ = allowed;
  refresh();
}

void QeltLiveChip::refresh() {
  const bool shown = allowed_ && text_.has_value();
  const bool spinning = shown && text_->badge == QeltLiveChipText::Badge::spinner;
  // Starting an active timer again would restart its interval, so updates arriving faster than 80
  // ms would freeze the spinner.
  if (spinning && !spin_.isActive()) spin_.start();
  // Also covers a hidden chip, which then causes no repaints.
  if (!spinning) spin_.stop();
  setVisible(shown);
  if (shown) {
    // Resizes are ignored while the chip is hidden, and the text may have a new width, so the
    // position is worked out again here.
    place();
    raise();
    update();
  }
}

// A title 200 wide over a shorter subtitle gives 14 + 30 + 10 + 200 + 14 + 12 = 280. paintEvent
// then leaves 210 for the text. A synced pill with a 36 wide label adds 10 + 36 + 16 = 62.
QSize QeltLiveChip::sizeHint() const {
  if (!text_) return {0, 0};
  const QFontMetrics title(chipFont(this, 13, true));
  const QFontMetrics sub(chipFont(this, 11, false));
  int w = kChipPad + kChipBadge + 10 + std::max(title.horizontalAdvance(text_->title), sub.horizontalAdvance(text_->subtitle));
  if (text_->synced) w += 10 + QFontMetrics(chipFont(this, 11, true)).horizontalAdvance(kSyncedPill) + 16;
  // The card's inset and a little air, so that a text that fits is not cut.
  return {w + kChipPad + 12, kChipHeight};
}

// Takes the smallest of the wanted width, the cap and the parent's width less 24. A wanted 700 in
// a parent of 1000 becomes 580, placed at x = 210. A parent narrower than 24 gives width 0, not a
// negative one.
void QeltLiveChip::place() {
  if (!parentWidget()) return;
  const int room = std::max(0, parentWidget()->width() - 24);
  const int w = std::min({sizeHint().width(), kChipMaxWidth, room});
  setGeometry((parentWidget()->width() - w) / 2, kChipTop, w, kChipHeight);
}

bool QeltLiveChip::eventFilter(QObject* watched, QEvent* e) {
  // It keeps its place over the canvas when the canvas is resized.
  if (watched == parentWidget() && e->type() == QEvent::Resize && isVisible()) place();
  // The event is passed on, so the parent still handles its own resize.
  return QWidget::eventFilter(watched, e);
}

void QeltLiveChip::paintEvent(QPaintEvent*) {
  // A paint can arrive without a text; everything below dereferences it.
  if (!text_) return;
  const bool dark = kit::styleFor(this).colors.dark;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Leaves 2 pixels at the top and sides and 4 at the bottom, where the shadow, shifted down by 2,
  // needs the room.
  const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -4);
  // A soft shadow under a blue gradient card with a blue border.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, dark ? 70 : 28));
  p.drawRoundedRect(card.translated(0, 2), 14, 14);
  QLinearGradient g(card.topLeft(), card.bottomRight());
  g.setColorAt(0, dark ? QColor(0xFF1E3A8A) : QColor(0xFFEFF6FF));
  g.setColorAt(1, dark ? QColor(0xFF172554) : QColor(0xFFDBEAFE));
  p.setBrush(g);
  p.setPen(QPen(dark ? QColor(0xFF3B82F6) : QColor(0xFF93C5FD), 1));
  p.drawRoundedRect(card, 14, 14);

  const QColor accent = text_->badge == QeltLiveChipText::Badge::error ? QColor(0xFFEF4444)
                                                                       : (dark ? QColor(0xFF93C5FD) : QColor(0xFF2563EB));
  const QRectF badge(card.left() + kChipPad - 2, card.center().y() - kChipBadge / 2.0, kChipBadge, kChipBadge);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 40));
  p.drawEllipse(badge);
  const QPointF c = badge.center();
  switch (text_->badge) {
    case QeltLiveChipText::Badge::spinner: {
      // Twelve ticks, the leading one strongest.
      for (int i = 0; i < 12; ++i) {
        QColor tick = accent;
        // The tick just behind spinStep_ is opaque and the one at spinStep_ faintest: at step 3,
        // tick 2 gets 11/11 and tick 3 gets 0/11, which is alpha 0.15. Adding 12 keeps the
        // remainder from going negative.
        tick.setAlphaF(0.15 + 0.85 * ((i + 12 - spinStep_) % 12) / 11.0);
        p.save();
        p.translate(c);
        p.rotate(i * 30.0);
        p.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -5), QPointF(0, -9));
        p.restore();
      }
      break;
    }
    case QeltLiveChipText::Badge::sparkle: {
      QPainterPath star;
      // Four points at distance r; the control points close to the centre bend the sides inwards.
      const double r = 9, k = 2.6;
      star.moveTo(c + QPointF(0, -r));
      star.quadTo(c + QPointF(k, -k), c + QPointF(r, 0));
      star.quadTo(c + QPointF(k, k), c + QPointF(0, r));
      star.quadTo(c + QPointF(-k, k), c + QPointF(-r, 0));
      star.quadTo(c + QPointF(-k, -k), c + QPointF(0, -r));
      p.setBrush(accent);
      p.drawPath(star);
      break;
    }
    case QeltLiveChipText::Badge::error: {
      p.setBrush(accent);
      p.drawEllipse(c, 9, 9);
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(c + QPointF(0, -5), c + QPointF(0, 1));
      // The round cap turns this point into the dot of the exclamation mark.
      p.drawPoint(c + QPointF(0, 4.5));
      break;
    }
  }

  // Right limit of the texts, moved left of the pill when there is one.
  double right = card.right() - kChipPad;
  if (text_->synced) {
    const QFont pillFont = chipFont(this, 11, true);
    const double w = QFontMetrics(pillFont).horizontalAdvance(kSyncedPill) + 16;
    const QRectF pill(right - w, card.center().y() - 11, w, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(0xFF1D4ED8) : QColor(0xFFBFDBFE));
    p.drawRoundedRect(pill, 11, 11);
    p.setFont(pillFont);
    p.setPen(dark ? QColor(0xFFDBEAFE) : QColor(0xFF1E40AF));
    p.drawText(pill, Qt::AlignCenter, kSyncedPill);
    right = pill.left() - 10;
  }
  const double left = badge.right() + 10;
  // On a narrow chip the pill can leave less than nothing; the texts then get width 0.
  const double width = std::max(0.0, right - left);
  const QFont titleFont = chipFont(this, 13, true);
  const QFont subFont = chipFont(this, 11, false);
  p.setFont(titleFont);
  p.setPen(dark ? QColor(0xFFF1F5F9) : QColor(0xFF0F172A));
  p.drawText(QRectF(left, card.top() + 9, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(titleFont).elidedText(text_->title, Qt::ElideRight, qRound(width)));
  p.setFont(subFont);
  p.setPen(dark ? QColor(0xFFBFDBFE) : QColor(0xFF475569));
  p.drawText(QRectF(left, card.top() + 29, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(subFont).elidedText(text_->subtitle, Qt::ElideRight, qRound(width)));
}

}  // namespace hz::mindmap

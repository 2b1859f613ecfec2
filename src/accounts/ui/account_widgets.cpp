/*
 * Draws the account pages' buttons, glyphs and background by hand, in colours taken from the
 * current theme. AccountButton picks its frame, font and text colour by style, then paints either
 * pulsing dots or its glyph and label. CodeCountdownButton adds a timer on top and derives both
 * its text and its enabled state from the seconds left and a hold flag. Setters only store state
 * and ask for a repaint, so the look is decided in paintEvent alone.
 */
#include "accounts/ui/account_widgets.h"

#include "kit/ui/kit_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace hz::accounts {

AccountButton::AccountButton(const QString& text, Style style, QWidget* parent) : QAbstractButton(parent), style_(style) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  // Icon buttons stay out of the tab order, so an eye inside a password field does not take the
  // focus from it when clicked.
  setFocusPolicy(style == Style::Icon ? Qt::NoFocus : Qt::StrongFocus);
  if (style == Style::Filled || style == Style::Outlined || style == Style::Contrast)
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The base class is constructed first and reads idleText there; only afterwards is it moved into
// the member. The initial refresh() then sets the idle text and enabled state.
CodeCountdownButton::CodeCountdownButton(QString idleText, QString countText, Style style, QWidget* parent)
    : AccountButton(idleText, style, parent), idleText_(std::move(idleText)), countText_(std::move(countText)) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // After start(2) the label shows 2, the first tick shows 1, and the second reaches 0, which
    // brings back the idle text and enables the button. The third tick finds nothing left and
    // stops the timer, so the timer runs one tick longer than the visible countdown.
    if (left_ < 1) timer_.stop();
    else --left_;
    refresh();
  });
  refresh();
}

// Starting a running QTimer restarts its interval, so the first second is a full one even when a
// countdown is replaced.
void CodeCountdownButton::start(int seconds) {
  left_ = seconds;
  timer_.start();
  refresh();
}

void CodeCountdownButton::reset() {
  left_ = 0;
  timer_.stop();
  refresh();
}

// Holding is independent of the countdown: releasing the hold while seconds are left keeps the
// button disabled.
void CodeCountdownButton::setHeld(bool held) {
  held_ = held;
  refresh();
}

// The one place that decides text and enabled state. Anything set from outside with setText or
// setEnabled lasts only until the next tick or setter call. countText_ needs a %1 for the seconds:
// "%1秒" with 60 left gives "60秒".
void CodeCountdownButton::refresh() {
  setText(left_ > 0 ? countText_.arg(left_) : idleText_);
  setEnabled(left_ == 0 && !held_);
}

void AccountButton::setBusy(bool busy) {
  // Callers repeat the same value on each refresh; returning here keeps a running animation from
  // being touched.
  if (busy_ == busy) return;
  busy_ = busy;
  if (busy) {
    // The animation is created on first use, belongs to the button and loops until stopped. Being
    // busy does not disable the button; callers do that themselves.
    if (!anim_) {
      anim_ = new QVariantAnimation(this);
      anim_->setStartValue(0.0);
      anim_->setEndValue(1.0);
      anim_->setDuration(900);
      anim_->setLoopCount(-1);
      connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pulse_ = v.toDouble();
        update();
      });
    }
    anim_->start();
  } else if (anim_) {
    anim_->stop();
  }
  update();
}

QSize AccountButton::sizeHint() const {
  const QFontMetrics fm(kit::kitFont(style_ == Style::Filled ? 16 : 14, 600));
  // A glyph takes 26 pixels: 20 for the drawing and 6 of gap, the same figures paintEvent uses. A
  // filled button with text 64 wide asks for 64 + 48 = 112 by 52, or 138 by 52 with a glyph.
  const int glyph = glyph_ == Glyph::None ? 0 : 26;
  switch (style_) {
    case Style::Filled:
    case Style::Outlined:
    case Style::Contrast: return QSize(fm.horizontalAdvance(text()) + glyph + 48, 52);
    case Style::Icon: return QSize(40, 40);
    default: return QSize(fm.horizontalAdvance(text()) + glyph + 12, 32);
  }
}

void AccountButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors colors = kit::styleFor(this).colors;
  const bool dark = colors.dark;
  const QColor primary = colors.primary;
  const QColor onSurface = colors.pageText;
  const double fade = isEnabled() ? 1.0 : 0.45;
  // Inset by one pixel because the outline's 1.5 pen reaches 0.75 beyond the path and would be
  // clipped at the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QColor fg = onSurface;
  QFont font = kit::kitFont(14, 500);

  switch (style_) {
    case Style::Filled: {
      QLinearGradient g(r.topLeft(), r.topRight());
      g.setColorAt(0, kit::withAlpha(primary, fade));
      g.setColorAt(1, kit::withAlpha(colors.primarySecond, fade));
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
      // White where it reads on both ends of the gradient.
      fg = isEnabled() ? kit::readableOn(kit::labelOn(primary), colors.primarySecond) : QColor(Qt::white);
      font = kit::kitFont(16, 600);
      break;
    }
    case Style::Outlined: {
      // A chosen tile takes its accent; an unchosen one stays neutral.
      const QColor c = accent_.isValid() ? accent_ : primary;
      // The dynamic property "tile" counts only while no accent is set; giving the button an
      // accent is what marks it as chosen.
      const bool tile = !accent_.isValid() && property("tile").toBool();
      p.setPen(QPen(tile ? kit::withAlpha(onSurface, 0.2) : kit::withAlpha(c, 0.8 * fade), 1.5));
      // An accent always tints the fill, while without one the fill appears only under the mouse.
      // The tint is also passed to readableTextOn below, since it is part of what lies behind the
      // text.
      const QColor tint = accent_.isValid() ? kit::withAlpha(c, 0.14)
                                            : (underMouse() && isEnabled() ? kit::withAlpha(c, 0.08) : QColor(Qt::transparent));
      p.setBrush(tint);
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
      fg = tile ? kit::withAlpha(onSurface, 0.75) : kit::withAlpha(c, fade);
      // A disabled button keeps its faded colour; raising its contrast would make it look active.
      if (isEnabled()) fg = kit::readableTextOn(this, fg, tint);
      font = kit::kitFont(15, 600);
      break;
    }
    case Style::Contrast:
      p.setPen(Qt::NoPen);
      p.setBrush(kit::withAlpha(dark ? QColor(Qt::white) : QColor(Qt::black), fade));
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
      fg = dark ? QColor(Qt::black) : QColor(Qt::white);
      font = kit::kitFont(15, 600);
      break;
    case Style::Link:
      fg = isEnabled() ? kit::readableTextOn(this, primary) : kit::withAlpha(primary, fade);
      font = kit::kitFont(14, 600);
      break;
    case Style::Plain:
      fg = isEnabled() ? kit::readableTextOn(this, kit::withAlpha(onSurface, 0.7)) : kit::withAlpha(onSurface, 0.7 * fade);
      break;
    case Style::Icon:
      if (accent_.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent_);
        p.drawEllipse(r);
        fg = Qt::white;
      } else if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(onSurface, 0.08));
        p.drawEllipse(r);
      }
      // The glyph box is 22 wide, so stepping back 11 from the centre centres it. An icon button
      // is finished here: the dots, label and focus line below are for the other styles.
      paintAccountGlyph(p, glyph_, QRectF(r.center() - QPointF(11, 11), QSizeF(22, 22)), kit::withAlpha(fg, fade));
      return;
  }

  if (busy_) {
    // Three dots that pulse one after the other.
    const double d = 8;
    const QPointF c = r.center();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
      // Each dot lags 0.18 behind the one before, and subtracting the floor wraps negative values
      // into the range from 0 up to 1. With pulse_ at 0.1 the second dot gets -0.08, which becomes
      // 0.92, and an opacity of about 0.51. The opacity stays between 0.35 and 1, so no dot
      // vanishes.
      double phase = pulse_ - i * 0.18;
      phase -= std::floor(phase);
      const double a = 0.35 + 0.65 * std::sin(phase * M_PI);
      p.setBrush(kit::withAlpha(fg, a));
      p.drawEllipse(QPointF(c.x() + (i - 1) * 16, c.y()), d / 2, d / 2);
    }
    return;
  }

  p.setFont(font);
  const QFontMetricsF fm(font);
  const double textW = fm.horizontalAdvance(text());
  const double glyphW = glyph_ == Glyph::None ? 0 : 26;
  // Glyph and text are centred as one block. In a button 200 wide with text 60 wide and a glyph, x
  // is 100 - 43 = 57; the text starts at 83 and ends at 143.
  double x = r.center().x() - (textW + glyphW) / 2;
  if (glyph_ != Glyph::None) {
    paintAccountGlyph(p, glyph_, QRectF(x, r.center().y() - 10, 20, 20), fg);
    x += glyphW;
  }
  p.setPen(fg);
  // Two spare pixels keep rounding of the measured width from cutting off the last character.
  QRectF textBox(x, r.top(), textW + 2, r.height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
  // These two styles have no frame, so a dotted line under the text shows the keyboard focus.
  if (hasFocus() && (style_ == Style::Link || style_ == Style::Plain)) {
    p.setPen(QPen(kit::withAlpha(fg, 0.5), 1, Qt::DotLine));
    p.drawLine(QPointF(x, r.bottom() - 3), QPointF(x + textW, r.bottom() - 3));
  }
}

void paintAccountGlyph(QPainter& p, AccountButton::Glyph glyph, const QRectF& b, const QColor& color) {
  using G = AccountButton::Glyph;
  // Saved and restored because the pen and brush change here, and the caller goes on painting with
  // the same painter.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The stroke grows with the box but never gets thinner than 1.6: a box of 20 gives about 1.67,
  // and any box narrower than 19.2 gets the minimum.
  QPen pen(color, std::max(1.6, b.width() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Vertical offsets are fractions of the width too, so the shapes keep their proportions only in
  // a square box.
  const double w = b.width();
  const QPointF c = b.center();
  switch (glyph) {
    case G::None: break;
    case G::BackArrow:
      p.drawLine(QPointF(b.left() + w * 0.2, c.y()), QPointF(b.right() - w * 0.15, c.y()));
      p.drawPolyline(QPolygonF({QPointF(c.x() - w * 0.05, b.top() + w * 0.22), QPointF(b.left() + w * 0.2, c.y()),
                                QPointF(c.x() - w * 0.05, b.bottom() - w * 0.22)}));
      break;
    case G::Close:
      p.drawLine(b.topLeft() + QPointF(w * 0.25, w * 0.25), b.bottomRight() - QPointF(w * 0.25, w * 0.25));
      p.drawLine(b.topRight() + QPointF(-w * 0.25, w * 0.25), b.bottomLeft() + QPointF(w * 0.25, -w * 0.25));
      break;
    case G::Fingerprint:
      for (int i = 1; i <= 3; ++i) {
        const double rad = w * 0.14 * i;
        // Qt counts arc angles in sixteenths of a degree: each arc starts at 20 degrees and runs
        // 220 degrees counter-clockwise.
        p.drawArc(QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), 20 * 16, 220 * 16);
      }
      p.drawLine(c, c + QPointF(0, w * 0.3));
      break;
    case G::Apple: {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QRectF(b.left() + w * 0.15, b.top() + w * 0.3, w * 0.7, w * 0.65));
      p.drawEllipse(QRectF(c.x() - w * 0.02, b.top(), w * 0.2, w * 0.26));
      break;
    }
    case G::Devices:
      p.drawRoundedRect(QRectF(b.left() + w * 0.05, b.top() + w * 0.2, w * 0.62, w * 0.45), 2, 2);
      p.drawLine(QPointF(b.left() + w * 0.2, b.top() + w * 0.8), QPointF(b.left() + w * 0.52, b.top() + w * 0.8));
      p.drawRoundedRect(QRectF(b.left() + w * 0.72, b.top() + w * 0.35, w * 0.24, w * 0.5), 2, 2);
      break;
    case G::Eye:
    case G::EyeOff: {
      QPainterPath eye;
      eye.moveTo(b.left() + w * 0.05, c.y());
      // A quadratic curve reaches only halfway to its control point, so in a square box the upper
      // lid peaks at about 0.275 of the height, not at 0.05.
      eye.quadTo(c.x(), b.top() + w * 0.05, b.right() - w * 0.05, c.y());
      eye.quadTo(c.x(), b.bottom() - w * 0.05, b.left() + w * 0.05, c.y());
      p.drawPath(eye);
      p.drawEllipse(c, w * 0.13, w * 0.13);
      if (glyph == G::EyeOff) p.drawLine(b.topLeft() + QPointF(w * 0.15, w * 0.15), b.bottomRight() - QPointF(w * 0.15, w * 0.15));
      break;
    }
    case G::Camera:
      p.drawRoundedRect(QRectF(b.left() + w * 0.08, b.top() + w * 0.28, w * 0.84, w * 0.58), 3, 3);
      p.drawEllipse(QPointF(c.x(), c.y() + w * 0.07), w * 0.16, w * 0.16);
      p.drawLine(QPointF(c.x() - w * 0.15, b.top() + w * 0.28), QPointF(c.x() - w * 0.08, b.top() + w * 0.16));
      p.drawLine(QPointF(c.x() - w * 0.08, b.top() + w * 0.16), QPointF(c.x() + w * 0.15, b.top() + w * 0.16));
      break;
    case G::Male:
      p.drawEllipse(QPointF(b.left() + w * 0.4, b.top() + w * 0.6), w * 0.25, w * 0.25);
      p.drawLine(QPointF(b.left() + w * 0.58, b.top() + w * 0.42), QPointF(b.right() - w * 0.1, b.top() + w * 0.1));
      p.drawPolyline(QPolygonF({QPointF(b.right() - w * 0.38, b.top() + w * 0.1), QPointF(b.right() - w * 0.1, b.top() + w * 0.1),
                                QPointF(b.right() - w * 0.1, b.top() + w * 0.38)}));
      break;
    case G::Female:
      p.drawEllipse(QPointF(c.x(), b.top() + w * 0.35), w * 0.25, w * 0.25);
      p.drawLine(QPointF(c.x(), b.top() + w * 0.6), QPointF(c.x(), b.bottom() - w * 0.05));
      p.drawLine(QPointF(c.x() - w * 0.18, b.top() + w * 0.8), QPointF(c.x() + w * 0.18, b.top() + w * 0.8));
      break;
    case G::ZoomIn:
    case G::ZoomOut:
      p.drawEllipse(QPointF(b.left() + w * 0.42, b.top() + w * 0.42), w * 0.3, w * 0.3);
      p.drawLine(QPointF(b.left() + w * 0.64, b.top() + w * 0.64), b.bottomRight() - QPointF(w * 0.08, w * 0.08));
      p.drawLine(QPointF(b.left() + w * 0.28, b.top() + w * 0.42), QPointF(b.left() + w * 0.56, b.top() + w * 0.42));
      // Both magnifiers share the lens, handle and horizontal bar; the vertical bar turns the
      // minus into a plus.
      if (glyph == G::ZoomIn) p.drawLine(QPointF(b.left() + w * 0.42, b.top() + w * 0.28), QPointF(b.left() + w * 0.42, b.top() + w * 0.56));
      break;
  }
  p.restore();
}

// The gradient runs over the page's own height in its local coordinates, so `p` has to be painting
// on `page` itself. It fills the whole rectangle and must come before any other drawing.
void paintAccountBackground(QPainter& p, const QWidget* page) {
  const auto [top, bottom] = kit::colorsFor(page).backgroundGradient(kit::isDark(page));
  QLinearGradient g(0, 0, 0, page->height());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(page->rect(), g);
}

}  // namespace hz::accounts

#include "moc_account_widgets.cpp"

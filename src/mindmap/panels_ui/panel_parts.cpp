/*
 * Paints the panels' small controls by hand: line glyphs, chips and compact buttons. One glyph
 * routine serves the label, chip and button classes, which pass it a box and a colour; chips and
 * buttons look up the kit style on every paint. Their size hints and paint code repeat the same
 * paddings, so a change in one needs the matching change in the other, or labels get cut.
 */
#include "mindmap/panels_ui/panel_parts.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QWidget>

namespace hz::mindmap {

// Call it after the content widget is set: QScrollArea::setWidget turns the content's background
// fill on, and a content widget that is not there yet is skipped.
void makeSeeThrough(QScrollArea* scroll) {
  for (QWidget* w : {static_cast<QWidget*>(scroll), scroll->viewport(), scroll->widget()}) {
    if (!w) continue;
    w->setAutoFillBackground(false);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Base, Qt::transparent);
    w->setPalette(pal);
  }
}

void paintPanelGlyph(QPainter& p, PanelGlyph glyph, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  // The shapes below are drawn on a 24 by 24 grid, and the pen scales with them: a 12 px box gives
  // a factor of 0.5, so the 2-unit pen comes out 1 px wide. A box that is not square stretches the
  // glyph.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case PanelGlyph::tag: {
      QPainterPath path;
      path.moveTo(3, 4);
      path.lineTo(12, 4);
      path.lineTo(21, 13);
      path.lineTo(13, 21);
      path.lineTo(3, 12);
      path.closeSubpath();
      p.drawPath(path);
      p.setBrush(color);
      p.drawEllipse(QPointF(8, 9), 1.4, 1.4);
      break;
    }
    case PanelGlyph::bookmark: {
      QPainterPath path;
      path.moveTo(6, 3);
      path.lineTo(18, 3);
      path.lineTo(18, 21);
      path.lineTo(12, 16);
      path.lineTo(6, 21);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case PanelGlyph::history:
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // Starting at 100 degrees and spanning 300 ends at 40, which leaves a 60 degree gap at the
      // upper right.
      p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 300 * 16);
      p.drawLine(QPointF(12, 8), QPointF(12, 12));
      p.drawLine(QPointF(12, 12), QPointF(15, 14));
      p.drawLine(QPointF(4, 5), QPointF(5, 9));
      p.drawLine(QPointF(5, 9), QPointF(9, 8));
      break;
    case PanelGlyph::plus:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case PanelGlyph::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case PanelGlyph::check:
      p.drawLine(QPointF(5, 12.5), QPointF(10, 17.5));
      p.drawLine(QPointF(10, 17.5), QPointF(19, 7));
      break;
    case PanelGlyph::search:
      p.drawEllipse(QRectF(4, 4, 12, 12));
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      break;
    case PanelGlyph::chevron:
      p.drawLine(QPointF(9, 6), QPointF(15, 12));
      p.drawLine(QPointF(15, 12), QPointF(9, 18));
      break;
    case PanelGlyph::arrowUp:
      p.drawLine(QPointF(6, 15), QPointF(12, 9));
      p.drawLine(QPointF(12, 9), QPointF(18, 15));
      break;
    case PanelGlyph::arrowDown:
      p.drawLine(QPointF(6, 9), QPointF(12, 15));
      p.drawLine(QPointF(12, 15), QPointF(18, 9));
      break;
    case PanelGlyph::sparkle: {
      // Filled rather than stroked: the curves' control points lie one unit from the centre, which
      // pulls the sides inward into four thin points.
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      QPainterPath s;
      s.moveTo(12, 2);
      s.quadTo(13, 11, 22, 12);
      s.quadTo(13, 13, 12, 22);
      s.quadTo(11, 13, 2, 12);
      s.quadTo(11, 11, 12, 2);
      p.drawPath(s);
      break;
    }
    case PanelGlyph::target:
      p.drawEllipse(QRectF(4, 4, 16, 16));
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      break;
    case PanelGlyph::star: {
      QPainterPath s;
      for (int i = 0; i < 10; ++i) {
        // Even steps are tips at radius 9.5, odd ones notches at radius 4, 36 degrees apart. Step
        // 0 points straight up, at (12, 3); step 1 lands near (14.35, 9.26).
        const double r = i % 2 == 0 ? 9.5 : 4;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(12 + r * std::cos(a), 12.5 + r * std::sin(a));
        if (i == 0) s.moveTo(pt);
        else s.lineTo(pt);
      }
      s.closeSubpath();
      p.drawPath(s);
      break;
    }
    case PanelGlyph::floating:
      p.drawRoundedRect(QRectF(3, 7, 13, 10), 3, 3);
      p.drawLine(QPointF(16, 12), QPointF(21, 12));
      p.drawEllipse(QPointF(21, 12), 0.8, 0.8);
      break;
    case PanelGlyph::link:
      p.drawRoundedRect(QRectF(3, 9, 10, 6), 3, 3);
      p.drawRoundedRect(QRectF(11, 9, 10, 6), 3, 3);
      break;
  }
  p.restore();
}

GlyphLabel::GlyphLabel(PanelGlyph glyph, int size, QColor color, QWidget* parent)
    : QWidget(parent), glyph_(glyph), color_(color) {
  setFixedSize(size, size);
  // Clicks and hover pass through to the widget underneath, so a label placed on a clickable row
  // does not block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphLabel::setColor(QColor c) {
  color_ = c;
  update();
}

void GlyphLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPanelGlyph(p, glyph_, QRectF(rect()), color_);
}

TagChip::TagChip(const QString& text, Kind kind, bool selected, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), selected_(selected) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFont(kit::kitFont(kit::FontSpec{13, 500}));
  // Keeps the full text reachable when the painted label is elided.
  setToolTip(kit::plainToolTip(text));
}

// Text counts for at most 300 px, plus 20 of padding and 16 for a mark. A 50 px text on a
// removable chip asks for 86 px, and painting leaves 86 - 10 - 26 = 50 for it.
QSize TagChip::sizeHint() const {
  const QFontMetrics fm(font());
  const bool mark = kind_ == Kind::removable || selected_;
  return QSize(std::min(fm.horizontalAdvance(text()), 300) + 20 + (mark ? 16 : 0), 28);
}

void TagChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QColor accent = s.colors.primary;
  const bool on = kind_ == Kind::removable || selected_;
  // The half-pixel inset centres the 1 px outline on pixels, which keeps it sharp and inside the
  // widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = on ? kit::withAlpha(accent, s.colors.dark ? 0.28 : 0.12) : s.colors.subtle;
  // A factor below 100 makes darker() lighten, so hovering brightens the chip in the dark theme
  // and darkens it slightly in the light one.
  if (underMouse()) fill = fill.darker(s.colors.dark ? 80 : 106);
  p.setPen(QPen(on ? kit::withAlpha(accent, 0.55) : kit::withAlpha(s.colors.text, 0.12), 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, 14, 14);
  int x = 10;
  if (kind_ == Kind::selectable && selected_) {
    paintPanelGlyph(p, PanelGlyph::check, QRectF(x, 8, 12, 12), accent);
    x += 16;
  }
  const QColor textColor =
      kit::readableTextOn(this, on ? (s.colors.dark ? accent.lighter(150) : accent.darker(110)) : s.colors.textSecondary, fill);
  p.setPen(textColor);
  p.setFont(font());
  // The close mark starts 22 px from the right edge; reserving 26 keeps a 4 px gap between it and
  // the text.
  const int room = width() - x - (kind_ == Kind::removable ? 26 : 10);
  p.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font()).elidedText(text(), Qt::ElideRight, room));
  if (kind_ == Kind::removable) paintPanelGlyph(p, PanelGlyph::close, QRectF(width() - 22, 9, 10, 10), textColor);
}

PanelButton::PanelButton(const QString& text, Look look, int height, QWidget* parent)
    : QAbstractButton(parent), look_(look), height_(height) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFont(kit::kitFont(kit::FontSpec{height_ <= 24 ? 12.0 : 13.0, look == Look::filled ? 600 : 500}));
  // A click leaves the keyboard focus where it was, for instance in a text input next to the
  // button.
  setFocusPolicy(Qt::NoFocus);
}

// The weight depends on the look, so the font is chosen again as in the constructor; the size hint
// depends on both and must be announced as changed.
void PanelButton::setLook(Look look) {
  look_ = look;
  setFont(kit::kitFont(kit::FontSpec{height_ <= 24 ? 12.0 : 13.0, look == Look::filled ? 600 : 500}));
  updateGeometry();
  update();
}

// Affects colour alone, so a repaint is enough; the danger colour overrides it while painting.
void PanelButton::setAccent(std::optional<QColor> accent) {
  accent_ = accent;
  update();
}

void PanelButton::setGlyph(std::optional<PanelGlyph> glyph) {
  glyph_ = glyph;
  updateGeometry();
  update();
}

void PanelButton::setDanger(bool danger) {
  danger_ = danger;
  update();
}

// With height 28, a 40 px text and a glyph, an outlined button asks for 40 + 20 + 14 + 4 = 78 px.
// An icon button is a square and ignores its text.
QSize PanelButton::sizeHint() const {
  if (look_ == Look::icon) return QSize(height_, height_);
  const int textW = QFontMetrics(font()).horizontalAdvance(text());
  const int pad = look_ == Look::link ? 2 : 10;
  return QSize(textW + 2 * pad + (glyph_ ? height_ / 2 + 4 : 0), height_);
}

void PanelButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QColor accent = danger_ ? s.colors.danger : accent_.value_or(s.colors.primary);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = height_ / 2.0;
  QColor fg = s.colors.textSecondary;
  if (!isEnabled()) fg = s.colors.textFaint;
  switch (look_) {
    case Look::filled:
      p.setPen(Qt::NoPen);
      p.setBrush(underMouse() ? accent.lighter(110) : accent);
      p.drawRoundedRect(r, radius, radius);
      // The label colour is derived from the same fill that was just painted, including its hover
      // shade, so the two must change together.
      fg = kit::labelOn(underMouse() ? accent.lighter(110) : accent);
      break;
    case Look::outlined:
      p.setPen(QPen(underMouse() ? accent : kit::withAlpha(s.colors.text, s.colors.dark ? 0.25 : 0.18), 1));
      p.setBrush(underMouse() ? kit::withAlpha(accent, 0.08) : Qt::transparent);
      p.drawRoundedRect(r, radius, radius);
      break;
    case Look::link: fg = isEnabled() ? kit::readableTextOn(this, accent) : fg; break;
    case Look::icon:
      if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(danger_ ? kit::withAlpha(s.colors.danger, 0.15) : s.colors.menu.iconHover);
        p.drawEllipse(r);
      }
      fg = underMouse() && danger_ ? s.colors.danger : s.colors.textCaption;
      break;
  }
  // The icon look centres its glyph at 0.6 of the height, 12 px in a 20 px button, and returns
  // before any text is drawn.
  if (look_ == Look::icon) {
    if (glyph_) {
      const double g = height_ * 0.6;
      paintPanelGlyph(p, *glyph_, QRectF((width() - g) / 2, (height() - g) / 2, g, g), fg);
    }
    return;
  }
  int x = look_ == Look::link ? 2 : 10;
  if (glyph_) {
    const double g = height_ / 2.0;
    paintPanelGlyph(p, *glyph_, QRectF(x, (height() - g) / 2, g, g), fg);
    // Truncating matches the integer division in sizeHint(): at height 25 both count 12 px for the
    // glyph.
    x += static_cast<int>(g) + 4;
  }
  p.setPen(fg);
  p.setFont(font());
  p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace hz::mindmap

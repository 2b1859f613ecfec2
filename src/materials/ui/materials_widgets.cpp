/*
 * Paints and builds the small parts the material pages share. Painted widgets read their colours
 * from kit::styleFor at each paint and store none of the theme's, so the next repaint shows a
 * changed theme. Labels instead register a callback that sets their text colour again. Clicks are
 * left to the owner, through onTap or the buttons the top bar exposes.
 */
#include "materials/ui/materials_widgets.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace hz::materials {

MaterialCard::MaterialCard(CardFill fill, QWidget* parent, QColor tint) : QWidget(parent), fill_(fill), tint_(tint) {}

void MaterialCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  // The half-pixel inset keeps the 1-pixel outline, which is centred on the path, inside the
  // widget: a card 100 wide gets a path from 0.5 to 99.5.
  const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
  switch (fill_) {
    case CardFill::Plain:
      p.fillPath(path, c.card);
      p.strokePath(path, QPen(c.dark ? c.cardBorder : QColor(0, 0, 0, 18), 1));
      break;
    case CardFill::Tint: {
      // An invalid tint means the theme colour of this paint; the alpha set below replaces one the
      // tint came with.
      QColor t = tint_.isValid() ? tint_ : c.primary;
      t.setAlphaF(c.dark ? 0.22 : 0.10);
      p.fillPath(path, t);
      break;
    }
    case CardFill::Amber: {
      QColor fillColor = c.warning;
      fillColor.setAlphaF(c.dark ? 0.18 : 0.10);
      p.fillPath(path, fillColor);
      QColor border = c.warning;
      border.setAlphaF(0.55);
      p.strokePath(path, QPen(border, 1));
      break;
    }
  }
}

void MaterialCard::mousePressEvent(QMouseEvent* e) {
  // Accepting the press makes the card receive the release as well; without a handler the press
  // goes on to the parent.
  if (onTap) e->accept();
  else QWidget::mousePressEvent(e);
}

void MaterialCard::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the card, after dragging off it, cancels the tap.
  if (onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap();
}

GlyphBox::GlyphBox(QString glyph, QWidget* parent, QColor accent, int size)
    : QWidget(parent), glyph_(std::move(glyph)), accent_(accent) {
  setFixedSize(size, size);
}

void GlyphBox::setGlyph(QString glyph, QColor accent) {
  glyph_ = std::move(glyph);
  accent_ = accent;
  update();
}

void GlyphBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QColor accent = accent_.isValid() ? accent_ : c.primary;
  QColor fill = accent;
  fill.setAlphaF(c.dark ? 0.26 : 0.14);
  p.fillPath(kit::roundedPath(QRectF(rect()), 10), fill);
  p.setPen(kit::readableTextOn(this, accent, fill));
  // The glyph grows with the box: 40 high gives size 18.
  p.setFont(kit::kitFont(height() * 0.45, 700));
  p.drawText(rect(), Qt::AlignCenter, glyph_);
}

PillButton::PillButton(const QString& text, QWidget* parent, bool primary) : QPushButton(text, parent), primary_(primary) {
  setCursor(Qt::PointingHandCursor);
  setFont(kit::kitFont(13, primary ? 700 : 600));
}

QSize PillButton::sizeHint() const {
  const QFontMetrics fm(font());
  // Leaves 14 on each side of the text and 7 above and below, with 32 as the least height: a font
  // 16 high gives 30, raised to 32, and one 20 high gives 34.
  return QSize(fm.horizontalAdvance(text()) + 28, std::max(32, fm.height() + 14));
}

void PillButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  // Half the height makes fully round ends until the cap: 30 high gives radius 15, 40 high stays
  // at 16.
  const QPainterPath path = kit::roundedPath(r, std::min(r.height() / 2, 16.0));
  const bool filled = primary_ || isChecked();
  QColor fill;
  QColor ink;
  // Disabled is tested first, so a primary or checked button loses its theme fill too.
  if (!isEnabled()) {
    fill = c.disabledFill;
    ink = c.textCaption;
  } else if (filled) {
    fill = c.primary;
    ink = kit::readableTextOn(this, c.onPrimary, c.primary);
  } else {
    fill = c.primary;
    fill.setAlphaF(c.dark ? 0.22 : 0.10);
    ink = kit::readableTextOn(this, c.dark ? c.text : c.primary, fill);
  }
  p.fillPath(path, fill);
  // Darkens the fill before the text is drawn, so the ink keeps its colour.
  if (isDown()) p.fillPath(path, QColor(0, 0, 0, 40));
  if (hasFocus()) p.strokePath(path, QPen(c.primary.lighter(130), 1.5));
  p.setPen(ink);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

QLabel* themedLabel(const QString& text, QWidget* parent, double size, int weight, TextRole role) {
  auto* l = new QLabel(text, parent);
  // Plain text shows a name that contains tags as typed; by default Qt guesses and may render it
  // as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(size, weight));
  kit::followTextColor(l, [role](const kit::KitStyle& s) {
    switch (role) {
      case TextRole::Title: return s.colors.text;
      case TextRole::Body: return s.colors.textSecondary;
      case TextRole::Caption: return s.colors.textCaption;
    }
    return s.colors.text;
  });
  return l;
}

QLabel* statusLabel(const QString& text, QWidget* parent, double size, int weight, QColor color) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(size, weight));
  // The colour is worked out again at a theme change, since what counts as readable depends on the
  // background.
  kit::onThemeChange(l, [l, color] { kit::setTextColor(l, kit::readableTextOn(l, color)); });
  return l;
}

MaterialTopBar::MaterialTopBar(const QString& title, const QString& subtitle, const QString& reportTip, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 8, 8);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("materialsBack"));
  back_->setText(QStringLiteral("‹"));
  back_->setToolTip(QStringLiteral("返回"));
  back_->setAutoRaise(true);
  back_->setFont(kit::kitFont(22, 500));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  title_ = themedLabel(title, this, 18, 700, TextRole::Title);
  title_->setObjectName(QStringLiteral("materialsTitle"));
  subtitle_ = themedLabel(subtitle, this, 12, 500, TextRole::Caption);
  subtitle_->setObjectName(QStringLiteral("materialsSubtitle"));
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  report_ = new QToolButton(this);
  report_->setObjectName(QStringLiteral("materialsReport"));
  report_->setText(QStringLiteral("⚑"));
  report_->setToolTip(reportTip);
  report_->setAutoRaise(true);
  report_->setFont(kit::kitFont(18, 500));
  row->addWidget(back_);
  // The stretch gives the texts the spare width and keeps the flag at the far edge.
  row->addLayout(texts, 1);
  row->addWidget(report_);
}

}  // namespace hz::materials

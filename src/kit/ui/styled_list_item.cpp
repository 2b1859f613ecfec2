/*
 * Lays out a list row as an optional icon, a text column and a trailing widget, and paints the
 * rounded card behind them. cardRect() is the one source for the card's geometry: painting and
 * hit-testing both use it, so the outer margin neither shows the card nor takes taps. Text colours
 * are copied into the labels' palettes and refreshed on palette changes, while the card's colours
 * are read again at each paint. A tap needs a left press and then a release, both inside the card.
 */
#include "kit/ui/styled_list_item.h"

#include "kit/core/material_scheme.h"
#include "kit/ui/fit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace hz::kit {

namespace {

// Without a colour of its own the icon takes the primary colour at paint time, so it follows a
// theme change with no stored copy to refresh.
class IconBox : public QWidget {
 public:
  IconBox(KitIcon icon, std::optional<QColor> color, int size, QWidget* parent)
      : QWidget(parent), icon_(icon), color_(color) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintKitIcon(p, icon_, QRectF(rect()), color_.value_or(colorsFor(this).primary()));
  }

 private:
  KitIcon icon_;
  std::optional<QColor> color_;
};

// The scheme's colours as the application theme sets them (surface, on-surface and the
// outline variant come from the window palette; see the root application).
QColor surfaceOf(const QWidget* w) { return w->palette().color(QPalette::Base); }
QColor onSurfaceOf(const QWidget* w) { return w->palette().color(QPalette::Text); }
QColor onSurfaceVariantOf(const QWidget* w) { return w->palette().color(QPalette::PlaceholderText); }
QColor outlineVariantOf(const QWidget* w) { return w->palette().color(QPalette::Mid); }

}  // namespace

StyledListItem::StyledListItem(Options options, QWidget* parent)
    : GlassDropdownSpotlight(nullptr, KitMetrics().listItem.outer, parent), options_(std::move(options)) {
  setCursor(Qt::PointingHandCursor);
  setObjectName(QStringLiteral("StyledListItem"));
  const KitStyle s = styleFor(this);
  const KitMetrics::ListItem& m = s.metrics.listItem;
  auto* row = new QHBoxLayout(this);
  // The children must clear both the margin outside the card and the padding inside it; with the
  // padding alone they would overlap the card's edge.
  row->setContentsMargins(m.outer + QMargins(m.padding, m.padding, m.padding, m.padding));
  row->setSpacing(0);
  if (options_.icon) {
    icon_ = new IconBox(*options_.icon, options_.iconColor, m.icon, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addSpacing(m.iconGap);
  }
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(0);
  const FontSpec titleFont = s.fonts.listItem.title;
  title_ = new AdaptiveTitleText(options_.title, titleFont.pixelSize, titleFont.weight, 2, 0.8, this);
  // Ignored keeps a long title's width hint from widening the row, so the title gets what the
  // stretch leaves. The new policy replaces the label's own, so height-for-width has to be
  // switched on again.
  QSizePolicy tp(QSizePolicy::Ignored, QSizePolicy::Preferred);
  tp.setHeightForWidth(true);
  title_->setSizePolicy(tp);
  titleRow->addWidget(title_, 1);
  if (options_.titleBadge) {
    titleRow->addSpacing(m.badgeGap);
    titleRow->addWidget(options_.titleBadge, 0, Qt::AlignVCenter);
  }
  col->addLayout(titleRow);
  if (!options_.subtitle.isEmpty()) {
    col->addSpacing(m.subtitleGap);
    subtitle_ = new QLabel(options_.subtitle, this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(kitFont(s.fonts.listItem.subtitle));
    subtitle_->setWordWrap(true);
    col->addWidget(subtitle_);
  }
  row->addLayout(col, 1);
  trailing_ = options_.trailing ? options_.trailing
                                : new IconBox(KitIcon::ArrowForward, s.colors.listItem.arrow, m.arrow, this);
  // A trailing widget from the caller becomes a child here and is destroyed with the row.
  trailing_->setParent(this);
  row->addWidget(trailing_, 0, Qt::AlignVCenter);
  applyColours();
}

QRect StyledListItem::cardRect() const { return rect().marginsRemoved(styleFor(this).metrics.listItem.outer); }

void StyledListItem::applyColours() {
  QPalette tp = title_->palette();
  tp.setColor(QPalette::WindowText, onSurfaceOf(this));
  title_->setPalette(tp);
  if (subtitle_) {
    QPalette sp = subtitle_->palette();
    sp.setColor(QPalette::WindowText, onSurfaceVariantOf(this));
    subtitle_->setPalette(sp);
  }
}

void StyledListItem::changeEvent(QEvent* e) {
  // A move to another parent can change the inherited palette too, so it refreshes the labels as
  // well.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) applyColours();
  QWidget::changeEvent(e);
}

void StyledListItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card(cardRect());
  const KitStyle s = styleFor(this);
  const KitMetrics::ListItem& m = s.metrics.listItem;
  const bool dark = s.colors.dark;
  if (!dark) paintBoxShadow(p, card, m.radius, s.colors.listItem.shadow, m.shadowOffset, m.shadowBlur);
  p.setBrush(surfaceOf(this));
  p.setPen(dark ? QPen(outlineVariantOf(this), 1) : Qt::NoPen);
  // The dark outline is centred on its path, so half a pixel of inset keeps it on whole pixels: a
  // card starting at x = 16 has its line from 16 to 17.
  p.drawRoundedRect(dark ? card.adjusted(0.5, 0.5, -0.5, -0.5) : card, m.radius, m.radius);
}

void StyledListItem::mousePressEvent(QMouseEvent* e) {
  pressed_ = cardRect().contains(e->position().toPoint()) && e->button() == Qt::LeftButton;
  e->accept();
}

void StyledListItem::mouseReleaseEvent(QMouseEvent* e) {
  const bool inside = cardRect().contains(e->position().toPoint());
  if (pressed_ && inside) Q_EMIT tapped();
  pressed_ = false;
  e->accept();
}

}  // namespace hz::kit

#include "moc_styled_list_item.cpp"

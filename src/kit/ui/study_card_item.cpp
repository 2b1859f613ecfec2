/*
 * Shows a tappable card with an icon tile, a title, an optional subtitle and badge, and an arrow,
 * and passes left and right clicks to callbacks. The setters change the labels, and restyle()
 * looks up the theme, recolours the labels and keeps the card and border colours that paintEvent()
 * then uses. It runs at construction, on palette and parent changes, and when the highlight or
 * badge changes.
 */
#include "kit/ui/study_card_item.h"

#include "kit/ui/widget_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace hz::kit {

// The subtitle and badge start hidden and appear once they are given text. The labels let the
// mouse through, so a click on them is handled by the card.
StudyCardItem::StudyCardItem(const QString& title, const QString& icon, const QColor& color,
                             std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), color_(color), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("StudyCardItem"));
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(64);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  tile_ = new QLabel(icon, this);
  tile_->setObjectName(QStringLiteral("studyCardIcon"));
  tile_->setAlignment(Qt::AlignCenter);
  tile_->setFixedSize(40, 40);
  QFont tf = tile_->font();
  tf.setPixelSize(20);
  tile_->setFont(tf);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("studyCardTitle"));
  title_->setWordWrap(true);
  title_->setMaximumHeight(title_->fontMetrics().lineSpacing() * 2 + 4);
  QFont f = title_->font();
  f.setPixelSize(15);
  f.setBold(true);
  title_->setFont(f);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("studyCardSubtitle"));
  subtitle_->setTextFormat(Qt::PlainText);
  QFont sf = subtitle_->font();
  sf.setPixelSize(12);
  subtitle_->setFont(sf);
  subtitle_->hide();
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("studyCardBadge"));
  badge_->hide();
  arrow_ = new QLabel(QStringLiteral("›"), this);
  for (QLabel* l : {tile_, title_, subtitle_, badge_, arrow_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(tile_);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  row->addWidget(badge_);
  row->addWidget(arrow_);
  restyle();
}

QString StudyCardItem::title() const { return title_->text(); }

void StudyCardItem::setSubtitle(const QString& text) {
  subtitle_->setText(text);
  subtitle_->setVisible(!text.isEmpty());
}

// isHidden() reports the label's own hidden state, whereas isVisible() would also be false, and
// the text seem missing, while the card itself is not on screen.
QString StudyCardItem::subtitle() const { return subtitle_->isHidden() ? QString() : subtitle_->text(); }

void StudyCardItem::setHighlighted(bool on) {
  if (highlighted_ == on) return;
  highlighted_ = on;
  restyle();
}

// Goes in just before the arrow, so several widgets stand after the badge in the order they were
// added.
void StudyCardItem::addTrailing(QWidget* w) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  row->insertWidget(row->indexOf(arrow_), w);
}

QString StudyCardItem::badge() const { return badge_->isHidden() ? QString() : badge_->text(); }

void StudyCardItem::setBadge(const QString& text, const QColor& color) {
  badge_->setText(text);
  badgeColor_ = color;
  badge_->setVisible(!text.isEmpty());
  restyle();
}

// An ignored press would go on to the parent, and the release with it. Accepting it brings the
// release to this card.
void StudyCardItem::mousePressEvent(QMouseEvent* e) { e->accept(); }

void StudyCardItem::mouseReleaseEvent(QMouseEvent* e) {
  // Sliding off the card before letting go cancels the click.
  if (!rect().contains(e->position().toPoint())) return;
  if (e->button() == Qt::LeftButton && onTap_) onTap_();
  else if (e->button() == Qt::RightButton && onSecondary_) onSecondary_(e->globalPosition().toPoint());
}

// Colours are set on each label directly, so they have to be renewed when the palette or the
// parent changes.
void StudyCardItem::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) restyle();
}

void StudyCardItem::restyle() {
  // Setting the colours changes the palette, which would bring us here again.
  if (restyling_) return;
  // Puts the flag back on any way out of the function, so a later theme change is not shut out.
  const QScopedValueRollback guard(restyling_, true);
  const KitStyle style = styleFor(this);
  card_ = style.colors.card;
  border_ = style.colors.cardBorder;
  setTextColor(tile_, color_);
  setTextColor(title_, style.colors.text);
  setTextColor(arrow_, style.colors.textCaption);
  setTextColor(subtitle_, style.colors.textCaption);
  // A badge's own colour, deepened or lightened where it would not read on the card.
  if (badgeColor_.isValid()) setTextColor(badge_, readableOn(badgeColor_, style.colors.card));
  update();
}

// Painted rather than styled: a style sheet per card made a list of a few dozen cards slow to build.
void StudyCardItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = highlighted_ ? 2 : 1;
  p.setPen(QPen(highlighted_ ? color_ : border_, w));
  p.setBrush(card_);
  // Moving in by half the pen keeps the whole border inside the widget: 1 for the highlighted
  // width of 2, 0.5 otherwise.
  p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 14, 14);
  QColor tint = color_;
  tint.setAlphaF(0.14);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  // Painted here because children are drawn after their parent, so the icon label comes out on top
  // of its tinted tile.
  p.drawRoundedRect(QRectF(tile_->geometry()), 10, 10);
}

}  // namespace hz::kit

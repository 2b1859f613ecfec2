/*
 * Builds a page that offers two ways of saving and paints each option card by hand.
 * addCompactSaveAsPage fills the caller's column and hands the cards back, while taps leave
 * through the callbacks in the choices. A card keeps the chosen state it was constructed with, so
 * a new choice shows once the page is built again. Measuring and painting take the description's
 * rectangle from the same helper, which keeps a card's height in step with what is drawn in it.
 */
#include "mindmap/chrome_ui/compact_save_as_page.h"

#include "kit/ui/box_look.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/widget_theme.h"
#include "mindmap/annotations/annotation_kinds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// Pixel sizes shared by the measuring and the painting below, so a change here moves both
// together.
constexpr int kPad = 12;
constexpr int kTile = 36;
constexpr int kGap = 10;
constexpr int kTitlePx = 14;
constexpr int kTextPx = 12;
constexpr int kTagPx = 11;
constexpr int kTagHeight = 20;

QFont sized(int px, int weight = 400) { return kit::kitFont(px, weight); }

}  // namespace

SaveAsOptionCard::SaveAsOptionCard(QString glyph, QString title, QString description, QList<Tag> tags, QColor accent,
                                   bool chosen, QWidget* parent)
    : QAbstractButton(parent),
      glyph_(std::move(glyph)),
      title_(std::move(title)),
      description_(std::move(description)),
      tags_(std::move(tags)),
      accent_(std::move(accent)),
      chosen_(chosen) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(title_);
  // A click does not toggle the card: the framed look comes from chosen_ alone, and the tap is
  // just reported by the clicked signal.
  setCheckable(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The text starts right of the icon tile and wraps before the right padding. At width 320, left is
// 12 + 36 + 10 = 58 and the text gets 320 - 58 - 12 = 250. The floor of 40 keeps the wrapping
// width positive on a very narrow card.
QRect SaveAsOptionCard::descriptionRect(int width) const {
  const int left = kPad + kTile + kGap;
  const int textWidth = std::max(40, width - left - kPad);
  const QFontMetrics fm(sized(kTextPx));
  const QRect bound = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, description_);
  return QRect(left, kPad + kTitlePx + 10, textWidth, bound.height());
}

int SaveAsOptionCard::heightForWidth(int width) const {
  const QRect d = descriptionRect(width);
  // QRect::bottom() is top + height - 1, and paintEvent starts the tags 8 below it. A description
  // 32 high gives 36 + 32 - 1 = 67, so the card is 67 + 8 + 20 + 12 = 107 high. The tag row is
  // counted even for a card without tags.
  return std::max(kPad + kTile + kPad, d.bottom() + 8 + kTagHeight + kPad);
}

QSize SaveAsOptionCard::sizeHint() const {
  // Before a layout has sized the card its width says little, so the hint is measured at 320 or
  // wider.
  const int w = std::max(width(), 320);
  return {w, heightForWidth(w)};
}

void SaveAsOptionCard::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset of 1.5 leaves room for the chosen card's pen, which reaches 1.25 outside the line it
  // follows.
  const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  QColor fill = s.colors.card;
  if (chosen_) {
    fill = accent_;
    fill.setAlphaF(0.08);
  }
  p.setPen(QPen(chosen_ ? accent_ : s.colors.disabledFill, chosen_ ? 2.5 : 1));
  p.setBrush(fill);
  p.drawRoundedRect(frame, 12, 12);

  // The icon tile.
  const QRectF tile(kPad, kPad, kTile, kTile);
  QColor tileFill = accent_;
  tileFill.setAlphaF(0.14);
  p.setPen(Qt::NoPen);
  p.setBrush(tileFill);
  p.drawRoundedRect(tile, 9, 9);
  p.setPen(kit::readableTextOn(this, accent_, tileFill));
  p.setFont(sized(17, 600));
  p.drawText(tile, Qt::AlignCenter, glyph_);

  // The title and its round check mark.
  const int left = kPad + kTile + kGap;
  const QRect check(width() - kPad - 18, kPad, 18, 18);
  p.setFont(sized(kTitlePx, 600));
  p.setPen(s.colors.pageText);
  // The title ends 6 before the check mark and is elided there: at width 320 the mark starts at
  // 290, which leaves the title 290 - 6 - 58 = 226.
  const QRect titleRect(left, kPad - 1, check.left() - 6 - left, kTitlePx + 6);
  p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(title_, Qt::ElideRight, titleRect.width()));
  p.setPen(QPen(chosen_ ? accent_ : s.colors.pageTextFaint, 1.6));
  p.setBrush(chosen_ ? accent_ : QColor(Qt::transparent));
  p.drawEllipse(QRectF(check).adjusted(1, 1, -1, -1));
  if (chosen_) {
    QPainterPath tick;
    // Offsets are taken from the mark's 18 px square. With its corner at (290, 12) the stroke runs
    // (295, 20.5), (298, 23.5), (303, 18).
    tick.moveTo(check.left() + 5, check.center().y() + 0.5);
    tick.lineTo(check.left() + 8, check.center().y() + 3.5);
    tick.lineTo(check.right() - 4, check.top() + 6);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }

  // The description and the tags.
  const QRect d = descriptionRect(width());
  p.setFont(sized(kTextPx));
  p.setPen(s.colors.pageTextSecondary);
  p.drawText(d, Qt::TextWordWrap, description_);
  p.setFont(sized(kTagPx, 500));
  // Tags run in a single line, as heightForWidth reserves one tag row; each pill is its text plus
  // 7 on both sides, with 6 between pills.
  int x = left;
  const int y = d.bottom() + 8;
  for (const Tag& t : tags_) {
    const int w = p.fontMetrics().horizontalAdvance(t.text) + 14;
    QColor tagFill = t.color;
    tagFill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(tagFill);
    p.drawRoundedRect(QRectF(x, y, w, kTagHeight), kTagHeight / 2.0, kTagHeight / 2.0);
    p.setPen(kit::readableTextOn(this, t.color, tagFill));
    p.drawText(QRect(x, y, w, kTagHeight), Qt::AlignCenter, t.text);
    x += w + 6;
  }
}

// The widgets are children of `parent`, while `column` only places them. Both callbacks are copied
// into the connections, so `choices` may be a temporary, and either callback may be empty.
QList<SaveAsOptionCard*> addCompactSaveAsPage(QVBoxLayout* column, QWidget* parent, const CompactSaveAsChoices& choices) {
  const kit::KitStyle s = kit::styleFor(parent);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* back = new QToolButton(parent);
  back->setText(QStringLiteral("‹ 返回"));
  back->setAccessibleName(QStringLiteral("返回"));
  back->setFocusPolicy(Qt::NoFocus);
  back->setCursor(Qt::PointingHandCursor);
  kit::BoxLook look;
  look.text = kit::fixedColor(kit::readableTextOn(parent, choices.accent));
  look.textAsGiven = true;
  look.padding = QMargins(4, 2, 8, 2);
  kit::useBoxLook(back, look);
  back->setFont(sized(13));
  QObject::connect(back, &QAbstractButton::clicked, parent, [f = choices.back] {
    if (f) f();
  });
  header->addWidget(back);
  auto* title = new QLabel(QStringLiteral("另存为思维簿 (.qmind)"), parent);
  title->setObjectName(QStringLiteral("CompactSaveAsTitle"));
  title->setFont(sized(15, 600));
  kit::setTextColor(title, s.colors.pageText);
  header->addWidget(title, 1);
  column->addLayout(header);

  auto* prompt = new QLabel(QStringLiteral("请选择另存为是否包含所有智能学习内容："), parent);
  prompt->setWordWrap(true);
  prompt->setFont(sized(13));
  kit::setTextColor(prompt, s.colors.pageTextSecondary);
  column->addWidget(prompt);

  QList<SaveAsOptionCard::Tag> kinds;
  // The tag colours are fixed here for the light or dark style of the moment, whereas a card reads
  // its own text colours at each paint; after a theme switch the tags follow once the page is
  // rebuilt.
  for (QeltType kind : {QeltType::vok, QeltType::tesk, QeltType::kivrel, QeltType::ravel})
    kinds << SaveAsOptionCard::Tag{annotationKindLabel(kind), QColor::fromRgba(annotationKindColor(kind, s.colors.dark))};
  const QColor plain = s.colors.pageTextSecondary;
  QList<SaveAsOptionCard*> cards;
  // includeStudyContent goes to the first card and its negation to the second, so exactly one of
  // them is drawn chosen.
  cards << new SaveAsOptionCard(QStringLiteral("✦"), QStringLiteral("包含所有智能学习内容（推荐）"),
                                QStringLiteral("完整保留导图，以及四类学习标注的笔记、结构化表格与闪卡数据。"),
                                kinds, choices.accent, choices.includeStudyContent, parent);
  cards << new SaveAsOptionCard(QStringLiteral("◇"), QStringLiteral("仅思维导图结构（精简版）"),
                                QStringLiteral("仅导出核心导图层级与节点文字，剔除扩展的智能学习标注，轻量通用。"),
                                {{QStringLiteral("轻量"), plain}, {QStringLiteral("纯导图"), plain}}, choices.accent,
                                !choices.includeStudyContent, parent);
  for (int i = 0; i < cards.size(); ++i) {
    // The position carries the meaning: card 0 reports true and card 1 false, so the order of the
    // two insertions above must stay.
    const bool include = i == 0;
    QObject::connect(cards[i], &QAbstractButton::clicked, parent, [f = choices.choose, include] {
      if (f) f(include);
    });
    column->addWidget(cards[i]);
  }
  return cards;
}

}  // namespace hz::mindmap

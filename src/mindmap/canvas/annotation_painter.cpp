// Painting of the annotation cards from the layout's geometry: text cards in their kind's
// colour, logic chips, table cards, the outline of the card being edited, and the drop
// indicator of a card being dragged.
#include "mindmap/annotations/annotation_resize.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/canvas/canvas_painter.h"
#include "richtext/core/rich_text_layout.h"

#include <QPainterPath>

#include <cmath>

namespace hz::mindmap {

namespace {

// `opacity` replaces the alpha of the kind's colour; it does not multiply it.
QColor kindColor(QeltType type, bool dark, double opacity = 1) {
  QColor c = QColor::fromRgba(annotationKindColor(type, dark));
  c.setAlphaF(opacity);
  return c;
}

void paintRavelChip(QPainter& p, const QRectF& card, bool dark) {
  const QRectF pill = card.adjusted(0, 2, 0, -2);
  p.setPen(QPen(kindColor(QeltType::ravel, dark, 0.35), 1));
  p.setBrush(kindColor(QeltType::ravel, dark, 0.12));
  p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  const QPointF dot(pill.left() + 10, pill.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(kindColor(QeltType::ravel, dark, 0.3));
  p.drawEllipse(dot, 6, 6);
  p.setBrush(kindColor(QeltType::ravel, dark));
  p.drawEllipse(dot, 3.5, 3.5);
  QFont font = cardLabelFont(11, 600);
  p.setFont(font);
  p.setPen(kindColor(QeltType::ravel, dark));
  // The dot reaches to 10 + 6 = 16 from the left, so the label starts at 19; its area ends 8
  // before the right edge, next to the arrow.
  p.drawText(QRectF(pill.left() + 19, pill.top(), pill.width() - 27, pill.height()), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("逻辑导图"));
  const double ax = pill.right() - 6, ay = pill.center().y();
  p.setPen(QPen(kindColor(QeltType::ravel, dark), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF{QPointF(ax - 3, ay - 3.5), QPointF(ax, ay), QPointF(ax - 3, ay + 3.5)});
}

// The resize handles of a selected topic's box (fading with its selection) and the width
// handles of its text cards; none on a read-only map. While one of its cards is edited the
// box has no handles and the edited card keeps its width handle.
void paintBoxHandles(QPainter& p, const AnnotationBoxGeometry& box, const QRectF& boxRect, bool dark, bool selected,
                     double opacity, const QString& edited, double scroll) {
  // The edited card may belong to another topic, in which case this box keeps its handles.
  const bool editsHere = !edited.isEmpty() && box.indexOf(edited) >= 0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // From here on coordinates are relative to the box, which is why the bars below are compared
  // with 0 and the box's height.
  p.translate(boxRect.topLeft());
  if (!editsHere && opacity > 0) {
    QColor bar = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // The selection's fade scales the bar's own alpha: half faded on a dark map gives 0.38 * 0.5 =
    // 0.19.
    bar.setAlphaF(static_cast<float>((dark ? 0.38 : 0.26) * opacity));
    p.setBrush(bar);
    p.drawRoundedRect(boxresize::rightBar(box.size), 1.5, 1.5);
    p.drawRoundedRect(boxresize::bottomBar(box.size), 1.5, 1.5);
    p.drawEllipse(boxresize::cornerDot(box.size));
  }
  for (const AnnotationCardGeometry& g : box.cards) {
    if (g.form != AnnotationCardGeometry::Form::text) continue;
    const bool editing = g.id == edited;
    // On a topic that is not selected only the edited card shows its width handle.
    if (!editing && !selected) continue;
    const QRectF bar = boxresize::cardWidthBar(g.rect.translated(0, -scroll), editing);
    if (bar.top() < 0 || bar.bottom() > box.size.height()) continue;  // scrolled out of the box
    p.setBrush(kindColor(g.type, dark, editing ? 0.8 : 0.4));
    p.drawRoundedRect(bar, 1.5, 1.5);
  }
  p.restore();
}

}  // namespace

// Gives the laid out text from a cache, since layout is too costly to repeat at each repaint. The
// cache owns the result, and a later call may empty it, so use the pointer at once and do not keep
// it.
richtext::NodeTextLayout* CanvasPainter::annotationText(const QString& markup, const NodeFontSpec& font, QColor color,
                                                        Qt::Alignment alignment, double width) {
  // Everything that changes the layout or its colour has to be part of the key, or a card would be
  // drawn with a stale one. The markup comes last, so a '|' in it cannot be taken for a separator.
  QString key = font.font.key() + QLatin1Char('|') + QString::number(font.linePx()) + QLatin1Char('|') +
                QString::number(width) + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') +
                QString::number(int(alignment)) + QLatin1Char('|') + markup;
  auto it = annotationTexts_.find(key);
  if (it != annotationTexts_.end()) return it->get();
  // A full cache is emptied as a whole; the texts still on screen are laid out again as they are
  // drawn.
  if (annotationTexts_.size() >= kTextCacheLimit) annotationTexts_.clear();
  richtext::TextStyle style{font.font};
  style.color = color;
  style.alignment = alignment;
  style.forcedLineHeight = font.linePx();
  auto layout = std::make_shared<richtext::NodeTextLayout>(markup, style);
  layout->layout(width);
  return annotationTexts_.insert(key, std::move(layout))->get();
}

// Draws a topic's cards, each by the first case that fits: chip, recitation cover, table, edited
// card, tiny text, text. The order matters: chips come before the cover and so stay visible while
// reciting, and a covered card never gets as far as its content.
void CanvasPainter::paintAnnotations(QPainter& p, const Frame& f, const SceneCard& card) {
  const RavelNode& n = *card.node;
  if (n.qeltAnnotations.empty() || card.block->annotation.isEmpty()) return;
  const AnnotationBoxGeometry* box = c_.annotationBox(n);
  if (!box) return;
  const QRectF boxRect = card.block->annotation.translated(card.origin);
  if (!boxRect.intersects(f.scene)) return;
  const bool dark = f.dark;
  const QString& edited = c_.editingAnnotationId();
  const QString& dragged = c_.cardDrag().annotationId;
  const double limit = annotationTextWidthLimit(n);
  const double scroll = c_.annotationBoxScroll(n);
  // The box itself stays where it is; only the cards move up by the scroll.
  const QPointF cardsAt = boxRect.topLeft() - QPointF(0, scroll);
  p.save();
  // A fixed height clips what does not fit.
  if (n.qeltCustomHeight) p.setClipRect(boxRect, Qt::IntersectClip);
  // Recitation covers a topic's study cards with the topic: they hold its answers.
  const bool covered = c_.isReciting() && !card.block->rootOrFloating && !c_.revealedIds().contains(n.id);
  const double opacity = p.opacity();
  for (const AnnotationCardGeometry& g : box->cards) {
    const QeltAnnotation* a = nullptr;
    for (const QeltAnnotation& x : n.qeltAnnotations)
      if (x.id == g.id) a = &x;
    // A measured card that the topic no longer has is skipped.
    if (!a) continue;
    const QRectF r = g.rect.translated(cardsAt);
    if (!r.intersects(f.scene)) continue;
    // Set anew for each card, otherwise everything after the dragged card would be faint too. The
    // painter's own opacity is kept as a factor: 0.5 becomes 0.5 * 0.35 = 0.175 for the dragged
    // card.
    p.setOpacity(opacity * (g.id == dragged ? 0.35 : 1.0));
    if (g.form == AnnotationCardGeometry::Form::ravel) {
      paintRavelChip(p, r, dark);
      continue;
    }
    if (covered) {
      const QRectF cover = g.form == AnnotationCardGeometry::Form::table ? tableCardArea(r) : r.adjusted(-2, 0, 2, 0);
      p.setPen(QPen(QColor::fromRgba(dark ? 0xFF475569 : 0xFFCBD5E1), 1));
      p.setBrush(QColor::fromRgba(dark ? 0xFF1E293B : 0xFFF1F5F9));
      p.drawRoundedRect(cover, 4, 4);
      continue;
    }
    if (g.form == AnnotationCardGeometry::Form::table) {
      paintTableCard(p, tableCardArea(r), n, *a, dark);
      continue;
    }
    const AnnotationCardStyle style = annotationCardStyle(n, *a);
    if (g.id == edited) {
      // The field shows the text; the card is outlined in its kind's colour.
      const QRectF outline = r.adjusted(-4, -0.5, 4, 0.5);
      p.setPen(QPen(kindColor(a->type, dark), 1.2));
      p.setBrush(kindColor(a->type, dark, 0.08));
      p.drawRoundedRect(outline, 4, 4);
      continue;
    }
    const QRectF text = g.text.translated(cardsAt);
    const NodeFontSpec font = style.font();
    // Text too small to read is drawn as one bar, without any layout: size 12 at zoom 0.25 is 3
    // and becomes a bar, at 0.3 it is 3.6 and is drawn as text. The bar covers the middle 0.4 of
    // the first line's height.
    if (font.fontSize * f.view.s < 3.5) {
      p.fillRect(QRectF(text.left(), text.top() + font.linePx() * 0.3, std::max(4.0, text.width() - 4), font.linePx() * 0.4),
                 kindColor(a->type, dark, 0.4));
      continue;
    }
    QColor color = QColor::fromRgba(style.color(a->type, dark));
    QString markup = a->content.trimmed();
    if (g.placeholder) {
      color = dark ? QColor(255, 255, 255, 77) : QColor(0, 0, 0, 66);
      markup = kAnnotationPlaceholder;
    }
    // The field in placeAnnotationEditor starts from the same limit less 2.5, so that lines break
    // alike in both; the minimum of 20 keeps a very narrow card from getting a zero or negative
    // width.
    richtext::NodeTextLayout* layout =
        annotationText(markup, font, color, style.alignment, std::max(limit - 2.5, 20.0));
    if (style.highlight && !g.placeholder) p.fillRect(text, QColor::fromRgba(*style.highlight));
    layout->draw(&p, text.topLeft());
  }
  // Drops the clip and the last card's opacity before the handles are drawn; they would otherwise
  // be cut off at a fixed height or fade with a dragged card.
  p.restore();
  if (!c_.isReadOnly())
    paintBoxHandles(p, *box, boxRect, dark, c_.selectedIds().contains(n.id), c_.annotationHandleOpacity(n), edited,
                    scroll);
}

// Draws the target's outline, a line leading to it and the label beside the pointer.
void CanvasPainter::paintCardDragIndicator(QPainter& p, const Frame& f) {
  const CardDragView& d = c_.cardDrag();
  if (d.annotationId.isEmpty()) return;
  // The painter works in scene units, so sizes are multiplied by this to look the same at every
  // zoom: at zoom 2 a line of 2 * u is 1 scene unit, which is 2 on screen.
  const double u = f.view.s > 0 ? 1 / f.view.s : 1;
  // The same test as in annotationRelease, so a target is highlighted only where a drop would have
  // an effect.
  const bool onOther = !d.targetNodeId.isEmpty() && d.targetNodeId != d.sourceNodeId;
  const QColor kind = kindColor(d.type, f.dark);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (onOther) {
    const QRectF grown = d.targetRect.adjusted(-5 * u, -5 * u, 5 * u, 5 * u);
    p.setPen(QPen(kind, 2 * u));
    p.setBrush(kindColor(d.type, f.dark, f.dark ? 0.2 : 0.12));
    p.drawRoundedRect(grown, 10 * u, 10 * u);
    // Clamping the pointer into the target gives the target's nearest point. With the pointer
    // inside, both are the same, the distance is 0 and no line is drawn.
    const QPointF nearest(std::clamp(d.point.x(), d.targetRect.left(), d.targetRect.right()),
                          std::clamp(d.point.y(), d.targetRect.top(), d.targetRect.bottom()));
    if (std::hypot(nearest.x() - d.point.x(), nearest.y() - d.point.y()) > 4 * u) {
      p.setPen(QPen(kindColor(d.type, f.dark, 0.7), 1.5 * u, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(d.point, nearest);
    }
  }
  // No label until the pointer has moved, as a release before that opens the menu instead.
  if (d.moved) {
    QFont font = cardLabelFont(12 * u, 600);
    // Pixel sizes are whole numbers of at least 1: at zoom 5 the wanted 2.4 becomes 2. The bubble
    // is measured with this same font and so fits the text even where the rounding shows.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(12 * u))));
    const QFontMetricsF fm(font);
    const QSizeF t(fm.horizontalAdvance(d.label), fm.height());
    // The extra 18 and 10 are twice the 9 and 5 by which the text is set in below.
    const QRectF bubble(d.point + QPointF(14 * u, 14 * u), QSizeF(t.width() + 18 * u, t.height() + 10 * u));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 46));
    p.drawRoundedRect(bubble.translated(0, 2 * u), 8 * u, 8 * u);
    p.setBrush(onOther ? kind : kindColor(d.type, f.dark, 0.72));
    p.drawRoundedRect(bubble, 8 * u, 8 * u);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(bubble.topLeft() + QPointF(9 * u, 5 * u), t), Qt::AlignLeft | Qt::AlignVCenter, d.label);
  }
  p.restore();
}

}  // namespace hz::mindmap

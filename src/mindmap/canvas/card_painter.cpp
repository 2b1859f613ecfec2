// The cards and the decorations of the tree (part of CanvasPainter).

#include "kit/core/kit_style.h"
#include "kit/ui/kit_paint.h"
#include "mindmap/canvas/canvas_ink.h"
#include "mindmap/canvas/canvas_painter.h"
#include "mindmap/pictures/node_picture_source.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/core/rich_text_layout.h"
#include "richtext/core/text_block_layout.h"
#include "scene/ui/canvas_icons.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::mindmap {

namespace {
// The longest piece of a connector handed to the raster engine, in pixels on screen. Its
// filler walks every scanline an edge spans, once for each band of the frame it meets:
// connectors to far children run across the screen as long, nearly straight edges.
constexpr double kMaxConnectorPiecePx = 80;

// fromRgba() keeps the top byte as alpha; the QColor constructor taking a QRgb would make every
// colour opaque.
QColor argb(Argb c) { return QColor::fromRgba(c); }
// Replaces the colour's alpha rather than scaling it. To fade a colour that may already be
// translucent, the caller multiplies first, as the text bars do.
QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

// A rectangle with its own radius at each corner: top-left, top-right, bottom-right, bottom-left.
QPainterPath cornerPath(const QRectF& r, const std::array<double, 4>& radii) {
  QPainterPath path;
  // No radius exceeds half the shorter side, so neighbouring arcs cannot overlap: on a 100 by 30
  // card a radius of 20 becomes 15.
  const double maxR = std::min(r.width(), r.height()) / 2;
  const double tl = std::min(radii[0], maxR), tr = std::min(radii[1], maxR);
  const double br = std::min(radii[2], maxR), bl = std::min(radii[3], maxR);
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  // Qt measures angles counter-clockwise from three o'clock, so each arc sweeps -90 to follow the
  // clockwise outline. A zero radius skips the arc and leaves a sharp corner.
  if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace

// Paints one card from back to front: fill, border, then either its content or the recitation
// cover. The colours depend on the selection, so they are worked out on each call.
void CanvasPainter::paintCard(QPainter& p, const Frame& f, const SceneCard& card) {
  const RavelNode& n = *card.node;
  const bool selected = c_.selectedIds().contains(n.id);
  const CardColors colors = cardColors(n, card.block->rootOrFloating, selected, f.theme, f.rootTheme, card.branch);
  const CardLook look = cardLook(n, colors, selected, f.theme);
  const QRectF r = card.cardRect();
  // The shorter side in screen units. A card of 200 by 40 at zoom 0.04 is 1.6 high, so it becomes
  // a plain rectangle with no outline or text.
  const double shown = std::min(r.width(), r.height()) * f.view.s;
  if (shown < 2) {
    p.fillRect(r, argb(look.background.value_or(look.borderColor)));
    return;
  }
  if (look.shape == CardLook::Shape::underline) {
    // The line is drawn up from the bottom edge and thickens when selected: a border width of 2
    // gives 2.5, or 3 with the selection.
    const double w = look.borderWidth + (selected ? 1 : 0.5);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), argb(look.borderColor));
  } else {
    const QPainterPath outline = cornerPath(r, look.radii);
    if (look.background) p.fillPath(outline, argb(*look.background));
    if (look.borderWidth > 0) {
      // The border lies inside the card's box.
      const double half = look.borderWidth / 2;
      // A pen is centred on its path, so the path moves in by half the border and its radii shrink
      // as much. A width of 2 with radius 8 is drawn 1 inside with radius 7, and the outer edge
      // still follows the fill.
      std::array<double, 4> inner = look.radii;
      for (double& v : inner) v = std::max(0.0, v - half);
      p.setPen(QPen(argb(look.borderColor), look.borderWidth));
      p.setBrush(Qt::NoBrush);
      p.drawPath(cornerPath(r.adjusted(half, half, -half, -half), inner));
    }
  }
  // The root, free topics and topics already revealed stay readable; cardTapped() changes the
  // revealed set for the others.
  const bool covered = c_.isReciting() && !card.block->rootOrFloating && !c_.revealedIds().contains(n.id);
  if (!covered) {
    paintCardContent(p, f, card, colors, look);
    return;
  }
  // Recitation: the content stays laid out but hidden under a cover.
  const std::array<double, 4> radii =
      look.shape == CardLook::Shape::underline ? std::array<double, 4>{4, 4, 4, 4} : look.radii;
  // An underlined card has no outline of its own to follow, so its cover gets small rounded
  // corners instead.
  const QPainterPath cover = cornerPath(r, radii);
  // The shadow takes a single radius, so the top-left one stands for all four corners.
  kit::paintBoxShadow(p, r, radii[0], QColor(0, 0, 0, f.dark ? 89 : 20), QPointF(0, 1), 4);
  p.fillPath(cover, alpha(argb(f.dark ? 0xFF1E293B : 0xFFF1F5F9), 0.96));
  p.setPen(QPen(argb(f.dark ? 0xFF475569 : 0xFFCBD5E1), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(cover);
  const QFont font = cardLabelFont(12, 600);
  const QFontMetricsF fm(font);
  const QString label = QStringLiteral("考点遮挡 · 点击揭晓");
  // Leaves 10 on each side and 21 for the icon, which is 15 wide with a gap of 6. A card 160 wide
  // has 119 left for the label.
  const double avail = r.width() - 20 - 21;
  const QString text = fm.elidedText(label, Qt::ElideRight, std::max(avail, 10.0));
  // Measured after shortening, so that icon and text are centred together as one group.
  const double w = 15 + 6 + fm.horizontalAdvance(text);
  const QPointF at(r.center().x() - w / 2, r.center().y());
  scene::paintCanvasIcon(p, scene::CanvasIcon::eyeOff, QRectF(at.x(), at.y() - 7.5, 15, 15), argb(f.dark ? 0xFF94A3B8 : 0xFF64748B));
  p.setFont(font);
  p.setPen(argb(f.dark ? 0xFFE2E8F0 : 0xFF334155));
  p.drawText(QRectF(at.x() + 21, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// Draws the parts the layout gave this card. Each rectangle is relative to the card's top-left
// corner, hence the shift by o, and a null rectangle means the card lacks that part.
void CanvasPainter::paintCardContent(QPainter& p, const Frame& f, const SceneCard& card, const CardColors& colors,
                                     const CardLook& look) {
  const RavelNode& n = *card.node;
  const CardParts& parts = card.block->parts;
  const QPointF o = card.cardRect().topLeft();
  const bool editing = c_.editingId() == n.id;
  const bool selected = c_.selectedIds().contains(n.id);

  // The text (the in-place editor shows it while the topic is edited).
  if (!parts.text.isNull() && !editing) {
    const DisplayText shown = displayText(n);
    const NodeFontSpec font = nodeFont(n, card.block->rootOrFloating);
    // The placeholder is the text's colour, muted only as far as it still reads on the fill.
    const QColor beneath = look.background ? kit::blendOver(argb(*look.background), f.page) : f.page;
    const QColor color = shown.placeholder ? kit::readableOn(kit::withAlpha(argb(colors.derivedText), 0.55), beneath)
                                           : argb(n.textColor.value_or(colors.derivedText));
    const QRectF textRect = parts.text.translated(o);
    // The font's size on screen decides: 14 at zoom 0.2 is 2.8, so bars are drawn and no text
    // layout is needed.
    if (font.fontSize * f.view.s < 3.5) {
      // Too small to read at this zoom: a bar where the text is.
      const double lines = std::max(1.0, std::round(textRect.height() / font.linePx()));
      for (int i = 0; i < static_cast<int>(lines); ++i) {
        // Each bar fills the middle 40 percent of its line, leaving 30 percent clear above and
        // below.
        const QRectF bar(textRect.left(), textRect.top() + i * font.linePx() + font.linePx() * 0.3,
                         std::max(4.0, textRect.width() - 8), font.linePx() * 0.4);
        p.fillRect(bar, alpha(color, color.alphaF() * 0.45));
      }
    } else {
      richtext::NodeTextLayout* layout = textLayout(card, shown.markup, font, color, shown.placeholder, parts.textLayoutWidth);
      // Painted before the text so that it lies behind it, and no wider than the text's own
      // rectangle. A placeholder is not highlighted.
      if (n.highlightColor && !shown.placeholder) {
        const QSizeF size = layout->size();
        p.fillRect(QRectF(textRect.topLeft(), QSizeF(std::min(size.width(), textRect.width()), size.height())),
                   argb(*n.highlightColor));
      }
      layout->draw(&p, textRect.topLeft());
    }
  }
  if (!parts.picture.isNull()) paintPicture(p, f, card, parts.picture.translated(o), selected);

  if (!parts.formula.isNull() && n.equation) {
    const QRectF r = parts.formula.translated(o);
    const QColor color = argb(n.textColor.value_or(colors.derivedText));
    richtext::FormulaRenderer* formulas = c_.formulas();
    // Three outcomes follow: the error in red, the rendered image, or the formula's source at half
    // strength when there is no renderer or no image yet.
    const QString error = formulas ? formulas->errorFor(*n.equation, true) : QString();
    if (!error.isEmpty()) {
      p.setFont(cardLabelFont(12));
      p.setPen(argb(0xFFF44336));
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("公式错误: ") + error);
    } else if (auto image = formulas ? formulas->image(*n.equation, true, color, 16, std::ceil(f.dpr * f.view.s * 4) / 4) : std::nullopt;
               image && !image->isNull()) {
      // The point lies one ascent below the top of the rectangle, which puts the formula's
      // baseline there and its top at the edge.
      richtext::drawFormulaImage(&p, *image, QPointF(r.left(), r.top() + image->ascent));
    } else {
      p.setFont(cardLabelFont(14));
      p.setPen(alpha(color, 0.5));
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, *n.equation);
    }
  }
  if (!parts.voice.isNull()) {
    const QRectF r = parts.voice.translated(o);
    scene::paintCanvasIcon(p, scene::CanvasIcon::playCircle, QRectF(r.left(), r.center().y() - 10, 20, 20), argb(0xFF2196F3));
    p.setFont(cardLabelFont(12));
    p.setPen(argb(0xFF1976D2));
    p.drawText(QRectF(r.left() + 24, r.top(), r.width() - 24, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("语音备注"));
  }
  // The to-do box and the link icon share this muted form of the text colour, so they suit
  // whichever fill the card has.
  const QColor badge = alpha(argb(colors.derivedText), 0.7);
  if (!parts.todo.isNull())
    scene::paintCanvasIcon(p, n.isTodoCompleted ? scene::CanvasIcon::checkBox : scene::CanvasIcon::checkBoxBlank, parts.todo.translated(o), badge);
  if (!parts.link.isNull()) scene::paintCanvasIcon(p, scene::CanvasIcon::link, parts.link.translated(o), badge);
  if (!parts.tags.empty()) {
    p.setFont(cardLabelFont(10));
    // Bounded by both lists, so a count of laid out chips that differs from the topic's tags
    // cannot read past either.
    for (size_t i = 0; i < parts.tags.size() && i < static_cast<size_t>(n.tags.size()); ++i) {
      const QRectF chip = parts.tags[i].translated(o);
      p.setPen(Qt::NoPen);
      p.setBrush(alpha(argb(colors.derivedText), 0.10));
      p.drawRoundedRect(chip, 4, 4);
      p.setPen(alpha(argb(colors.derivedText), 0.8));
      p.drawText(chip, Qt::AlignCenter, n.tags[static_cast<qsizetype>(i)]);
    }
  }
  (void)look;
}

// Draws the toolbar, then the picture or its state clipped to the rounded frame, and last the
// frame line and corner handles. Those come after the clip is lifted, as the handles reach outside
// the frame.
void CanvasPainter::paintPicture(QPainter& p, const Frame& f, const SceneCard& card, const QRectF& frame, bool selected) {
  const RavelNode& n = *card.node;
  const QPointF o = card.cardRect().topLeft();
  const CardParts& parts = card.block->parts;
  const QColor primary = argb(f.theme.editorTheme);
  if (!parts.pictureToolbar.isNull()) {
    const QRectF bar = parts.pictureToolbar.translated(o);
    kit::paintBoxShadow(p, bar, 12, QColor(0, 0, 0, 40), QPointF(0, 2), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 191));
    p.drawRoundedRect(bar, 12, 12);
    const double h = n.imageHeight.value_or(120);
    // The order must match the switch in cardPartTapped(), which acts on the index alone.
    const std::array<std::pair<scene::CanvasIcon, QString>, 4> items = {
        std::pair{scene::CanvasIcon::zoomIn, QStringLiteral("放大")}, std::pair{scene::CanvasIcon::photoSize, pictureSizeLabel(h)},
        std::pair{scene::CanvasIcon::swap, QStringLiteral("更换")}, std::pair{scene::CanvasIcon::trash, QString()}};
    p.setFont(cardLabelFont(11));
    for (size_t i = 0; i < parts.toolbarItems.size() && i < items.size(); ++i) {
      const QRectF item = parts.toolbarItems[i].translated(o);
      const QColor color = i == 3 ? argb(0xFFF87171) : QColor(Qt::white);
      const QRectF icon(item.left() + 8, item.center().y() - 7, 14, 14);
      scene::paintCanvasIcon(p, items[i].first, icon, color);
      if (!items[i].second.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(QRectF(icon.right() + 3, item.top(), item.width(), item.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   items[i].second);
      }
      // A thin divider on the left of each item but the first.
      if (i > 0) p.fillRect(QRectF(item.left() - 1, item.top() + 6, 1, item.height() - 12), QColor(255, 255, 255, 60));
    }
  }
  const QRectF inner = frame.adjusted(1, 1, -1, -1);
  QPainterPath clip;
  clip.addRoundedRect(frame, 6, 6);
  const PictureCache::Entry& entry = c_.pictures().lookup(*n.imageUrl);
  // Paired with the restore() after the switch. Each case leaves by break, so the clip never
  // outlives the picture.
  p.save();
  p.setClipPath(clip, Qt::IntersectClip);
  // Draws a state notice in the middle of the frame: an optional filled box, an icon and lines of
  // text, of which the first takes the given colour and the rest are grey.
  auto message = [&](QColor fill, QColor border, scene::CanvasIcon icon, QColor iconColor, QStringList lines, QColor text) {
    if (fill.alpha()) {
      p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(inner, 6, 6);
    }
    const double lineH = 14;
    // Centres icon and text as one block: two lines make 20 + 2 * 14 = 48, so it starts 24 above
    // the middle.
    double y = inner.center().y() - (20 + lines.size() * lineH) / 2;
    scene::paintCanvasIcon(p, icon, QRectF(inner.center().x() - 10, y, 20, 20), iconColor);
    y += 22;
    for (int i = 0; i < lines.size(); ++i) {
      p.setPen(i == 0 ? text : QColor(0, 0, 0, 138));
      p.setFont(cardLabelFont(i == 0 ? 10 : 9, i == 0 && icon == scene::CanvasIcon::cloudOff ? 700 : 400));
      p.drawText(QRectF(inner.left() + 4, y, inner.width() - 8, lineH), Qt::AlignCenter, lines[i]);
      y += lineH;
    }
  };
  switch (entry.state) {
    case CardContent::PictureState::ready: {
      const QImage pixels = c_.pictures().pixels(*n.imageUrl);
      // The entry can be ready while no pixels are at hand; a pale box then holds the place.
      if (pixels.isNull()) {
        p.fillRect(inner, QColor(0, 0, 0, 10));
        break;
      }
      // Fits the whole picture inside the frame without distortion: 400 by 200 in a space of 100
      // by 100 becomes 100 by 50, centred.
      QSizeF target = QSizeF(pixels.size()).scaled(inner.size(), Qt::KeepAspectRatio);
      const QRectF at(inner.center() - QPointF(target.width() / 2, target.height() / 2), target);
      // Rounded up to the next quarter, so small zoom steps share one scaled copy: a pixel ratio
      // of 1.5 at zoom 0.9 is 1.35 and becomes 1.5.
      const qreal scale = std::ceil(f.dpr * f.view.s * 4) / 4;
      // At least one pixel each way, as a very thin picture could otherwise round to an empty
      // size.
      const QSize px((at.size() * scale).toSize().expandedTo(QSize(1, 1)));
      // The pixel size is part of the key, so copies made for different zoom steps stand side by
      // side in the cache.
      const QString key = *n.imageUrl + QLatin1Char('|') + QString::number(px.width()) + QLatin1Char('x') + QString::number(px.height());
      QPixmap* cached = pictures_.object(key);
      if (!cached) {
        auto* pm = new QPixmap(QPixmap::fromImage(pixels.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        // The cost is in KiB at four bytes a pixel, so 256 by 128 counts 128, and tiny copies
        // count 1. The cache owns pm from here on and deletes it at once if its cost exceeds the
        // limit.
        pictures_.insert(key, pm, std::max<qint64>(1, static_cast<qint64>(px.width()) * px.height() * 4 / 1024));
        // Looked up again instead of using pm, which may already be deleted; the result can be
        // null.
        cached = pictures_.object(key);
      }
      if (cached) p.drawPixmap(at, *cached, QRectF(cached->rect()));
      break;
    }
    case CardContent::PictureState::loading: {
      p.fillRect(inner, QColor(0, 0, 0, 10));
      p.setPen(QPen(primary, 2, Qt::SolidLine, Qt::RoundCap));
      // Angles are in sixteenths of a degree: three quarters of a ring, clockwise from the top.
      p.drawArc(QRectF(inner.center() - QPointF(9, 9), QSizeF(18, 18)), 90 * 16, -270 * 16);
      break;
    }
    case CardContent::PictureState::failed:
      message(QColor(255, 0, 0, 13), QColor(255, 0, 0, 51), scene::CanvasIcon::brokenImage, Qt::red,
              {QStringLiteral("云端图片加载失败，请检查网络")}, Qt::red);
      break;
    case CardContent::PictureState::unreadable:
      p.setFont(cardLabelFont(10));
      p.setPen(Qt::red);
      p.drawText(inner, Qt::AlignCenter, QStringLiteral("本地图片读取失败"));
      break;
    case CardContent::PictureState::elsewhere:
      message(QColor(255, 193, 7, 20), QColor(255, 193, 7, 102), scene::CanvasIcon::cloudOff, QColor(255, 179, 0),
              {QStringLiteral("图片未在云端"), QStringLiteral("仅保存在原编辑设备本地，可点击更换重新上传")},
              QColor(0x79, 0x55, 0x48));
      break;
  }
  p.restore();
  // Drawn half a unit inside the frame, so that the one-unit line does not spill over its edge.
  p.setPen(QPen(selected ? alpha(primary, 0.5) : QColor(0, 0, 0, 31), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // The same conditions under which cardPartPressed() accepts a handle. Each square reaches 5
  // beyond its corner, while a press counts up to 12 away.
  if (selected && !c_.isReadOnly()) {
    for (QPointF corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
      const QRectF handle(corner - QPointF(5, 5), QSizeF(10, 10));
      p.setPen(QPen(primary, 2));
      p.setBrush(Qt::white);
      p.drawRoundedRect(handle, 2.5, 2.5);
    }
  }
}

// Draws one connector, boundary or button of a card's block. buttonTapped() handles the taps on
// the last three kinds.
void CanvasPainter::paintDecoration(QPainter& p, const Frame& f, const SceneCard& card, const Decoration& d) {
  QColor base;
  switch (d.color) {
    // Asked for with selected set to false, so a branch's lines keep their colour when the topic
    // is selected.
    case ColorRole::branch: base = argb(cardColors(*card.node, card.block->rootOrFloating, false, f.theme, f.rootTheme, card.branch).branch); break;
    case ColorRole::rootTheme: base = argb(f.rootTheme); break;
    case ColorRole::editorTheme: base = argb(f.theme.editorTheme); break;
  }
  const QPointF o = card.origin;
  p.save();
  // Decorations are laid out from the block's origin, not from the card's corner as the card's
  // parts are.
  p.translate(o);
  switch (d.kind) {
    case Decoration::Kind::connector:
    case Decoration::Kind::elbow:
    case Decoration::Kind::brace:
      // On the page (a boundary's faint fill makes no difference one can see).
      p.setPen(QPen(opaqueOver(alpha(base, d.alpha), f.page), 2, Qt::SolidLine, d.roundCap ? Qt::RoundCap : Qt::FlatCap,
                    Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      // A connector of many children, or one reaching far across a large map, is drawn
      // for the part on screen only.
      {
        // The visible part of the scene in the block's coordinates, widened by 4 so that a stroke
        // just outside the edge still shows its thickness.
        const QRectF window = f.scene.translated(-o).adjusted(-4, -4, 4, 4);
        const QRectF reach = d.path.controlPointRect();
        // The limit is in screen pixels, the path in scene units: at zoom 0.5 a piece may be 160
        // long.
        const double maxPiece = kMaxConnectorPiecePx / f.view.s;
        // The path is drawn whole only when it lies entirely in view and is short enough. Control
        // points bound a curve, so this test may cut a path needlessly but cannot miss a part
        // outside.
        if (window.contains(reach) && std::max(reach.width(), reach.height()) <= maxPiece) p.drawPath(d.path);
        else p.drawPath(piecesIn(d.path, window, maxPiece));
      }
      break;
    case Decoration::Kind::trunk: p.fillRect(d.rect, alpha(base, d.alpha)); break;
    case Decoration::Kind::boundary:
      p.fillPath(d.path, alpha(base, 0.05));
      p.setPen(QPen(alpha(base, 0.5), 2, Qt::SolidLine, Qt::FlatCap));
      p.setBrush(Qt::NoBrush);
      // The dashes are already separate strokes in this path, so the pen itself is solid.
      p.drawPath(d.dashes);
      break;
    case Decoration::Kind::collapseButton:
      p.setPen(QPen(base, 1));
      p.setBrush(Qt::white);
      // Moved in by half the pen width, which keeps the ring inside the button's rectangle.
      p.drawEllipse(d.rect.adjusted(0.5, 0.5, -0.5, -0.5));
      scene::paintCanvasIcon(p, scene::CanvasIcon::minus, QRectF(d.rect.center() - QPointF(5, 5), QSizeF(10, 10)), base);
      break;
    case Decoration::Kind::childBadge:
      p.setPen(QPen(argb(0xFFBDBDBD), 1));
      p.setBrush(argb(0xFFEEEEEE));
      p.drawEllipse(d.rect.adjusted(0.5, 0.5, -0.5, -0.5));
      p.setFont(cardLabelFont(10));
      p.setPen(argb(0x8A000000));
      p.drawText(d.rect, Qt::AlignCenter, QString::number(d.count));
      break;
    case Decoration::Kind::treeHandle:
      kit::paintBoxShadow(p, d.rect, 9, argb(0x18000000), QPointF(0, 1), 2);
      p.setPen(QPen(argb(0xFF393B4D), 1.4));
      // White while open and tinted while folded. The icon shows what a tap will do: minus folds,
      // plus unfolds.
      p.setBrush(d.expanded ? QColor(Qt::white) : argb(0xFFE8EAF6));
      p.drawEllipse(d.rect.adjusted(0.7, 0.7, -0.7, -0.7));
      scene::paintCanvasIcon(p, d.expanded ? scene::CanvasIcon::minus : scene::CanvasIcon::plus,
                      QRectF(d.rect.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), argb(0xFF393B4D));
      break;
  }
  p.restore();
}

}  // namespace hz::mindmap

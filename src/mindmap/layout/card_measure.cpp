#include "mindmap/layout/card_measure.h"

#include "base/lanes.h"
#include "mindmap/model/mind_map_document.h"
#include "richtext/core/rich_text_layout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <memory>
#include <cmath>

namespace hz::mindmap {

namespace {

constexpr double kMinCardWidth = 120;
constexpr double kMinCardHeight = 44;
constexpr double kLoadingCardMinWidth = 140;
constexpr double kToolbarHeight = 24;
constexpr double kChipFontPx = 10;
// Texts one piece of a shared measuring run takes: taking a piece costs little beside them.
constexpr size_t kTextsPerPiece = 16;
// Fewer texts than this are measured on the asking thread alone: handing them out would not pay.
constexpr size_t kMinSharedTexts = 256;
// At most this many helpers measure beside it: Qt looks up a font's engines under one lock of
// the whole process, and on a busy machine more helpers made the run slower, not faster.
constexpr int kMaxMeasureHelpers = 3;

// A copy of `font` with a private of its own. A font resolves its engines for the thread that
// uses it, under the font database's lock: a font made per text resolves them once per text,
// and one private used on two threads gives them up in turn.
QFont ownFont(const QFont& font) {
  QFont own = font;
  const QFont::StyleStrategy strategy = font.styleStrategy();
  own.setStyleStrategy(static_cast<QFont::StyleStrategy>(strategy ^ QFont::PreferQuality));  // a change detaches
  own.setStyleStrategy(strategy);
  own.setResolveMask(font.resolveMask());
  return own;
}

// Visits every card a layout shows: every tree's top and the children of expanded topics.
template <class Visit>
size_t forEachShownCard(const MindMapDocument& document, Visit&& visit) {
  std::vector<std::pair<const RavelNode*, bool>> stack{{&document.rootNode, true}};
  for (const RavelNode& f : document.floatingNodes) stack.emplace_back(&f, true);
  size_t cards = 0;
  while (!stack.empty()) {
    const auto [node, top] = stack.back();
    stack.pop_back();
    ++cards;
    visit(*node, top);
    if (!node->isExpanded) continue;
    for (const RavelNode& c : node->children) stack.emplace_back(&c, false);
  }
  return cards;
}

}  // namespace

void TextMeasure::measureAhead(std::vector<TextRequest>, base::Lane*, int) {}

void QtTextMeasure::measureAhead(std::vector<TextRequest> requests, base::Lane* lane, int helpers) {
  std::erase_if(requests, [this](const TextRequest& r) { return holds(r.markup, r.font, r.maxWidth); });
  measureTextsAhead(requests, *this, lane, helpers);
}

QFont cardLabelFont(double px, int weight, const QFont& base) {
  QFont f = base;
  f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"), QStringLiteral("sans-serif")});
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

NodeFontSpec CardFonts::node(const RavelNode& node, bool rootOrFloating) {
  const NodeKey key{node.fontFamily.value_or(QString()),
                    node.fontSize.value_or(0),
                    node.lineHeight.value_or(0),
                    node.letterSpacing,
                    node.isBold || rootOrFloating,
                    node.isItalic,
                    node.isUnderline,
                    node.isStrikethrough};
  if (const auto it = nodes_.constFind(key); it != nodes_.constEnd()) return *it;
  NodeFontSpec spec = nodeFont(node, rootOrFloating, base_);
  if (nodes_.size() < kMaxFonts) nodes_.insert(key, spec);
  return spec;
}

QFont CardFonts::label(double px, int weight) {
  const std::pair<int, int> key{std::max(1, static_cast<int>(std::lround(px))), weight};
  if (const auto it = labels_.constFind(key); it != labels_.constEnd()) return *it;
  QFont font = cardLabelFont(px, weight, base_);
  if (labels_.size() < kMaxFonts) labels_.insert(key, font);
  return font;
}

QSizeF QtTextMeasure::measure(const QString& markup, const NodeFontSpec& font, double maxWidth) {
  Key key{markup, font.font, font.linePx(), maxWidth};
  if (const QSizeF* hit = cache_->object(key)) return *hit;
  richtext::TextStyle style{font.font};
  style.forcedLineHeight = font.linePx();
  richtext::NodeTextLayout layout(markup, style);
  QSizeF size = layout.measure(maxWidth < 0 ? -1 : maxWidth);
  if (!layout.usesMarkdown() && maxWidth >= 0) size.setWidth(std::min(size.width(), layout.naturalWidth()));
  cache_->insert(std::move(key), new QSizeF(size));
  return size;
}

void QtTextMeasure::fitToMap(qsizetype topics) {
  const qsizetype wanted = std::max<qsizetype>(kCacheLimit, 2 * topics);
  if (wanted != cache_->maxCost()) cache_->setMaxCost(wanted);
}

QSizeF QtTextMeasure::plainSize(const QString& text, const QFont& font) {
  const QFontMetricsF fm(font);
  return {std::ceil(fm.horizontalAdvance(text)), std::ceil(fm.height())};
}

QSizeF pictureBoxSize(const CardContent::Picture& picture, double height, std::optional<double> maxWidth) {
  QSizeF box;
  switch (picture.state) {
    case CardContent::PictureState::ready:
      if (picture.natural.height() > 0 && picture.natural.width() > 0)
        box = {height * picture.natural.width() / picture.natural.height(), height};
      else box = {height, height};
      break;
    case CardContent::PictureState::loading: box = {std::max(height * 1.2, 110.0), height}; break;
    case CardContent::PictureState::failed:
    case CardContent::PictureState::unreadable: box = {200, 80}; break;
    case CardContent::PictureState::elsewhere: box = {170, 90}; break;
  }
  // The picture fits inside the card's width (never cropped): the box narrows.
  if (maxWidth && box.width() > *maxWidth) box.setWidth(std::max(*maxWidth, 1.0));
  return box;
}

QString pictureSizeLabel(double h) {
  if (h < 140) return QStringLiteral("小图");
  if (h < 220) return QStringLiteral("中图");
  return QStringLiteral("大图");
}

double nextPictureHeight(double h) {
  if (h < 140) return 180;
  if (h < 220) return 260;
  return 100;
}

double CardMeasurer::badgeDiameter(int count) {
  const QSizeF t = text_.plainSize(QString::number(count), labelFont(10));
  return std::max(t.width(), t.height()) + 10;  // 4 px inner space and a 1 px ring each side
}

namespace {

// A fixed width (customWidth) wraps the text and narrows pictures to the card's inside.
double fixedInnerWidth(const RavelNode& node, double padH) {
  return node.customWidth ? std::max(std::max(*node.customWidth, kMinCardWidth) - 2 * padH, 30.0) : 0.0;
}

double horizontalPadding(const RavelNode& node, bool selected) {
  return cardPaddingH(cardShape(node), selected) + cardBorderWidth(node, selected);
}

}  // namespace

std::optional<CardTextRequest> cardTextRequest(const RavelNode& node, const CardState& state) {
  CardTextRequest r;
  r.shown = displayText(state.editingText.value_or(node.text), node);
  if (r.shown.markup.isEmpty()) return std::nullopt;
  r.font = nodeFont(node, state.rootOrFloating);
  r.maxWidth = node.customWidth ? fixedInnerWidth(node, horizontalPadding(node, state.selected)) : -1;
  return r;
}

void QtTextMeasure::adopt(QtTextMeasure& other) {
  if (cache_->isEmpty()) {
    // Nothing measured here yet: the other's sizes are taken whole, with room for them.
    const qsizetype room = std::max(cache_->maxCost(), other.cache_->maxCost());
    std::swap(cache_, other.cache_);
    cache_->setMaxCost(room);
    return;
  }
  if (cache_->size() < other.cache_->size()) {
    // The other holds more (a map measured ahead): this one's few sizes go into its cache.
    std::swap(cache_, other.cache_);
    cache_->setMaxCost(std::max(cache_->maxCost(), other.cache_->maxCost()));
  }
  const QList<Key> keys = other.cache_->keys();
  const qsizetype wanted = cache_->size() + keys.size();
  if (wanted > cache_->maxCost()) cache_->setMaxCost(wanted);
  for (const Key& k : keys) {
    if (cache_->contains(k)) continue;
    if (const QSizeF* size = other.cache_->object(k)) cache_->insert(k, new QSizeF(*size));
  }
}

size_t collectCardTextRequests(const MindMapDocument& document, std::vector<TextRequest>& out) {
  return forEachShownCard(document, [&out](const RavelNode& node, bool top) {
    CardState state;
    state.rootOrFloating = top;
    if (auto r = cardTextRequest(node, state)) out.push_back({std::move(r->shown.markup), std::move(r->font), r->maxWidth});
  });
}

void measureTextsAhead(const std::vector<TextRequest>& requests, QtTextMeasure& into, base::Lane* lane, int helpers) {
  if (!lane || requests.size() < kMinSharedTexts) helpers = 0;
  helpers = std::clamp(helpers, 0, kMaxMeasureHelpers);
  // This thread measures into `into`; each helper into a measure of its own (even a lookup
  // reorders a cache), joined afterwards.
  std::vector<std::unique_ptr<QtTextMeasure>> parts;
  for (int i = 0; i < helpers; ++i) {
    parts.push_back(std::make_unique<QtTextMeasure>());
    parts.back()->fitToMap(static_cast<qsizetype>(requests.size()));
  }
  // Each worker measures in fonts of its own, one per distinct font.
  std::vector<QHash<QFont, QFont>> fonts(static_cast<size_t>(helpers) + 1);
  const size_t pieces = (requests.size() + kTextsPerPiece - 1) / kTextsPerPiece;
  base::forEachPiece(lane, helpers, pieces, [&](int worker, size_t piece) {
    QtTextMeasure& measure = worker == 0 ? into : *parts[static_cast<size_t>(worker - 1)];
    QHash<QFont, QFont>& own = fonts[static_cast<size_t>(worker)];
    const size_t end = std::min(requests.size(), (piece + 1) * kTextsPerPiece);
    for (size_t i = piece * kTextsPerPiece; i < end; ++i) {
      const TextRequest& r = requests[i];
      auto font = own.constFind(r.font.font);
      if (font == own.constEnd()) font = own.insert(r.font.font, ownFont(r.font.font));
      NodeFontSpec spec = r.font;
      spec.font = *font;
      measure.measure(r.markup, spec, r.maxWidth);
    }
  });
  for (auto& part : parts) into.adopt(*part);
}

bool measureCardTextsAhead(const MindMapDocument& document, QtTextMeasure& into, base::Lane* lane, int helpers,
                           size_t minCards) {
  std::vector<TextRequest> texts;
  const size_t cards = collectCardTextRequests(document, texts);
  if (cards < minCards) return false;
  into.fitToMap(static_cast<qsizetype>(cards));
  measureTextsAhead(texts, into, lane, helpers);
  return true;
}

void CardMeasurer::measureAhead(const MindMapDocument& document) {
  std::vector<TextRequest> texts;
  forEachShownCard(document, [&](const RavelNode& node, bool top) {
    CardState state;
    state.rootOrFloating = top;
    if (auto r = cardTextRequest(node, state)) texts.push_back({std::move(r->shown.markup), std::move(r->font), r->maxWidth});
    if (!node.qeltAnnotations.empty()) content_.annotationTexts(node, texts);
  });
  text_.measureAhead(std::move(texts), lane_, lane_ ? lane_->size() : 0);
}

CardParts CardMeasurer::measure(const RavelNode& node, const CardState& state) {
  CardParts parts;
  const bool selected = state.selected;
  const double padH = horizontalPadding(node, selected);
  const double padV = cardPaddingV(selected) + cardBorderWidth(node, selected);
  const bool fixed = node.customWidth.has_value();
  const double fixedInner = fixedInnerWidth(node, padH);

  struct Part {
    QRectF* rect;
    QSizeF size;
    double gapAbove;
  };
  std::vector<Part> column;

  // The text part.
  const DisplayText shown = displayText(state.editingText.value_or(node.text), node);
  parts.placeholder = shown.placeholder;
  double rawTextWidth = 0;
  if (!shown.markup.isEmpty()) {
    const NodeFontSpec font = nodeFontOf(node, state.rootOrFloating);
    QSizeF t;
    if (fixed) {
      t = text_.measure(shown.markup, font, fixedInner);
      t.setWidth(fixedInner);
      parts.textLayoutWidth = fixedInner;
    } else {
      t = text_.measure(shown.markup, font, -1);
      rawTextWidth = t.width();
      t.setWidth(t.width() + 8);  // room on the right, as the view keeps it
    }
    t.setHeight(std::max(t.height(), font.linePx()));
    column.push_back({&parts.text, t, 0});
  }

  // The picture: toolbar while selected on a writable map, then the framed picture.
  bool loadingPicture = false;
  double loadingHeight = 0;
  if (node.imageUrl && !node.imageUrl->trimmed().isEmpty()) {
    const double h = node.imageHeight.value_or(120);
    const CardContent::Picture pic = content_.picture(node);
    loadingPicture = pic.state == CardContent::PictureState::loading;
    loadingHeight = h;
    double gap = 8;
    if (selected && state.editable) {
      const QFont label = labelFont(11);
      double x = 0;
      const QString texts[] = {QStringLiteral("放大"), pictureSizeLabel(h), QStringLiteral("更换")};
      for (const QString& t : texts) {
        const double w = 8 + 14 + 3 + text_.plainSize(t, label).width() + 8;
        parts.toolbarItems.emplace_back(x, 0, w, kToolbarHeight);
        x += w + 1;  // a thin divider between items
      }
      parts.toolbarItems.emplace_back(x, 0, 30, kToolbarHeight);
      column.push_back({&parts.pictureToolbar, QSizeF(x + 30, kToolbarHeight), gap});
      gap = 6;
    }
    const QSizeF box = pictureBoxSize(pic, h, fixed ? std::optional<double>(fixedInner - 2) : std::nullopt);
    column.push_back({&parts.picture, box + QSizeF(2, 2), gap});
  }

  // The formula.
  if (node.equation && !node.equation->isEmpty()) {
    const CardContent::Formula f = content_.formula(*node.equation, 16);
    QSizeF s;
    if (f.ready && f.error.isEmpty()) s = f.size;
    else if (f.ready) s = text_.plainSize(QStringLiteral("公式错误: ") + f.error, labelFont(12));
    else s = text_.plainSize(*node.equation, labelFont(14));
    column.push_back({&parts.formula, s, 8});
  }

  // The voice memo line.
  if (node.voiceMemoPath && !node.voiceMemoPath->isEmpty()) {
    const QSizeF label = text_.plainSize(QStringLiteral("语音备注"), labelFont(12));
    column.push_back({&parts.voice, QSizeF(20 + 4 + label.width(), std::max(20.0, label.height())), 8});
  }

  // The badge row: to-do box, link mark, one chip per tag.
  const bool badges = node.isTodo || node.hyperlink || !node.content.isEmpty() || !node.tags.isEmpty();
  std::vector<QSizeF> badgeItems;
  if (node.isTodo) badgeItems.emplace_back(14, 14);
  if (node.hyperlink) badgeItems.emplace_back(14, 14);
  if (!node.tags.isEmpty()) {
    const QFont chip = labelFont(kChipFontPx);
    for (const QString& tag : node.tags) {
      const QSizeF t = text_.plainSize(tag, chip);
      badgeItems.emplace_back(t.width() + 10, t.height() + 3);
    }
  }
  // Wrapped rows, 4 px apart both ways.
  std::vector<std::pair<int, int>> rows;  // first item, count
  std::vector<double> rowWidths, rowHeights;
  QSizeF badgeSize;
  if (badges) {
    const double limit = fixed ? fixedInner : 1e9;
    double w = 0, h = 0;
    int first = 0;
    for (int i = 0; i < static_cast<int>(badgeItems.size()); ++i) {
      const QSizeF s = badgeItems[static_cast<size_t>(i)];
      const double add = (i == first ? 0 : 4) + s.width();
      if (i > first && w + add > limit) {
        rows.emplace_back(first, i - first);
        rowWidths.push_back(w);
        rowHeights.push_back(h);
        first = i;
        w = s.width();
        h = s.height();
        continue;
      }
      w += add;
      h = std::max(h, s.height());
    }
    if (!badgeItems.empty()) {
      rows.emplace_back(first, static_cast<int>(badgeItems.size()) - first);
      rowWidths.push_back(w);
      rowHeights.push_back(h);
    }
    double total = 0, widest = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      total += rowHeights[r] + (r ? 4 : 0);
      widest = std::max(widest, rowWidths[r]);
    }
    badgeSize = {widest, total};
    column.push_back({&parts.badges, badgeSize, 4});
  }

  // The column: minimal height, aligned by the card's alignment; the card box around it.
  double contentW = 0, contentH = 0;
  for (const Part& p : column) {
    contentW = std::max(contentW, p.size.width());
    contentH += p.gapAbove + p.size.height();
  }
  if (fixed) contentW = fixedInner;
  double width = node.customWidth ? std::max(*node.customWidth, kMinCardWidth)
                                  : std::max(kMinCardWidth, contentW + 2 * padH);
  double height = std::max(kMinCardHeight, contentH + 2 * padV);
  if (loadingPicture) {
    // Until the picture has loaded the card takes the size the layout estimates for a
    // picture card, so that it does not jump when the picture arrives: at least 140 wide,
    // the text card plus the picture's height and its room (12, or 38 with the toolbar).
    // The placeholder box narrows to fit inside.
    double otherW = 0, otherH = 0;
    for (const Part& p : column) {
      if (p.rect == &parts.picture || p.rect == &parts.pictureToolbar) {
        if (p.rect == &parts.pictureToolbar) otherW = std::max(otherW, p.size.width());
        continue;
      }
      otherW = std::max(otherW, p.size.width());
      otherH += p.gapAbove + p.size.height();
    }
    const bool toolbar = !parts.toolbarItems.empty();
    if (!fixed) width = std::max({kLoadingCardMinWidth, rawTextWidth + 30, otherW + 2 * padH});
    height = std::max(kMinCardHeight, otherH + 2 * padV) + loadingHeight + (toolbar ? 38 : 12);
    for (Part& p : column) {
      if (p.rect != &parts.picture) continue;
      const double room = std::max(1.0, width - 2 * padH);
      if (p.size.width() > room) p.size.setWidth(room);
    }
    contentW = 0;
    contentH = 0;
    for (const Part& p : column) {
      contentW = std::max(contentW, p.size.width());
      contentH += p.gapAbove + p.size.height();
    }
    if (fixed) contentW = fixedInner;
  }
  parts.size = {width, height};
  const Qt::Alignment align = cardAlignment(node, state.rootOrFloating);
  const double innerW = width - 2 * padH;
  auto alignX = [&](double w, double avail) {
    if (align & Qt::AlignRight) return avail - w;
    if (align & Qt::AlignHCenter) return (avail - w) / 2;
    return 0.0;
  };
  const double colX = padH + alignX(contentW, innerW);
  double y = padV + (height - 2 * padV - contentH) / 2;
  for (const Part& p : column) {
    y += p.gapAbove;
    *p.rect = QRectF(QPointF(colX + alignX(p.size.width(), contentW), y), p.size);
    y += p.size.height();
  }
  for (QRectF& r : parts.toolbarItems) r.translate(parts.pictureToolbar.topLeft());

  // Badge items inside their row.
  if (badges && !badgeItems.empty()) {
    double rowY = parts.badges.top();
    for (size_t r = 0; r < rows.size(); ++r) {
      double x = parts.badges.left() + alignX(rowWidths[r], parts.badges.width());
      for (int i = rows[r].first; i < rows[r].first + rows[r].second; ++i) {
        const QSizeF s = badgeItems[static_cast<size_t>(i)];
        const QRectF rect(QPointF(x, rowY + (rowHeights[r] - s.height()) / 2), s);
        if (node.isTodo && i == 0) parts.todo = rect;
        else if (node.hyperlink && i == (node.isTodo ? 1 : 0)) parts.link = rect;
        else parts.tags.push_back(rect);
        x += s.width() + 4;
      }
      rowY += rowHeights[r] + 4;
    }
  }
  return parts;
}

}  // namespace hz::mindmap

/*
 * Turns a node's stored style and the map theme into what a card is drawn with: colours, border,
 * padding, corner radii, alignment, shown text and font. Colours come in two steps. cardColors()
 * first picks a branch colour and derives fill, default border and text colour from it; cardLook()
 * then takes that result and lets the node's own fill and border override it. Apart from
 * nodeThemeColor(), which walks up the document, the functions work from their arguments and keep
 * no state.
 */
#include "mindmap/layout/card_style.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace hz::mindmap {

std::optional<Argb> paletteColor(int colorIndex) {
  // Index 0 and anything outside 1 to 9 mean "no palette colour", so callers fall through to their
  // next choice.
  if (colorIndex < 1 || colorIndex > 9) return std::nullopt;
  return kBranchPalette[static_cast<size_t>(colorIndex)];
}

// Replaces the colour's alpha rather than scaling it: 0.10 gives 26 of 255, whatever alpha the
// colour had before.
Argb withAlpha(Argb color, double alpha) {
  const int a = static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  return (static_cast<Argb>(a) << 24) | (color & 0x00FFFFFFu);
}

Argb shiftLightness(Argb color, double delta) {
  // Greys have no hue; Qt reports -1 for it, which fromHslF() accepts back, so they stay grey.
  const QColor c = QColor::fromRgba(color).toHsl();
  const double l = std::clamp(c.lightnessF() + delta, 0.0, 1.0);
  QColor out = QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), static_cast<float>(l), c.alphaF());
  return out.rgba();
}

// First match wins: custom colour, fill, palette, the map's theme colour, then a near-white or
// near-black for underline roots, which have no filled background.
Argb rootThemeColor(const RavelNode& root, const MapTheme& theme) {
  if (root.customColorValue) return *root.customColorValue;
  if (root.fillColor) return *root.fillColor;
  if (auto p = paletteColor(root.colorIndex)) return *p;
  if (theme.customThemeColor) return *theme.customThemeColor;
  if (root.shape && *root.shape == QLatin1String("underline")) return theme.dark ? 0xFFF1F5F9 : 0xFF0F172A;
  return theme.editorTheme;
}

namespace {

std::optional<Argb> ownThemeColor(const RavelNode& n) {
  if (n.customColorValue) return n.customColorValue;
  if (n.fillColor) return n.fillColor;
  if (n.borderColor) return n.borderColor;
  return paletteColor(n.colorIndex);
}

// Looks up by id through the main tree, then floating trees, then summary trees. The top node of a
// floating tree has no parent here, so null ends the caller's walk.
const RavelNode* parentInDocument(const MindMapDocument& doc, const QString& id) {
  if (const RavelNode* p = doc.rootNode.findParent(id)) return p;
  for (const RavelNode& f : doc.floatingNodes)
    if (const RavelNode* p = f.findParent(id)) return p;
  for (const RavelSummary& s : doc.summaries)
    if (const RavelNode* p = s.summaryNode.findParent(id)) return p;
  return nullptr;
}

}  // namespace

// The nearest node with a colour of its own decides, starting with the node itself; a null node or
// a chain without colours gets the root's theme colour.
Argb nodeThemeColor(const MindMapDocument& doc, const RavelNode* node, const MapTheme& theme) {
  const Argb root = rootThemeColor(doc.rootNode, theme);
  // Each step finds the parent from the top; the reader's depth limit bounds the walk.
  for (int guard = 0; node && guard < 2048; ++guard) {
    if (auto own = ownThemeColor(*node)) return *own;
    node = parentInDocument(doc, node->id);
  }
  return root;
}

Argb rainbowColor(int branch) {
  constexpr int n = static_cast<int>(kBranchPalette.size()) - 1;
  // Entry 0 is skipped, and the second modulo keeps negative branches in range: 0 gives entry 1, n
  // wraps back to entry 1, and -1 gives entry n.
  return kBranchPalette[static_cast<size_t>(1 + ((branch % n) + n) % n)];
}

CardColors cardColors(const RavelNode& node, bool rootOrFloating, bool selected, const MapTheme& theme,
                      Argb rootTheme, int branch) {
  CardColors c;
  c.rootOrFloating = rootOrFloating;
  const auto palette = paletteColor(node.colorIndex);
  // A negative branch means the card belongs to no rainbow branch; root and floating cards never
  // take part.
  const bool rainbow = theme.rainbow && !rootOrFloating && branch >= 0;
  c.usesDefaultColor = !palette && !node.customColorValue && !rainbow;
  // Must test the same sources as usesDefaultColor above, or a coloured card would get the neutral
  // fill and border.
  if (node.customColorValue) c.branch = *node.customColorValue;
  else if (palette) c.branch = *palette;
  else if (rainbow) c.branch = rainbowColor(branch);
  else if (rootOrFloating) c.branch = rootTheme;
  else c.branch = theme.editorTheme;

  if (rootOrFloating) c.fill = c.branch;
  else if (c.usesDefaultColor) c.fill = theme.pageColor();
  else c.fill = withAlpha(c.branch, 0.10);

  if (selected || rootOrFloating || !c.usesDefaultColor) c.defaultBorder = c.branch;
  else c.defaultBorder = theme.dark ? 0xFF616161 : 0xFFE0E0E0;

  const bool underline = node.shape && *node.shape == QLatin1String("underline");
  // A light-theme underline root gets dark text because cardLook() gives it no fill, so white
  // would sit on the page itself.
  if (rootOrFloating) c.derivedText = (underline && !theme.dark) ? 0xDD000000 : 0xFFFFFFFF;
  else if (c.usesDefaultColor) c.derivedText = theme.dark ? 0xFFFFFFFF : 0xDD000000;
  else c.derivedText = shiftLightness(c.branch, theme.dark ? 0.3 : -0.3);
  return c;
}

CardLook::Shape cardShape(const RavelNode& node) {
  if (!node.shape) return CardLook::Shape::rounded;
  const QString& s = *node.shape;
  if (s == QLatin1String("rect")) return CardLook::Shape::rect;
  if (s == QLatin1String("ellipse")) return CardLook::Shape::ellipse;
  if (s == QLatin1String("bubble")) return CardLook::Shape::bubble;
  if (s == QLatin1String("underline")) return CardLook::Shape::underline;
  return CardLook::Shape::rounded;
}

// Padding and border trade off on selection: 12 + 1.5 and 11 + 2.5 both make 13.5, and vertically
// 8 + 1.5 and 7 + 2.5 make 9.5. Change them together, or cards shift when selected. Underline
// cards and custom border widths don't keep this sum.
double cardPaddingH(CardLook::Shape shape, bool selected) {
  if (selected) return 11;
  return shape == CardLook::Shape::underline ? 8 : 12;
}

double cardPaddingV(bool selected) { return selected ? 7 : 8; }

double cardBorderWidth(const RavelNode& node, bool selected) {
  if (selected) return 2.5;
  return node.borderWidth.value_or(1.5);
}

Qt::Alignment cardAlignment(const RavelNode& node, bool rootOrFloating) {
  const QString a = node.textAlign.value_or(rootOrFloating ? QStringLiteral("center") : QStringLiteral("left"));
  if (a == QLatin1String("left")) return Qt::AlignLeft;
  if (a == QLatin1String("right")) return Qt::AlignRight;
  if (a == QLatin1String("justify")) return Qt::AlignJustify;
  // Reached by "center" and by any unknown value.
  return Qt::AlignHCenter;
}

CardLook cardLook(const RavelNode& node, const CardColors& colors, bool selected, const MapTheme& theme) {
  CardLook look;
  look.shape = cardShape(node);
  look.borderWidth = cardBorderWidth(node, selected);
  if (selected) {
    // A root's border would otherwise vanish into its fill, which is the same branch colour.
    // Selection also overrides the node's own border colour.
    look.borderColor = colors.rootOrFloating ? shiftLightness(colors.branch, -0.15) : colors.branch;
  } else {
    look.borderColor = node.borderColor.value_or(colors.defaultBorder);
  }
  if (look.shape != CardLook::Shape::underline) {
    if (node.fillColor) {
      // A fill that is the other theme's page colour follows the theme.
      const Argb otherPage = theme.dark ? 0xFFFFFFFF : 0xFF2D2D30;
      // Only an exact match, alpha included, is swapped; any other fill is kept as stored.
      look.background = *node.fillColor == otherPage ? theme.pageColor() : *node.fillColor;
    } else {
      look.background = colors.fill;
    }
  }
  look.paddingH = cardPaddingH(look.shape, selected);
  look.paddingV = cardPaddingV(selected);
  switch (look.shape) {
    case CardLook::Shape::rect: look.radii = {0, 0, 0, 0}; break;
    case CardLook::Shape::ellipse: look.radii = {24, 24, 24, 24}; break;
    case CardLook::Shape::bubble: look.radii = {16, 16, 16, 4}; break;
    case CardLook::Shape::underline: look.radii = {0, 0, 0, 0}; break;
    case CardLook::Shape::rounded: look.radii = {8, 8, 8, 8}; break;
  }
  look.alignment = cardAlignment(node, colors.rootOrFloating);
  return look;
}

DisplayText displayText(const RavelNode& node) { return displayText(node.text, node); }

// The text may differ from node.text; the picture and indent are still read from the node. Empty
// text yields nothing beside a picture, otherwise the placeholder with its flag set.
DisplayText displayText(const QString& text, const RavelNode& node) {
  if (text.isEmpty()) {
    if (node.imageUrl && !node.imageUrl->trimmed().isEmpty()) return {};
    return {kNodePlaceholder, true};
  }
  const int indent = node.firstLineIndent.value_or(0);
  if (indent <= 0) return {text, false};
  const QString pad(indent, QChar(0x3000));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    // Lines that already start with an indent are left alone, so it is not doubled. With an indent
    // of 2, "a", an empty line and "b" become padded "a", the empty line and padded "b".
    if (line.isEmpty() || line.startsWith(QChar(0x3000)) || line.startsWith(QLatin1String("  "))) continue;
    line.prepend(pad);
  }
  return {lines.join(QLatin1Char('\n')), false};
}

// CardFonts caches these results under the node fields read here, so a newly read field must also
// go into its NodeKey.
NodeFontSpec nodeFont(const RavelNode& node, bool rootOrFloating, const QFont& base) {
  NodeFontSpec spec{base};
  spec.fontSize = node.fontSize && *node.fontSize > 0 ? *node.fontSize : 14.0;
  spec.lineHeight = node.lineHeight && *node.lineHeight > 0 ? *node.lineHeight : 1.25;
  QStringList families;
  if (node.fontFamily && !node.fontFamily->isEmpty()) families << *node.fontFamily;
  families << QStringLiteral("Microsoft YaHei") << QStringLiteral("PingFang SC") << QStringLiteral("sans-serif");
  spec.font.setFamilies(families);
  // Qt takes whole pixels above zero, so 13.5 becomes 14 and 0.3 becomes 1, while spec.fontSize
  // keeps the exact value.
  spec.font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.fontSize))));
  spec.font.setWeight((node.isBold || rootOrFloating) ? QFont::Bold : QFont::Normal);
  spec.font.setItalic(node.isItalic);
  spec.font.setUnderline(node.isUnderline);
  spec.font.setStrikeOut(node.isStrikethrough);
  if (node.letterSpacing) spec.font.setLetterSpacing(QFont::AbsoluteSpacing, *node.letterSpacing);
  return spec;
}

}  // namespace hz::mindmap

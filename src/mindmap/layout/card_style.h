#pragma once

#include "mindmap/model/mind_map_document.h"

#include <QFont>
#include <QString>

#include <array>
#include <optional>

namespace hz::mindmap {

// The branch colours of `colorIndex` 1 … 9 (index 0 is "no palette colour").
inline constexpr std::array<Argb, 10> kBranchPalette = {0xFF4C758F, 0xFF6B8E80, 0xFFA89886, 0xFFA67177, 0xFFB97A57,
                                                        0xFF5B8A8A, 0xFF86768E, 0xFF526E61, 0xFF4D6277, 0xFF7E8489};

// The palette colour of an index 1 … 9; anything else has none.
std::optional<Argb> paletteColor(int colorIndex);
// The colour with its alpha replaced (not multiplied) by a fraction.
Argb withAlpha(Argb color, double alpha);
// The colour with its HSL lightness moved by `delta`, clamped to 0 … 1; alpha kept.
Argb shiftLightness(Argb color, double delta);

// What the colours of a map depend on besides its nodes.
struct MapTheme {
  bool dark = false;
  Argb editorTheme = 0xFF2196F3;  // the editor's theme colour
  std::optional<Argb> customThemeColor;
  bool rainbow = false;  // the map's rainbow branches

  Argb effectiveTheme() const { return customThemeColor.value_or(editorTheme); }
  Argb pageColor() const { return dark ? 0xFF2D2D30 : 0xFFFFFFFF; }
  // A map colour the canvas leaves out: it no longer suits the theme after a switch.
  std::optional<Argb> hiddenCanvasColor;
  Argb canvasBackground(const std::optional<Argb>& custom) const {
    if (custom && custom != hiddenCanvasColor) return *custom;
    return dark ? 0xFF1E1E24 : 0xFFF8FAFC;
  }
};

// The root's colour: its own colours, else the map's custom theme colour, else (for an
// underlined root) near-black or near-white, else the editor's theme colour.
Argb rootThemeColor(const RavelNode& root, const MapTheme& theme);
// Any node's colour, inherited from its ancestors (searched in the document) when it has
// none of its own; the root's colour for no node.
Argb nodeThemeColor(const MindMapDocument& doc, const RavelNode* node, const MapTheme& theme);

// The colours a card is drawn with.
struct CardColors {
  bool rootOrFloating = false;
  bool usesDefaultColor = false;
  Argb branch = 0;        // also connectors, handles, braces and boundary frames
  Argb fill = 0;          // the card values' fill
  Argb defaultBorder = 0; // the card values' border
  Argb derivedText = 0;   // also the to-do box, link mark and tag chips
};
// On a rainbow map a topic without a colour of its own takes its main branch's (`branch`
// as the scene gives it, -1 for none).
CardColors cardColors(const RavelNode& node, bool rootOrFloating, bool selected, const MapTheme& theme,
                      Argb rootTheme, int branch = -1);
// The colour of main branch `branch` (0, 1, …) on a rainbow map: the palette in turn.
Argb rainbowColor(int branch);

// How one card looks in one state.
struct CardLook {
  enum class Shape { rounded, rect, ellipse, bubble, underline };
  Shape shape = Shape::rounded;
  double borderWidth = 1.5;
  Argb borderColor = 0;
  std::optional<Argb> background;  // none: transparent
  double paddingH = 12;
  double paddingV = 8;
  // Corner radii: top-left, top-right, bottom-right, bottom-left.
  std::array<double, 4> radii = {8, 8, 8, 8};
  Qt::Alignment alignment = Qt::AlignLeft;
};
CardLook::Shape cardShape(const RavelNode& node);
CardLook cardLook(const RavelNode& node, const CardColors& colors, bool selected, const MapTheme& theme);
// The card's inner space: 11 × 7 when selected, else 8 (underline) or 12 across and 8 down.
double cardPaddingH(CardLook::Shape shape, bool selected);
double cardPaddingV(bool selected);
double cardBorderWidth(const RavelNode& node, bool selected);
// "left", "right", "justify", anything else centred; unset: centred for the root and
// floating topics, left for others.
Qt::Alignment cardAlignment(const RavelNode& node, bool rootOrFloating);

// The text a card shows: nothing for an empty text with a picture, the placeholder for an
// empty text without one, else the text with the first-line indent applied.
struct DisplayText {
  QString markup;
  bool placeholder = false;
};
inline const QString kNodePlaceholder = QStringLiteral("新节点");
DisplayText displayText(const RavelNode& node);
DisplayText displayText(const QString& text, const RavelNode& node);

// The node's text style: family with the fallbacks, size (14), weight, italic, spacing,
// decorations; the line height (1.25) forced on every line.
struct NodeFontSpec {
  QFont font;
  double fontSize = 14;
  double lineHeight = 1.25;
  double linePx() const { return fontSize * lineHeight; }
};
// Over `base`, the application font unless given.
NodeFontSpec nodeFont(const RavelNode& node, bool rootOrFloating, const QFont& base = QFont());

}  // namespace hz::mindmap

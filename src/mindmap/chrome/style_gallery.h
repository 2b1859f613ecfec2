#pragma once

// The looks of the ribbon's style tab, UI-free: the gallery's nine whole-map presets with
// their miniature previews, the five quick presets, the nine layout chips and the options of
// the shape and connector pickers.
#include "mindmap/edit/edit_common.h"
#include "mindmap/edit/edit_styling.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/model/mind_map_layout.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace hz::mindmap {

// One look of the style gallery. The preview colours never reach the document.
struct MindMapStylePreset {
  QString id;
  QString name;
  QString category;  // "light", "dark" or "outline"
  QString branchShape;
  QString connectorStyle;
  QString rootShape;
  bool isRainbowMode = false;
  Argb themeColor = 0;
  Argb backgroundColor = 0;
  Argb rootColor = 0;
  QList<Argb> branchColors;
  QString description;

  // What applying it writes into the document.
  StylePreset toStylePreset() const;
};

// The nine presets, in display order.
const std::vector<MindMapStylePreset>& mindMapStylePresets();
// The presets of a filter key ("all" gives every one), in display order.
std::vector<const MindMapStylePreset*> presetsInCategory(const QString& category);

struct GalleryFilter {
  QString key;
  QString label;
};
// 全部, 浅色清新, 暗黑极客, 极简大纲.
const QList<GalleryFilter>& galleryFilters();

// The miniature of a preset for a preview area of w × h: what to fill and stroke, in order.
struct PresetPreview {
  QRectF background;  // corner radius 8, backgroundColor
  QColor gridColor;   // white 4 % on dark presets, black 4 % on the others
  QList<QLineF> gridLines;
  // The root: a filled rounded box, or (underline) two lines.
  std::optional<QRectF> rootBox;
  double rootRadius = 0;
  QList<QLineF> rootLines;  // underline root: the 3-wide base line, then the 2-wide text line
  struct Branch {
    QColor color;
    QPainterPath connector;  // stroked 1.8 wide
    std::optional<QRectF> box;  // filled at 85 %
    double radius = 0;
    std::optional<QLineF> underline;  // stroked 2 wide
  };
  QList<Branch> branches;
};
PresetPreview presetPreview(const MindMapStylePreset& preset, double w, double h);

// One chip of the quick preset strip.
struct QuickStyle {
  QString label;
  QString shape;
  QString connector;
  bool rainbow = false;
  bool outline = false;  // 极简大纲: the theme colour follows the theme, fills go
};
const QList<QuickStyle>& quickStyles();
// Whether the chip shows the map's current look: the selected topic's (else the root's)
// shape and connector, and the map's rainbow flag.
bool quickStyleActive(const MindMapDocument& doc, const QString& selectedId, const QuickStyle& style);
// Writes the chip's look into the main tree (floating and summary topics keep theirs).
EditOutcome applyQuickStyle(MindMapDocument& doc, const QuickStyle& style, bool dark);

struct LayoutChip {
  QString label;
  MindMapLayout layout;
};
const QList<LayoutChip>& layoutChips();
// The layout a chip compares with: the selected branch's own, else the map's.
MindMapLayout layoutChipTarget(const MindMapDocument& doc, const QString& selectedId);

struct PickerOption {
  QString value;
  QString label;
  QString subLabel;
};
const QList<PickerOption>& shapeOptions();
const QList<PickerOption>& connectorOptions();
// What a picker marks as current: the selected topic's shape or connector as drawn (its own,
// else the default "rounded" or "bezier"); without a selection, the one most topics of the
// main tree are drawn with.
QString currentShape(const MindMapDocument& doc, const QString& selectedId);
QString currentConnector(const MindMapDocument& doc, const QString& selectedId);

}  // namespace hz::mindmap

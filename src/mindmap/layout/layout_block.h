#pragma once

#include "mindmap/layout/card_measure.h"
#include "mindmap/model/mind_map_layout.h"

#include <QPainterPath>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace hz::mindmap {

// What the geometry depends on besides the document.
struct LayoutState {
  QSet<QString> selected;
  QString editingId;
  std::optional<QString> editingText;  // the editor's markup while a node is edited
  bool readOnly = false;
  // The study annotation being edited (its card measures untrimmed), and whether as a table.
  QString editingAnnotationId;
  bool editingAnnotationTable = false;
};

// Which colour a decoration takes when painted: the branch colour of its node, the root's
// theme colour (balanced roots), or the editor's theme colour (balanced summary braces).
enum class ColorRole : quint8 { branch, rootTheme, editorTheme };

// Something drawn in a subtree's block besides the cards: plain geometry, in the block's
// coordinates, built once per layout of the block.
struct Decoration {
  enum class Kind : quint8 {
    boundary,        // rounded frame: `path` filled at 5 %, `dashes` stroked
    connector,       // branch connector, stroked 2 px at `alpha`
    elbow,           // tree-right elbow
    brace,           // summary brace
    trunk,           // tree-right trunk extension, `rect` filled
    collapseButton,  // white disc with a minus at `rect`; collapses the node
    childBadge,      // count of hidden children at `rect`; expands the node
    treeHandle,      // 18 px disc at `rect`, minus when `expanded`, else plus; toggles
  };
  Kind kind = Kind::connector;
  ColorRole color = ColorRole::branch;
  QPainterPath path;
  QPainterPath dashes;
  QRectF rect;
  double alpha = 0.5;
  bool roundCap = false;
  int count = 0;
  bool expanded = false;
  // Painted before the node's children (false: after them, over the block).
  bool beforeChildren = true;

  bool isButton() const {
    return kind == Kind::collapseButton || kind == Kind::childBadge || kind == Kind::treeHandle;
  }
};

struct NodeBlock;

// A child subtree placed in its parent's block.
struct ChildRef {
  std::shared_ptr<const NodeBlock> block;
  QPointF offset;
  int index = 0;         // into the node's children, or into the document's summaries
  bool summary = false;  // a summary topic's subtree
};

// One laid-out subtree: the node's card, its decorations and its placed children. Blocks
// are immutable once built and shared between layouts while their signature holds.
struct NodeBlock {
  QString nodeId;
  MindMapLayout layout = MindMapLayout::right;  // the node's effective layout
  bool rootOrFloating = false;
  QSizeF size;
  QRectF bounds;  // everything drawn (strokes may leave the size)
  QRectF card;    // the card box
  QRectF annotation;  // the annotation column, when the node has one
  CardParts parts;    // the card's parts, relative to `card`
  std::vector<Decoration> decorations;
  std::vector<ChildRef> children;
  quint64 signature = 0;
};

}  // namespace hz::mindmap

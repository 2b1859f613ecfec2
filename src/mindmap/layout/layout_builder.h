#pragma once

// Internal to the tree layout: composition of one subtree's block from its card, its
// connector strip and its children's blocks.

#include "mindmap/layout/layout_block.h"
#include "mindmap/model/mind_map_document.h"

#include <optional>
#include <vector>

namespace hz::mindmap {

// A piece of a block while it is composed: its size, the child blocks placed in it, its
// decorations, and where the node's card and connector strip ended up.
struct Frag {
  QSizeF size;
  std::vector<ChildRef> children;
  std::vector<Decoration> decos;
  std::optional<QRectF> card;
  std::optional<QRectF> annotation;
  std::optional<QRectF> strip;
  void translate(QPointF d);
};

enum class CrossAlign { start, center, end };

// A row (or a column when `column`) of minimal main-axis size: each piece placed after the
// previous, aligned across by `cross`.
Frag stackFrags(std::vector<Frag> pieces, bool column, CrossAlign cross);
Frag padFrag(Frag frag, double left, double top, double right, double bottom);

struct LaidChild {
  quint64 signature = 0;
  std::shared_ptr<const NodeBlock> block;
};

// What composing a block reads of the layout's current walk.
struct BlockContext {
  CardSizer& sizer;
  const MindMapDocument& doc;
  const LayoutState& state;
  const QSet<QString>& boundaryStarts;
};

class BlockBuilder {
 public:
  BlockBuilder(const BlockContext& layout, const RavelNode& node, MindMapLayout effective, bool topLevel,
               std::vector<LaidChild> children, std::vector<std::pair<int, LaidChild>> summaries)
      : layout_(layout),
        node_(node),
        L_(effective),
        topLevel_(topLevel),
        kids_(std::move(children)),
        summaries_(std::move(summaries)) {}

  std::shared_ptr<NodeBlock> build();

 private:
  Frag cardBlock();
  Frag badge(MindMapLayout geometry);
  Frag strip(MindMapLayout geometry, ColorRole role);
  Frag childRef(int index) const;
  Frag summaryRef(int docIndex) const;
  const LaidChild* summaryChild(int docIndex) const;
  Frag group(const std::vector<int>& children, std::vector<int> summaries, MindMapLayout geometry, double gap,
             ColorRole braceRole);
  void addConnector(Frag& main, MindMapLayout geometry, ColorRole role, size_t firstRef, size_t endRef);
  Frag expanded(MindMapLayout geometry);
  Frag tree();
  Frag treeItem(int index);
  Frag balanced();
  Frag leaf(MindMapLayout geometry);
  double bottomGap(const Frag& card) const;
  std::vector<int> nodeSummaries() const;

  BlockContext layout_;
  const RavelNode& node_;
  MindMapLayout L_;
  bool topLevel_;
  std::vector<LaidChild> kids_;
  std::vector<std::pair<int, LaidChild>> summaries_;  // document index, laid subtree
  CardParts parts_;
};

}  // namespace hz::mindmap

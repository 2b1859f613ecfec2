#pragma once

// Fixed card sizes for layout tests: geometry that can be worked out by hand.

#include "mindmap/layout/card_measure.h"
#include "mindmap/layout/map_scene.h"
#include "mindmap/layout/tree_layout.h"

#include <QHash>

#include <initializer_list>

namespace hz::mindmap::test {

class FixedSizer : public CardSizer {
 public:
  QHash<QString, QSizeF> sizes;
  QHash<QString, QSizeF> columns;  // annotation columns
  QSizeF fallback{100, 40};
  double badge = 20;
  // When set, a card's width follows its text (10 px a character), so edits move things.
  bool widthFromText = false;

  CardParts measure(const RavelNode& node, const CardState& state) override {
    CardParts p;
    p.size = sizes.value(node.id, fallback);
    const QString text = state.editingText.value_or(node.text);
    if (widthFromText) p.size.setWidth(40 + 10 * text.size() + (state.selected ? 3 : 0));
    return p;
  }
  QSizeF annotationColumn(const RavelNode& node) override { return columns.value(node.id); }
  double badgeDiameter(int) override { return badge; }
  // Changes with the sizes given for the node, as the real content stamp does.
  quint64 stamp(const RavelNode& node) override {
    const QSizeF s = sizes.value(node.id, fallback), c = columns.value(node.id);
    return qHashMulti(0, s.width(), s.height(), c.width(), c.height());
  }
};

inline RavelNode node(const QString& id, std::initializer_list<RavelNode> children = {}) {
  RavelNode n(id, id);
  for (const RavelNode& c : children) n.children.push_back(c);
  return n;
}

inline MindMapDocument documentOf(RavelNode root, MindMapLayout layout) {
  MindMapDocument doc;
  doc.rootNode = std::move(root);
  doc.layout = layout;
  return doc;
}

// Lays out and places a document with a sizer; the scene is what tests read.
struct Laid {
  FixedSizer sizer;
  TreeLayout layout{sizer};
  MapScene scene;
  LayoutState state;

  void run(const MindMapDocument& doc) {
    layout.update(doc, state);
    scene.rebuild(doc, layout);
  }
  QRectF card(const QString& id) const { return scene.cardRect(id).value_or(QRectF()); }
  // The card relative to the root block's origin.
  QRectF local(const QString& id) const {
    const SceneCard& root = scene.cards().front();
    return card(id).translated(-root.origin);
  }
};

}  // namespace hz::mindmap::test

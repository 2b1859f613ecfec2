#pragma once

#include "mindmap/edit/edit_common.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace hz::mindmap {

// How pasted topics take their look.
enum class PasteFormatMode { keepOriginal, matchCurrent, plainTextOnly };

// The node clipboard of one editor page: deep copies taken by copy and cut. The copies are
// never inserted themselves; every paste inserts fresh copies of them.
class NodeClipboard {
 public:
  bool isEmpty() const { return copies_.empty(); }
  int size() const { return static_cast<int>(copies_.size()); }
  const std::vector<RavelNode>& copies() const { return copies_; }
  const RavelNode* first() const { return copies_.empty() ? nullptr : &copies_.front(); }
  void set(std::vector<RavelNode> copies) { copies_ = std::move(copies); }

 private:
  std::vector<RavelNode> copies_;
};

// A copy of the topic through its JSON form (what the node JSON carries, nothing else),
// with fresh ids for it and every descendant.
RavelNode deepCopyNode(const RavelNode& node, edit::IdSource& fresh);
void reassignNodeIds(RavelNode& node, edit::IdSource& fresh);

// One topic to the node clipboard; the outcome carries the text for the system clipboard.
EditOutcome copyNode(const MindMapDocument& doc, NodeClipboard& clipboard, const QString& nodeId);
// Every top-level selected topic (the root included: its whole tree).
EditOutcome copySelectedNodes(const MindMapDocument& doc, const editing::SelectionOwner& sel, NodeClipboard& clipboard);

// Paste under a target: the node clipboard's topics as its last children (selected, the last
// one current); with an empty node clipboard an empty target takes the system clipboard's
// text, else the text's lines become children of the current topic.
EditOutcome pasteNode(MindMapDocument& doc, editing::SelectionOwner& sel, const NodeClipboard& clipboard,
                      const QString& targetId, const std::optional<QString>& systemText);
// The clipboard text's non-blank lines as children of the current topic.
EditOutcome pasteFromClipboardText(MindMapDocument& doc, const editing::SelectionOwner& sel,
                                   const std::optional<QString>& systemText);
// Paste under the current topic in a format mode.
EditOutcome pasteWithMode(MindMapDocument& doc, editing::SelectionOwner& sel, const NodeClipboard& clipboard,
                          PasteFormatMode mode, const std::optional<QString>& systemText);
// The node clipboard as floating topics at a canvas point, keeping their relative layout.
EditOutcome pasteFloatingNode(MindMapDocument& doc, editing::SelectionOwner& sel, const NodeClipboard& clipboard,
                              QPointF point);

// A mode applied to a topic and its subtree, with `styleSource` as the look to match.
void applyPasteMode(RavelNode& node, const RavelNode& styleSource, PasteFormatMode mode);
// Without font tags.
QString stripFontColor(const QString& text);
// Without font tags and the characters * _ ~ ` #.
QString stripAllFormatting(const QString& text);

}  // namespace hz::mindmap

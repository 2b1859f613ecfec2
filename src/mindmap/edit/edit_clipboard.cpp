/*
 * Copies topics into a NodeClipboard and pastes them back, as children of a topic in the tree or
 * as floating nodes on the canvas. Copied topics are cloned with new ids on the way in and cloned
 * again at each paste, so the clipboard keeps its own nodes and can be pasted repeatedly. Pasting
 * prefers those nodes and, for tree targets, falls back to the system clipboard's text, one child
 * per non-blank line in most cases. The functions change the document and selection directly, and
 * report through EditOutcome, which also carries the text meant for the system clipboard.
 */
#include "mindmap/edit/edit_clipboard.h"

#include "mindmap/edit/edit_styling.h"

#include <QRegularExpression>

namespace hz::mindmap {

// Replaces the ids of the whole subtree, parent before children, drawing them all from the one
// source passed down.
void reassignNodeIds(RavelNode& node, edit::IdSource& fresh) {
  node.id = fresh.next();
  for (RavelNode& c : node.children) reassignNodeIds(c, fresh);
}

// The clone goes through JSON, so it carries only what toJson writes and fromJson reads back. A
// new RavelNode field has to be handled in both, or copying and pasting will drop it.
RavelNode deepCopyNode(const RavelNode& node, edit::IdSource& fresh) {
  RavelNode copy = RavelNode::fromJson(node.toJson());
  reassignNodeIds(copy, fresh);
  return copy;
}

// An unknown id leaves the clipboard as it was. The node is stored with its subtree, but only its
// own text goes to the system clipboard.
EditOutcome copyNode(const MindMapDocument& doc, NodeClipboard& clipboard, const QString& nodeId) {
  const RavelNode* node = doc.findNode(nodeId);
  if (!node) return EditOutcome::none();
  edit::IdSource fresh(doc);
  clipboard.set({deepCopyNode(*node, fresh)});
  EditOutcome out;
  out.systemClipboardText = node->text;
  return out;
}

EditOutcome copySelectedNodes(const MindMapDocument& doc, const editing::SelectionOwner& sel, NodeClipboard& clipboard) {
  const QStringList ids = edit::topLevelSelected(doc, sel);
  if (ids.isEmpty()) return EditOutcome::none();
  // A single topic takes the copyNode path, which sets no message; the count is announced from two
  // topics up.
  if (ids.size() == 1) return copyNode(doc, clipboard, ids.front());
  edit::IdSource fresh(doc);
  std::vector<RavelNode> copies;
  QStringList texts;
  for (const QString& id : ids) {
    const RavelNode* n = doc.findNode(id);
    copies.push_back(deepCopyNode(*n, fresh));
    texts.push_back(n->text);
  }
  clipboard.set(std::move(copies));
  EditOutcome out = EditOutcome::message(QStringLiteral("已复制 %1 个节点").arg(ids.size()));
  out.systemClipboardText = texts.join(QLatin1Char('\n'));
  return out;
}

namespace {

// Trimming also removes the carriage return of Windows line ends. For example, "a", an empty line
// and "  b " give "a" and "b"; absent text gives an empty list.
QStringList nonBlankLines(const std::optional<QString>& text) {
  QStringList out;
  if (!text) return out;
  for (const QString& line : text->split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) out.push_back(t);
  }
  return out;
}

// Needs at least one copy, because ids.last() has no value on an empty list; callers check the
// clipboard first. Each id is read before its node is moved away. The target is unfolded so the
// new children show, and the selection moves to them.
EditOutcome insertCopies(MindMapDocument& doc, editing::SelectionOwner& sel, RavelNode& target,
                         std::vector<RavelNode> copies) {
  QStringList ids;
  for (RavelNode& c : copies) {
    ids.push_back(c.id);
    target.children.push_back(std::move(c));
  }
  target.isExpanded = true;
  sel.set(ids, ids.last());
  (void)doc;
  return EditOutcome::changedWith(ids.size() > 1 ? QStringLiteral("已粘贴 %1 个节点").arg(ids.size()) : QString());
}

}  // namespace

// Adds the lines under the primary selection and leaves the selection there.
EditOutcome pasteFromClipboardText(MindMapDocument& doc, const editing::SelectionOwner& sel,
                                   const std::optional<QString>& systemText) {
  RavelNode* parent = sel.primaryId().isEmpty() ? nullptr : doc.findNode(sel.primaryId());
  if (!parent || !systemText || systemText->isEmpty()) return EditOutcome::none();
  const bool wasFolded = !parent->isExpanded;
  edit::IdSource fresh(doc);
  const QStringList lines = nonBlankLines(systemText);
  for (const QString& line : lines) {
    RavelNode n(fresh.next(), line);
    parent = doc.findNode(sel.primaryId());
    parent->children.push_back(std::move(n));
  }
  parent->isExpanded = true;
  // Text made only of blank lines adds nothing but still unfolds the parent, so a folded parent
  // counts as a change on its own.
  return EditOutcome{!lines.isEmpty() || wasFolded, {}, kit::ToastKind::Normal};
}

EditOutcome pasteNode(MindMapDocument& doc, editing::SelectionOwner& sel, const NodeClipboard& clipboard,
                      const QString& targetId, const std::optional<QString>& systemText) {
  RavelNode* target = doc.findNode(targetId);
  if (!target) return EditOutcome::none();
  // The copied topics come first: copying also wrote their text to the system clipboard, so
  // an empty (or picture-only) target would otherwise only take that text.
  if (!clipboard.isEmpty()) {
    edit::IdSource fresh(doc);
    std::vector<RavelNode> copies;
    for (const RavelNode& c : clipboard.copies()) copies.push_back(deepCopyNode(c, fresh));
    return insertCopies(doc, sel, *target, std::move(copies));
  }
  // An empty topic takes the whole trimmed text as its own, inner line breaks included, instead of
  // gaining a child per line.
  if (target->text.trimmed().isEmpty() && systemText && !systemText->trimmed().isEmpty()) {
    target->text = systemText->trimmed();
    sel.selectSingle(targetId);
    return EditOutcome::changedWith();
  }
  return pasteFromClipboardText(doc, sel, systemText);
}

EditOutcome pasteWithMode(MindMapDocument& doc, editing::SelectionOwner& sel, const NodeClipboard& clipboard,
                          PasteFormatMode mode, const std::optional<QString>& systemText) {
  RavelNode* target = sel.primaryId().isEmpty() ? nullptr : doc.findNode(sel.primaryId());
  if (!target) return EditOutcome::none();
  // Taken by value before anything is inserted, so the style source stays fixed while the target
  // gains children.
  const RavelNode styleSource = *target;
  if (!clipboard.isEmpty()) {
    edit::IdSource fresh(doc);
    std::vector<RavelNode> copies;
    for (const RavelNode& c : clipboard.copies()) {
      copies.push_back(deepCopyNode(c, fresh));
      applyPasteMode(copies.back(), styleSource, mode);
    }
    return insertCopies(doc, sel, *target, std::move(copies));
  }
  const QStringList lines = nonBlankLines(systemText);
  // Returns before the target is touched, so blank text does not unfold it here.
  if (lines.isEmpty()) return EditOutcome::none();
  edit::IdSource fresh(doc);
  for (const QString& line : lines) {
    RavelNode n(fresh.next(), mode == PasteFormatMode::plainTextOnly ? stripAllFormatting(line) : line);
    if (mode == PasteFormatMode::matchCurrent) inheritNodeStyle(n, styleSource);
    target = doc.findNode(sel.primaryId());
    target->children.push_back(std::move(n));
  }
  target->isExpanded = true;
  return EditOutcome::changedWith();
}

// Only the root of each copied subtree is repositioned; its descendants keep the positions they
// were copied with.
EditOutcome pasteFloatingNode(MindMapDocument& doc, editing::SelectionOwner& sel, const NodeClipboard& clipboard,
                              QPointF point) {
  if (clipboard.isEmpty()) return EditOutcome::none();
  const auto& items = clipboard.copies();
  bool anyPositioned = false;
  for (const RavelNode& n : items)
    if (!n.position.isNull()) anyPositioned = true;
  const QPointF first = items.front().position;
  edit::IdSource fresh(doc);
  QStringList ids;
  std::vector<RavelNode> copies;
  for (size_t i = 0; i < items.size(); ++i) {
    RavelNode copy = deepCopyNode(items[i], fresh);
    // Positioned topics keep their layout relative to the first: with (100, 50) and (160, 90)
    // pasted at (300, 200), they land at (300, 200) and (360, 240). A position of (0, 0) counts as
    // unset, and such topics are stacked 60 apart by index, at (300, 200), (300, 260) and so on.
    const QPointF offset = anyPositioned && !items[i].position.isNull() ? items[i].position - first
                                                                        : QPointF(0, 60.0 * static_cast<double>(i));
    copy.position = point + offset;
    ids.push_back(copy.id);
    copies.push_back(std::move(copy));
  }
  for (RavelNode& c : copies) doc.floatingNodes.push_back(std::move(c));
  sel.set(ids, ids.last());
  return EditOutcome::changedWith(ids.size() > 1 ? QStringLiteral("已在画布粘贴 %1 个自由节点").arg(ids.size())
                                                 : QString());
}

// Changes the node in place, so it is given a fresh copy and not the clipboard's node. The same
// style source and mode apply to every descendant. Plain text resets the listed style fields,
// while children, position and fold state stay.
void applyPasteMode(RavelNode& node, const RavelNode& styleSource, PasteFormatMode mode) {
  switch (mode) {
    case PasteFormatMode::keepOriginal:
      break;
    case PasteFormatMode::matchCurrent:
      node.text = stripFontColor(node.text);
      inheritNodeStyle(node, styleSource);
      break;
    case PasteFormatMode::plainTextOnly:
      node.text = stripAllFormatting(node.text);
      node.colorIndex = 0;
      node.customColorValue.reset();
      node.textColor.reset();
      node.fillColor.reset();
      node.borderColor.reset();
      node.shape.reset();
      node.isBold = false;
      node.isItalic = false;
      break;
  }
  for (RavelNode& c : node.children) applyPasteMode(c, styleSource, mode);
}

// Removes only the tags and keeps the words between them. The whole opening tag goes, whatever
// attributes it holds and in either letter case.
QString stripFontColor(const QString& text) {
  static const QRegularExpression open(QStringLiteral("<font[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression close(QStringLiteral("</font>"), QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  out.remove(open);
  out.remove(close);
  return out;
}

// Drops these characters wherever they stand, paired or not: "#Plan *A*" becomes "Plan A", and
// "a_b" becomes "ab".
QString stripAllFormatting(const QString& text) {
  static const QRegularExpression marks(QStringLiteral("[*_~`#]"));
  QString out = stripFontColor(text);
  out.remove(marks);
  return out;
}

}  // namespace hz::mindmap

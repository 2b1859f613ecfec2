/*
 * Adds summary topics, each spanning a run of neighbouring children of one parent that is stored
 * as the ids of its first and last child. addSummaryForSelection turns the selection into such a
 * run, trying in turn a single topic, siblings, topics that share a deeper or higher ancestor, and
 * last the first and last selected topic alone. A case that finds a run ends in createSummary,
 * which rejects a repeated range, stores the summary and selects its new topic.
 */
#include "mindmap/edit/edit_summaries.h"

#include <algorithm>
#include <climits>

namespace hz::mindmap {

namespace {

const RavelNode* parentForSummary(const MindMapDocument& doc, const QString& id) {
  return edit::parentOf(doc, id);
}

// The tree (0 the root tree, 1 + i the floating tree i) holding a topic and its path from
// that tree's root, the topic included; -1 when it lies in no tree.
bool pathIn(const RavelNode& node, const QString& id, QStringList& path) {
  // The path works as a stack: an id is pushed on the way down and popped when its branch does not
  // hold the topic, so a failed search leaves the path as it was.
  path.push_back(node.id);
  if (node.id == id) return true;
  for (const RavelNode& c : node.children)
    if (pathIn(c, id, path)) return true;
  path.pop_back();
  return false;
}

int treeAndPath(const MindMapDocument& doc, const QString& id, QStringList& path) {
  path.clear();
  if (pathIn(doc.rootNode, id, path)) return 0;
  for (size_t i = 0; i < doc.floatingNodes.size(); ++i) {
    path.clear();
    if (pathIn(doc.floatingNodes[i], id, path)) return static_cast<int>(i) + 1;
  }
  path.clear();
  return -1;
}

// Counts the ids the paths share from the start. R, A, B and R, A, C give 2: A at index 1 is the
// last shared topic, and the branches part at index 2. The list must not be empty, since only a
// path that ends or differs stops the loop.
int commonDepth(const std::vector<QStringList>& paths) {
  int depth = 0;
  for (;;) {
    for (const QStringList& p : paths)
      if (p.size() <= depth || p[depth] != paths.front()[depth]) return depth;
    ++depth;
  }
}

}  // namespace

EditOutcome createSummary(MindMapDocument& doc, editing::SelectionOwner& sel, const QString& parentId, const QString& firstId,
                          const QString& lastId, QString* createdTopicId) {
  // Only the same parent with the same two ends counts as a repeat; overlapping ranges may exist
  // side by side.
  for (const RavelSummary& s : doc.summaries)
    if (s.parentId == parentId && s.startNodeId == firstId && s.endNodeId == lastId)
      return EditOutcome::message(QStringLiteral("当前选区已存在概要"));
  edit::IdSource fresh(doc);
  RavelSummary summary;
  summary.id = fresh.next();
  summary.parentId = parentId;
  summary.startNodeId = firstId;
  summary.endNodeId = lastId;
  summary.summaryNode = RavelNode(fresh.next(), QStringLiteral("概要"));
  // Copied before the summary is moved into the document, as the moved-from value must not be
  // read.
  const QString topicId = summary.summaryNode.id;
  doc.summaries.push_back(std::move(summary));
  sel.selectSingle(topicId);
  if (createdTopicId) *createdTopicId = topicId;
  return EditOutcome::changedWith();
}

EditOutcome addSummaryForSelection(MindMapDocument& doc, editing::SelectionOwner& sel, bool readOnly,
                                   QString* createdTopicId) {
  if (readOnly) return EditOutcome::none();
  QStringList ids;
  // Keeps selection order, which the last case needs for its first and last topic.
  for (const QString& id : sel.ids())
    if (!ids.contains(id) && doc.findNode(id)) ids.push_back(id);
  if (sel.ids().isEmpty() && !sel.primaryId().isEmpty() && doc.findNode(sel.primaryId())) ids.push_back(sel.primaryId());
  if (ids.isEmpty()) return EditOutcome::message(QStringLiteral("请先选中一个或多个需要添加概要的主题"));

  if (ids.size() == 1) {
    if (edit::isRoot(doc, ids.front()))
      return EditOutcome::message(QStringLiteral("中心主题无法单独添加概要，请选择子主题"));
    const RavelNode* parent = parentForSummary(doc, ids.front());
    if (!parent) return EditOutcome::message(QStringLiteral("未找到该主题的父级结构"));
    return createSummary(doc, sel, parent->id, ids.front(), ids.front(), createdTopicId);
  }

  // All children of one parent: the run from the smallest to the largest index.
  const RavelNode* firstParent = parentForSummary(doc, ids.front());
  bool sameParent = firstParent != nullptr;
  for (const QString& id : ids) {
    const RavelNode* p = parentForSummary(doc, id);
    if (!p || !firstParent || p->id != firstParent->id) sameParent = false;
  }
  if (sameParent) {
    // Selecting the children at index 4 and 1 gives lo 1 and hi 4, so the unselected ones at 2 and
    // 3 are covered too.
    int lo = INT_MAX, hi = -1;
    for (const QString& id : ids) {
      const int i = edit::indexInParent(*firstParent, id);
      lo = std::min(lo, i);
      hi = std::max(hi, i);
    }
    return createSummary(doc, sel, firstParent->id, firstParent->children[static_cast<size_t>(lo)].id,
                         firstParent->children[static_cast<size_t>(hi)].id, createdTopicId);
  }

  // General case: the lowest common ancestor in one tree.
  std::vector<QStringList> paths;
  // -2 means no tree seen yet, because -1 already means that a topic lies in none.
  int tree = -2;
  bool allInTrees = true;
  for (const QString& id : ids) {
    QStringList path;
    const int t = treeAndPath(doc, id, path);
    if (t < 0) {
      // The loop goes on, so a selection across two trees still gets its message.
      allInTrees = false;
      continue;
    }
    if (tree != -2 && t != tree) return EditOutcome::message(QStringLiteral("不能跨越不同的浮动主题树创建概要"));
    tree = t;
    paths.push_back(path);
  }
  if (allInTrees) {
    // Paths in one tree share at least its root, so depth is 1 or more and depth - 1 is a valid
    // index.
    const int depth = commonDepth(paths);
    const QString commonId = paths.front()[depth - 1];
    const RavelNode* common = doc.findNode(commonId);
    int lo = INT_MAX, hi = -1;
    for (const QStringList& p : paths) {
      // A path that ends here is the common ancestor itself. For R, A and R, A, C, B the depth is
      // 2, A is skipped, and the summary covers C under A.
      if (p.size() <= depth) continue;
      const int i = edit::indexInParent(*common, p[depth]);
      lo = std::min(lo, i);
      hi = std::max(hi, i);
    }
    if (hi >= 0)
      return createSummary(doc, sel, commonId, common->children[static_cast<size_t>(lo)].id,
                           common->children[static_cast<size_t>(hi)].id, createdTopicId);
  }

  // Some topic lies under a summary topic: the first and the last selected topic alone.
  QStringList a, b;
  const int ta = treeAndPath(doc, ids.front(), a);
  const int tb = treeAndPath(doc, ids.back(), b);
  if (ta < 0 || tb < 0 || ta != tb) return EditOutcome::none();
  const int depth = commonDepth({a, b});
  // One topic is the ancestor of the other, so there are no two children to span.
  if (a.size() <= depth || b.size() <= depth) return EditOutcome::none();
  const RavelNode* common = doc.findNode(a[depth - 1]);
  int ia = edit::indexInParent(*common, a[depth]);
  int ib = edit::indexInParent(*common, b[depth]);
  // Selection order can run against child order, and the range has to start at the smaller index.
  if (ia > ib) std::swap(ia, ib);
  return createSummary(doc, sel, common->id, common->children[static_cast<size_t>(ia)].id,
                       common->children[static_cast<size_t>(ib)].id, createdTopicId);
}

}  // namespace hz::mindmap

/*
 * Walks the topic trees to find topics, their parents and paths, to list ids and texts, and to
 * fold or expand branches. The lookups go from the main tree to the floating trees and then to the
 * summaries, so the first hit decides when ids repeat. Most results are pointers into the
 * document's own vectors and hold only until an edit adds, removes or moves topics. The search at
 * the end keeps the path to its best hit while it walks, and changes the tree only once that hit
 * is accepted.
 */
#include "mindmap/editor/editor_tree.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace hz::mindmap {

RavelNode* findNodeAnywhere(MindMapDocument& doc, const QString& id) { return doc.findNode(id); }
const RavelNode* findNodeAnywhere(const MindMapDocument& doc, const QString& id) { return doc.findNode(id); }

RavelNode* findFloatingParent(MindMapDocument& doc, const QString& id) {
  for (RavelNode& tree : doc.floatingNodes) {
    if (RavelNode* hit = tree.findParent(id)) return hit;
  }
  for (RavelSummary& summary : doc.summaries) {
    if (RavelNode* hit = summary.summaryNode.findParent(id)) return hit;
  }
  return nullptr;
}

RavelNode* parentOf(MindMapDocument& doc, const QString& id) {
  if (RavelNode* hit = doc.rootNode.findParent(id)) return hit;
  return findFloatingParent(doc, id);
}

const RavelNode* parentOf(const MindMapDocument& doc, const QString& id) {
  // The cast selects the other overload, so both share one search; the result goes back as const.
  return parentOf(const_cast<MindMapDocument&>(doc), id);
}

bool isFloatingRoot(const MindMapDocument& doc, const QString& id) {
  for (const RavelNode& tree : doc.floatingNodes) {
    if (tree.id == id) return true;
  }
  return false;
}

const RavelSummary* summaryWithTopic(const MindMapDocument& doc, const QString& id) {
  for (const RavelSummary& s : doc.summaries) {
    if (s.summaryNode.id == id) return &s;
  }
  return nullptr;
}

std::optional<std::vector<const RavelNode*>> pathTo(const RavelNode& from, const QString& id) {
  if (from.id == id) return std::vector<const RavelNode*>{&from};
  for (const RavelNode& child : from.children) {
    if (auto rest = pathTo(child, id)) {
      // The path is put together on the way back up: for r > a > x, the call on x gives {x}, a
      // makes it {a, x} and r makes it {r, a, x}.
      rest->insert(rest->begin(), &from);
      return rest;
    }
  }
  return std::nullopt;
}

QString plainTopicText(const QString& text) {
  // At least one character must stand between the brackets and a closing one must follow, so "<>"
  // and a lone "a < b" stay as text.
  static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
  QString out = text;
  out.remove(tags);
  out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  // Trimming comes last so that spaces made from "&nbsp;" at either end go too:
  // "<b>Plan&nbsp;A</b>&nbsp;" gives "Plan A".
  return out.trimmed();
}

namespace {

void collectIds(const RavelNode& node, QStringList& out) {
  for (const RavelNode& child : node.children) {
    out << child.id;
    collectIds(child, out);
  }
}

void collectNodes(const RavelNode& node, std::vector<const RavelNode*>& out) {
  out.push_back(&node);
  for (const RavelNode& child : node.children) collectNodes(child, out);
}

bool setExpansion(RavelNode& node, int depth, int level) {
  // With level 2, depths 0 and 1 are expanded and depth 2 and below are folded; level 0 folds
  // everything.
  const bool expanded = depth < level;
  bool changed = node.isExpanded != expanded;
  node.isExpanded = expanded;
  // The call stands before `|| changed` so that it runs for each child; the other way round, the
  // first change would leave the remaining branches as they were.
  for (RavelNode& child : node.children) changed = setExpansion(child, depth + 1, level) || changed;
  return changed;
}

// A topic's note and its annotations' texts, one per line.
QString searchableContent(const RavelNode& node) {
  QString out = node.content;
  for (const QeltAnnotation& annotation : node.qeltAnnotations) {
    out += QLatin1Char('\n');
    out += annotation.content;
    if (annotation.tableData) {
      out += QLatin1Char('\n');
      out += *annotation.tableData;
    }
  }
  return out;
}

struct Best {
  RavelNode* node = nullptr;
  int score = 0;
  std::vector<RavelNode*> path;
};

void walkForBest(RavelNode& node, int depth, std::vector<RavelNode*>& path, bool isStart, const QString& search,
                 const SimilarityScore& score, Best& best) {
  path.push_back(&node);
  int s = score(node.text, search, depth, isStart);
  const QString content = searchableContent(node);
  if (!content.isEmpty()) {
    const double scaled = score(content, search, depth, isStart) * 0.9;
    s = std::max(s, static_cast<int>(std::round(scaled)));
  }
  // Strictly greater: on a tie the topic met first in pre-order stays, and a score of 0 is never a
  // hit.
  if (s > best.score) {
    best.node = &node;
    best.score = s;
    // A copy is needed, as the shared path shrinks again while the walk goes on.
    best.path = path;
  }
  for (RavelNode& child : node.children) walkForBest(child, depth + 1, path, false, search, score, best);
  path.pop_back();
}

}  // namespace

QStringList ancestorTexts(const MindMapDocument& doc, const QString& id) {
  QStringList out;
  QString at = id;
  QSet<const RavelNode*> seen;  // a map with repeated ids could lead round in a circle
  while (const RavelNode* parent = parentOf(doc, at)) {
    // Lookups go by id, so the same parent can turn up twice; stopping here keeps the loop finite.
    if (seen.contains(parent)) break;
    seen.insert(parent);
    const QString text = plainTopicText(parent->text);
    if (!text.isEmpty()) out.prepend(text);
    if (parent->id == doc.rootNode.id) break;
    at = parent->id;
  }
  return out;
}

QStringList allChildIds(const RavelNode& node) {
  QStringList out;
  collectIds(node, out);
  return out;
}

QStringList allSubtreeIds(const RavelNode& node) {
  QStringList ordered{node.id};
  // A repeated id keeps its first place, and the topic's own id stays in front even if a
  // descendant carries it too.
  QSet<QString> seen{node.id};
  for (const QString& id : allChildIds(node)) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    ordered << id;
  }
  return ordered;
}

std::vector<const RavelNode*> allNodesInPreOrder(const MindMapDocument& doc, const RavelNode& start) {
  std::vector<const RavelNode*> out;
  collectNodes(start, out);
  for (const RavelNode& tree : doc.floatingNodes) collectNodes(tree, out);
  for (const RavelSummary& s : doc.summaries) collectNodes(s.summaryNode, out);
  return out;
}

bool expandToLevel(MindMapDocument& doc, int level) {
  bool changed = setExpansion(doc.rootNode, 0, level);
  for (RavelNode& tree : doc.floatingNodes) changed = setExpansion(tree, 0, level) || changed;
  return changed;
}

QString expandToLevelMessage(int level) {
  if (level >= 90) return QStringLiteral("已展开全部节点");
  if (level == 0) return QStringLiteral("已折叠全部子节点");
  return QStringLiteral("已将导图展示至第 %1 级主题").arg(level);
}

int exactMatchScore(const QString& candidate, const QString& search, int, bool isStart) {
  const QString a = candidate.trimmed();
  const QString b = search.trimmed();
  if (a.isEmpty() || b.isEmpty()) return 0;
  if (a.compare(b, Qt::CaseInsensitive) != 0) return 0;
  // The start topic scores lower, so an equal topic below it wins although it is met later. Even a
  // match in that topic's note, worth 900000, beats the start's 50000.
  return isStart ? 50000 : 1000000;
}

RavelNode* findAndExpandNode(RavelNode& start, const QString& search, const SimilarityScore& score) {
  const SimilarityScore& scorer = score ? score : SimilarityScore(exactMatchScore);
  Best best;
  std::vector<RavelNode*> path;
  walkForBest(start, 0, path, true, search, scorer, best);
  if (!best.node) return nullptr;
  // A weak score passes only if the trimmed texts are identical, case included: at 20 points
  // "Plan" is accepted for " Plan ", but "Planning" is not.
  if (best.score < 30 && best.node->text.trimmed() != search.trimmed()) return nullptr;
  // The path ends with the hit itself, so its own children are unfolded as well.
  for (RavelNode* n : best.path) n->isExpanded = true;
  return best.node;
}

}  // namespace hz::mindmap

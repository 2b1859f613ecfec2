/*
 * Turns a selection or a whole map level into topic groups for the AI route, and writes the
 * answered groups back into the document. A rewrite goes through rewriteCandidates, planRewrite
 * and applyRewrite; a restructure through restructureGroups and applyRestructure. Groups hold
 * copies of the topics plus the parent's id, so both apply steps look the parent up again and work
 * on what the map holds by then. A rewrite carries only annotations over, matched by plain title;
 * a restructure reuses whole old topics, matched by normalised title.
 */
#include "mindmap/ai_rewrite/ai_rewrite_apply.h"

#include "mindmap/ai_rewrite/ai_restructure_service.h"
#include "mindmap/model/node_ids.h"
#include "mindmap/submaps/sub_map_table.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>

namespace hz::mindmap {

namespace {

// Plain titles from the root of the tree holding `id` down to that topic.
QStringList rewritePathTo(const MindMapDocument& doc, const QString& id) {
  QStringList path;
  QString at = id;
  // An unknown id gives an empty path. Otherwise the climb ends at the topic without a parent,
  // whose own title is already in.
  while (const RavelNode* node = doc.findNode(at)) {
    path.prepend(AiRewriteService::plainText(node->text));
    const RavelNode* parent = edit::parentOf(doc, at);
    if (!parent) break;
    at = parent->id;
  }
  return path;
}

// The annotations of one old topic, handed out to the new topics with its title: the
// records themselves to the first, copies with new ids (and their own sub-maps) to the rest.
struct CarriedCards {
  // Points into an old topic's own list, so the old trees must stay unmoved while new topics are
  // being filled.
  const std::vector<QeltAnnotation>* cards = nullptr;
  bool given = false;
};

std::vector<QeltAnnotation> rewriteCopyCards(MindMapDocument& doc, const std::vector<QeltAnnotation>& cards) {
  std::vector<QeltAnnotation> out = cards;
  for (QeltAnnotation& a : out) {
    a.id = newUuidText();
    if (!a.subMapId) continue;
    // A card whose sub-map text is not in the table still gets a new sub-map id, but no entry is
    // written for it.
    const QString* json = findSubMap(doc.subMaps, *a.subMapId);
    const QString id = newSubMapId();
    if (json) putSubMap(doc.subMaps, id, QString(*json));
    a.subMapId = id;
  }
  return out;
}

// Walks parent before children in sibling order, so the first new topic met with a title takes the
// original records. A topic whose title is not in the index keeps the annotations it came with.
void rewriteCarry(MindMapDocument& doc, RavelNode& node, QHash<QString, CarriedCards>& index) {
  auto it = index.find(AiRewriteService::plainText(node.text));
  if (it != index.end()) {
    node.qeltAnnotations = it->given ? rewriteCopyCards(doc, *it->cards) : *it->cards;
    it->given = true;
  }
  for (RavelNode& c : node.children) rewriteCarry(doc, c, index);
}

void rewriteExpandAll(RavelNode& node) {
  node.isExpanded = true;
  for (RavelNode& c : node.children) rewriteExpandAll(c);
}

// The index keeps pointers to the annotation lists inside `node`, not copies; the tree must
// outlive the index.
void rewriteIndexOld(const RavelNode& node, QHash<QString, CarriedCards>& index, QHash<QString, bool>& seen) {
  const QString key = AiRewriteService::plainText(node.text);
  if (!seen.contains(key)) {
    seen.insert(key, true);
    if (!node.qeltAnnotations.empty()) index.insert(key, CarriedCards{&node.qeltAnnotations, false});
  }
  for (const RavelNode& c : node.children) rewriteIndexOld(c, index, seen);
}

}  // namespace

QStringList rewriteCandidates(const MindMapDocument& doc, const QStringList& selectedIds, const QString& selectedId,
                              const QString& passedId) {
  // An empty passed id does not break up a multiple selection. With a and b selected, passing
  // nothing or b works on both, while passing c works on c alone.
  if (selectedIds.size() <= 1 || (!passedId.isEmpty() && !selectedIds.contains(passedId))) {
    const QString one = passedId.isEmpty() ? selectedId : passedId;
    return one.isEmpty() ? QStringList{} : QStringList{one};
  }
  return edit::topLevelSelected(doc, selectedIds, selectedId);
}

RewritePlan planRewrite(const MindMapDocument& doc, const QStringList& candidates) {
  RewritePlan plan;
  QStringList ids = candidates;
  // The root topic has no parent to be grouped under, so it is dropped; the rest of a mixed
  // selection still goes on.
  ids.removeAll(doc.rootNode.id);
  if (ids.isEmpty()) {
    plan.refusal = QStringLiteral("中心主题不能整体改写，请框选它下面的主题");
    return plan;
  }
  // Parents in the order they are first met. The hash has no order of its own, and the group ids
  // g0, g1 follow this list.
  QStringList parents;
  QHash<QString, QStringList> byParent;
  for (const QString& id : ids) {
    const RavelNode* parent = edit::parentOf(doc, id);
    // Candidates without a parent are skipped silently; the refusal below comes only when not one
    // candidate had a parent.
    if (!parent) continue;
    if (!byParent.contains(parent->id)) parents << parent->id;
    byParent[parent->id] << id;
  }
  if (parents.isEmpty()) {
    plan.refusal = QStringLiteral("浮动主题暂不支持 AI 改写");
    return plan;
  }
  for (const QString& parentId : parents) {
    // Found for certain: the id was read from a topic of this same, unchanged document.
    const RavelNode* parent = doc.findNode(parentId);
    AiRewriteGroup g;
    g.id = QStringLiteral("g%1").arg(plan.groups.size());
    g.rootNodeId = parentId;
    g.rootTitle = parent->text;
    g.path = rewritePathTo(doc, parentId);
    const QStringList& chosen = byParent[parentId];
    // In the parent's order.
    for (const RavelNode& c : parent->children)
      if (chosen.contains(c.id)) g.nodes.push_back(c);
    plan.groups.push_back(std::move(g));
  }
  return plan;
}

int rewriteTopicCount(const std::vector<AiRewriteGroup>& groups) {
  int n = 0;
  for (const AiRewriteGroup& g : groups) n += static_cast<int>(g.nodes.size());
  return n;
}

QString applyRewrite(MindMapDocument& doc, const AiRewriteResult& result, editing::SelectionOwner& sel) {
  QStringList selected;
  QString first;
  for (const AiRewriteGroup& group : result.groups) {
    RavelNode* root = doc.findNode(group.rootNodeId);
    // A parent that is gone, or a group without new topics, leaves the map as it is for that
    // group.
    if (!root || group.rewritten.empty()) continue;
    QSet<QString> oldIds;
    for (const RavelNode& n : group.nodes) oldIds.insert(n.id);
    // The old topics as the map holds them now, in the parent's order.
    std::vector<RavelNode> old, kept;
    // The insertion place, counted in kept siblings. With a, b, c, d and b, d being replaced, it
    // starts at 4, becomes 1 at b and stays 1 at d, so the new topics land between a and c. When
    // none of the old topics is left under the parent, it stays at the end.
    size_t at = root->children.size();
    for (size_t i = 0; i < root->children.size(); ++i) {
      if (!oldIds.contains(root->children[i].id)) {
        kept.push_back(std::move(root->children[i]));
        continue;
      }
      at = std::min(at, kept.size());
      old.push_back(std::move(root->children[i]));
    }
    root->children = std::move(kept);
    QHash<QString, CarriedCards> index;
    QHash<QString, bool> seen;
    // From here on `old` must not change, as the index points into its topics.
    for (const RavelNode& n : old) rewriteIndexOld(n, index, seen);
    std::vector<RavelNode> fresh = group.rewritten;
    for (RavelNode& n : fresh) {
      // Copying cards adds to the sub-map table only, so `root` stays valid through this loop.
      rewriteCarry(doc, n, index);
      rewriteExpandAll(n);
    }
    for (const RavelNode& n : fresh) selected << n.id;
    if (first.isEmpty()) first = fresh.front().id;
    root->children.insert(root->children.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
    root->isExpanded = true;
  }
  sel.set(selected, first.isEmpty() ? sel.primaryId() : first);
  return first;
}

// --- restructure ----------------------------------------------------------------------------

namespace {

// A topic without children gives 0, since the start value -1 is raised by one; each further level
// adds one.
int restructureDepthOf(const RavelNode& node) {
  int deepest = -1;
  for (const RavelNode& c : node.children) deepest = std::max(deepest, restructureDepthOf(c));
  return deepest + 1;
}

// `path` is passed by value, so each branch extends its own copy and siblings do not see one
// another's titles.
void restructureWalk(const RavelNode& node, int depth, QStringList path, int level, std::vector<AiRewriteGroup>& out) {
  path << AiRewriteService::plainText(node.text);
  if (depth == level) {
    const bool deep = std::any_of(node.children.begin(), node.children.end(),
                                  [](const RavelNode& c) { return !c.children.empty(); });
    if (node.children.size() < 2 && !deep) return;
    AiRewriteGroup g;
    g.id = QStringLiteral("g%1").arg(out.size());
    g.rootNodeId = node.id;
    g.rootTitle = node.text;
    g.nodes = node.children;
    g.path = path;
    out.push_back(std::move(g));
    // The walk does not go below the fixed level. No group's parent therefore lies inside another
    // group, and replacing one group's children cannot remove the next group's parent.
    return;
  }
  for (const RavelNode& c : node.children) restructureWalk(c, depth + 1, path, level, out);
}

// The old topics of one group, each without its children, found by normalised title.
struct RestructurePool {
  std::vector<RavelNode> nodes;
  QHash<QString, std::deque<size_t>> byTitle;
  std::vector<bool> taken;

  // Flattens the trees parent first. Topics are filed by index rather than by pointer, because
  // `nodes` grows and may move its elements.
  void add(std::vector<RavelNode>&& list) {
    for (RavelNode& n : list) {
      std::vector<RavelNode> children = std::move(n.children);
      n.children.clear();
      byTitle[AiRestructureService::norm(n.text)].push_back(nodes.size());
      nodes.push_back(std::move(n));
      add(std::move(children));
    }
  }

  // Builds the new tree from old topics where a title matches. A match keeps its id, text and
  // annotations, which lets lines and summaries pointing at it survive; only the content, children
  // and expansion are set anew.
  RavelNode adopt(const RavelNode& fresh) {
    std::vector<RavelNode> children;
    children.reserve(fresh.children.size());
    for (const RavelNode& c : fresh.children) children.push_back(adopt(c));
    auto it = byTitle.find(AiRestructureService::norm(fresh.text));
    RavelNode out;
    if (it != byTitle.end() && !it->empty()) {
      out = std::move(nodes[it->front()]);
      // Taken off the queue so that no old topic is used twice: a second new topic with this title
      // gets the next old one, or stays a new topic when none is left.
      it->pop_front();
      // A blank new content does not wipe the old one.
      if (!fresh.content.trimmed().isEmpty()) out.content = fresh.content;
    } else {
      out = fresh;
    }
    out.children = std::move(children);
    out.isExpanded = true;
    return out;
  }
};

void restructureIds(const RavelNode& node, QSet<QString>& out) {
  out.insert(node.id);
  for (const RavelNode& c : node.children) restructureIds(c, out);
}

}  // namespace

int mapDepth(const MindMapDocument& doc) { return restructureDepthOf(doc.rootNode); }

std::vector<AiRewriteGroup> restructureGroups(const MindMapDocument& doc, int level) {
  std::vector<AiRewriteGroup> out;
  restructureWalk(doc.rootNode, 0, {}, level, out);
  return out;
}

QString levelName(int level) {
  return level == 0 ? QStringLiteral("中心主题") : QStringLiteral("%1 级主题").arg(level);
}

bool applyRestructure(MindMapDocument& doc, const AiRewriteResult& result) {
  bool applied = false;
  for (const AiRewriteGroup& group : result.groups) {
    RavelNode* fixed = doc.findNode(group.rootNodeId);
    if (!fixed) continue;
    // One pool per group, so a topic is matched only against what stood below the same fixed
    // topic.
    RestructurePool pool;
    pool.add(std::move(fixed->children));
    fixed->children.clear();
    fixed->children.reserve(group.rewritten.size());
    for (const RavelNode& n : group.rewritten) fixed->children.push_back(pool.adopt(n));
    fixed->isExpanded = true;
    applied = true;
  }
  if (!applied) return false;
  // Summaries whose topics are no longer their parent's children go; decided before any is
  // removed, as a summary's parent may itself be a summary topic.
  std::vector<bool> lost;
  for (const RavelSummary& s : doc.summaries) {
    const RavelNode* parent = doc.findNode(s.parentId);
    const auto isChild = [&](const QString& id) {
      return std::any_of(parent->children.begin(), parent->children.end(), [&](const RavelNode& c) { return c.id == id; });
    };
    // The order of the tests matters: `isChild` reads through `parent` and must not run when it is
    // null.
    lost.push_back(!parent || !isChild(s.startNodeId) || !isChild(s.endNodeId));
  }
  std::vector<RavelSummary> kept;
  for (size_t i = 0; i < doc.summaries.size(); ++i)
    if (!lost[i]) kept.push_back(std::move(doc.summaries[i]));
  doc.summaries = std::move(kept);
  // Lines that lost a topic go. The topics of the summaries left count: a line to one is not
  // the restructure's to drop.
  QSet<QString> ids;
  // Gathered after the summaries are cut, so a line to a topic of a dropped summary goes as well.
  restructureIds(doc.rootNode, ids);
  for (const RavelNode& f : doc.floatingNodes) restructureIds(f, ids);
  for (const RavelSummary& s : doc.summaries) restructureIds(s.summaryNode, ids);
  std::erase_if(doc.connections, [&](const RavelConnection& c) {
    return !ids.contains(c.startNodeId) || !ids.contains(c.endNodeId);
  });
  return true;
}

}  // namespace hz::mindmap

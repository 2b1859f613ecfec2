/*
 * Turns the live document into immutable records for the history and builds plain documents from
 * them again. shareDocument walks each tree beside the previous state and hands back the old
 * record wherever a topic and its children are unchanged, so comparing pointers is enough to see
 * whether a step changed a tree. To compare or copy a topic without its subtree, it moves
 * children, summary topics and trees out of the live document for a moment and puts them back
 * before returning, so nothing else may read the document meanwhile. recordTopics copies field by
 * field instead and leaves a const document untouched.
 */
#include "mindmap/editor/editor_snapshot.h"

#include <QHash>

#include <utility>

namespace hz::mindmap {

namespace {

// Ids of a recorded topic and of the live one share their characters unless one was
// rewritten: comparing the pointers first spares reading both texts on every topic.
bool sameIdText(const QString& a, const QString& b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The previous record of a child: at the same place, else by id (a topic inserted or moved
// before it shifts the places).
class PreviousChildren {
 public:
  explicit PreviousChildren(const SharedNode* previous) : previous_(previous) {}

  // The result points into the previous record's own list, so it is valid only while that record
  // lives; null means the child is new.
  const SharedNodePtr* find(size_t index, const QString& id) {
    if (!previous_) return nullptr;
    const auto& kids = previous_->children;
    if (index < kids.size() && sameIdText(kids[index]->fields.id, id)) return &kids[index];
    // Built once per parent, at the first child that is not at its old place. With [a, b] recorded
    // and [x, a, b] live, x misses place 0 and is not in the index, so it is new; a, now at 1, is
    // found at 0.
    if (!indexed_) {
      indexed_ = true;
      // insert replaces an earlier entry, so running backwards leaves the lowest place standing
      // for a repeated id.
      for (size_t i = kids.size(); i-- > 0;) byId_.insert(kids[i]->fields.id, i);  // first wins
    }
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? nullptr : &kids[*it];
  }

 private:
  const SharedNode* previous_;
  bool indexed_ = false;
  QHash<QString, size_t> byId_;
};

// The new record of `live`, or null when `previous` stands for it unchanged: most topics of a
// large map are, and handing their records back and forth costs more than the rest.
SharedNodePtr shareChangedNode(RavelNode& live, const SharedNodePtr* previous, const QSet<QString>* changed) {
  const SharedNode* prev = previous ? previous->get() : nullptr;
  // With the children out, the copy of the fields below takes one topic instead of its whole
  // subtree. The vector's buffer moves as a whole, so the child topics keep their addresses.
  std::vector<RavelNode> kids = std::move(live.children);
  live.children.clear();

  // While every child is the previous record at its place nothing is collected: most topics
  // of a large map are unchanged, and their parents need no new list.
  const bool sameCount = prev && prev->children.size() == kids.size();
  std::vector<SharedNodePtr> shared;
  size_t reusedPrefix = 0;
  bool reused = sameCount;
  PreviousChildren lookup(prev);
  for (size_t i = 0; i < kids.size(); ++i) {
    const SharedNodePtr* before = lookup.find(i, kids[i].id);
    SharedNodePtr child = shareChangedNode(kids[i], before, changed);
    // Null comes back only when a previous record was handed in, so `before` is set throughout
    // this branch.
    if (!child) {
      // A child found by id at another place keeps its record but changes the order, so the parent
      // still needs a new list.
      if (reused && before->get() == prev->children[i].get()) {
        ++reusedPrefix;
        continue;
      }
      child = *before;
    }
    // The first child that breaks the match starts the list with the children counted so far. If
    // the third of five changed, the first two records are taken from `prev`, the new one follows,
    // and the last two are then added one by one.
    if (shared.empty()) {
      shared.reserve(kids.size());
      if (prev) shared.assign(prev->children.begin(), prev->children.begin() + static_cast<std::ptrdiff_t>(reusedPrefix));
    }
    reused = false;
    shared.push_back(std::move(child));
  }
  // `reused`: every child is the previous record at its place. The children are out of the
  // way, so this compares the topic's own fields.
  const bool childrenReused = reused;
  if (reused) {
    // The set speaks only for a topic compared with its own record. Floating trees are paired by
    // place, so the record may belong to another topic; the id check then forces the full
    // comparison.
    const bool known = changed && sameIdText(live.id, prev->fields.id) && !changed->contains(live.id);
    reused = known || live == prev->fields;
  }

  SharedNodePtr out;
  if (!reused) {
    auto made = std::make_shared<SharedNode>();
    made->fields = live;
    // If only the topic's own fields changed, `shared` was never filled, and the previous list of
    // pointers is copied; the subtrees themselves stay shared.
    made->children = childrenReused ? prev->children : std::move(shared);
    out = std::move(made);
  }
  // This has to follow the copy into the record, whose fields must stay without children.
  live.children = std::move(kids);
  return out;
}

// Always gives a record: `previous` is followed only after a null result, which needs a previous
// record to exist.
SharedNodePtr shareNode(RavelNode& live, const SharedNodePtr* previous, const QSet<QString>* changed) {
  SharedNodePtr made = shareChangedNode(live, previous, changed);
  return made ? made : *previous;
}

// Equal pointers end the walk at once, so comparing two neighbouring states costs little beyond
// the changed branches. A null record equals only another null, and the order of children counts.
bool sameNode(const SharedNodePtr& a, const SharedNodePtr& b) {
  if (a == b) return true;
  if (!a || !b || a->children.size() != b->children.size() || !(a->fields == b->fields)) return false;
  for (size_t i = 0; i < a->children.size(); ++i) {
    if (!sameNode(a->children[i], b->children[i])) return false;
  }
  return true;
}

// A topic's own fields without its children, read without touching it. Every field but
// `children`, listed: a field added to the topic is caught by the size below.
RavelNode ownFields(const RavelNode& n) {
  // The size is checked only where pointers have 8 bytes; other builds pass regardless. Whoever
  // adds a field must copy it below and update the number.
  static_assert(sizeof(RavelNode) == 904 || sizeof(void*) != 8,
                "a field added to RavelNode is copied here as well");
  RavelNode o;
  o.id = n.id;
  o.text = n.text;
  o.content = n.content;
  o.branchLayout = n.branchLayout;
  o.isExpanded = n.isExpanded;
  o.colorIndex = n.colorIndex;
  o.customColorValue = n.customColorValue;
  o.appBarTitle = n.appBarTitle;
  o.connectorStyle = n.connectorStyle;
  o.branchColor = n.branchColor;
  o.branchWidth = n.branchWidth;
  o.fontFamily = n.fontFamily;
  o.fontSize = n.fontSize;
  o.isBold = n.isBold;
  o.isItalic = n.isItalic;
  o.isStrikethrough = n.isStrikethrough;
  o.isUnderline = n.isUnderline;
  o.textColor = n.textColor;
  o.highlightColor = n.highlightColor;
  o.textAlign = n.textAlign;
  o.lineHeight = n.lineHeight;
  o.letterSpacing = n.letterSpacing;
  o.firstLineIndent = n.firstLineIndent;
  o.paragraphSpacing = n.paragraphSpacing;
  o.isSuperscript = n.isSuperscript;
  o.isSubscript = n.isSubscript;
  o.shape = n.shape;
  o.fillColor = n.fillColor;
  o.borderColor = n.borderColor;
  o.borderStyle = n.borderStyle;
  o.borderWidth = n.borderWidth;
  o.qeltPosition = n.qeltPosition;
  o.customWidth = n.customWidth;
  o.qeltCustomWidth = n.qeltCustomWidth;
  o.qeltCustomHeight = n.qeltCustomHeight;
  o.qeltFontSize = n.qeltFontSize;
  o.qeltFontFamily = n.qeltFontFamily;
  o.qeltTextColor = n.qeltTextColor;
  o.qeltHighlightColor = n.qeltHighlightColor;
  o.qeltIsBold = n.qeltIsBold;
  o.qeltIsItalic = n.qeltIsItalic;
  o.qeltIsUnderline = n.qeltIsUnderline;
  o.qeltIsStrikethrough = n.qeltIsStrikethrough;
  o.qeltLineHeight = n.qeltLineHeight;
  o.qeltTextAlign = n.qeltTextAlign;
  o.position = n.position;
  o.hyperlink = n.hyperlink;
  o.isTodo = n.isTodo;
  o.isTodoCompleted = n.isTodoCompleted;
  o.tags = n.tags;
  o.imageUrl = n.imageUrl;
  o.imageHeight = n.imageHeight;
  o.voiceMemoPath = n.voiceMemoPath;
  o.equation = n.equation;
  o.pluginData = n.pluginData;
  o.qeltAnnotations = n.qeltAnnotations;
  return o;
}

// Makes a new record for each topic of the subtree. Since `live` is const, its children cannot be
// moved aside, which is why the fields come through ownFields.
SharedNodePtr recordFresh(const RavelNode& live) {
  auto made = std::make_shared<SharedNode>();
  made->fields = ownFields(live);
  made->children.reserve(live.children.size());
  for (const RavelNode& child : live.children) made->children.push_back(recordFresh(child));
  return made;
}

// A summary's fields, its topic set aside for the copy.
RavelSummary summaryFields(RavelSummary& s) {
  RavelNode topic = std::move(s.summaryNode);
  // A moved-from topic can still hold plain values such as its flags. Resetting it gives every
  // record the same default topic, so equal summaries compare equal.
  s.summaryNode = RavelNode();
  RavelSummary out = s;
  s.summaryNode = std::move(topic);
  return out;
}

// The parts besides the trees, compared and copied with the trees set aside.
std::shared_ptr<const MindMapDocument> recordRest(MindMapDocument& live, const SharedDocument* previous) {
  RavelNode root = std::move(live.rootNode);
  std::vector<RavelNode> floating = std::move(live.floatingNodes);
  std::vector<RavelSummary> summaries = std::move(live.summaries);
  // The reset root matches the default root in the recorded rest; leftovers of the move would make
  // the comparison fail although nothing changed.
  live.rootNode = RavelNode();
  live.floatingNodes.clear();
  live.summaries.clear();
  std::shared_ptr<const MindMapDocument> out;
  // Handing on the same pointer lets sameParts see an unchanged rest without comparing it.
  if (previous && previous->rest && live == *previous->rest) out = previous->rest;
  else out = std::make_shared<const MindMapDocument>(live);
  live.rootNode = std::move(root);
  live.floatingNodes = std::move(floating);
  live.summaries = std::move(summaries);
  return out;
}

RavelNode build(const SharedNode& node) {
  RavelNode out = node.fields;
  out.children.reserve(node.children.size());
  for (const SharedNodePtr& child : node.children) out.children.push_back(build(*child));
  return out;
}

}  // namespace

SharedDocument shareDocument(MindMapDocument& live, const SharedDocument* previous, const QSet<QString>* changedTopics) {
  SharedDocument out;
  out.root = shareNode(live.rootNode, previous ? &previous->root : nullptr, changedTopics);

  out.floating.reserve(live.floatingNodes.size());
  for (size_t i = 0; i < live.floatingNodes.size(); ++i) {
    // Floating trees are paired by place alone, not by id as children are. When the first of two
    // is removed, the second meets the first one's record, fails the comparison and is recorded
    // anew.
    const bool same = previous && i < previous->floating.size();
    out.floating.push_back(shareNode(live.floatingNodes[i], same ? &previous->floating[i] : nullptr, changedTopics));
  }

  out.summaries.reserve(live.summaries.size());
  for (size_t i = 0; i < live.summaries.size(); ++i) {
    RavelSummary& s = live.summaries[i];
    const SharedSummary* prev = previous && i < previous->summaries.size() ? &previous->summaries[i] : nullptr;
    SharedSummary shared;
    shared.topic = shareNode(s.summaryNode, prev ? &prev->topic : nullptr, changedTopics);
    // Summary fields are copied at every recording rather than shared, so the comparisons below go
    // by value for them.
    shared.fields = summaryFields(s);
    out.summaries.push_back(std::move(shared));
  }

  out.rest = recordRest(live, previous);
  return out;
}

SharedTopics recordTopics(const MindMapDocument& live) {
  SharedTopics out;
  out.root = recordFresh(live.rootNode);
  out.floating.reserve(live.floatingNodes.size());
  for (const RavelNode& f : live.floatingNodes) out.floating.push_back(recordFresh(f));
  out.summaries.reserve(live.summaries.size());
  for (const RavelSummary& s : live.summaries) out.summaries.push_back(recordFresh(s.summaryNode));
  return out;
}

// Summary topics and trees leave `live` for a moment here, unlike in recordTopics, so no other
// thread may be reading it.
SharedDocument recordWithTopics(MindMapDocument& live, SharedTopics topics) {
  SharedDocument out;
  out.root = std::move(topics.root);
  out.floating = std::move(topics.floating);
  out.summaries.reserve(live.summaries.size());
  for (size_t i = 0; i < live.summaries.size(); ++i) {
    SharedSummary shared;
    // A summary without a topic recorded beforehand gets its record now, so each one ends up with
    // a topic.
    shared.topic = i < topics.summaries.size() ? std::move(topics.summaries[i]) : recordFresh(live.summaries[i].summaryNode);
    shared.fields = summaryFields(live.summaries[i]);
    out.summaries.push_back(std::move(shared));
  }
  out.rest = recordRest(live, nullptr);
  return out;
}

// Trees and rest are compared by pointer, so the answer is useful only when one state was recorded
// from the other. Two equal documents recorded separately give false.
bool sameParts(const SharedDocument& a, const SharedDocument& b) {
  if (a.root != b.root || a.rest != b.rest || a.floating != b.floating) return false;
  if (a.summaries.size() != b.summaries.size()) return false;
  for (size_t i = 0; i < a.summaries.size(); ++i) {
    if (a.summaries[i].topic != b.summaries[i].topic || !(a.summaries[i].fields == b.summaries[i].fields)) {
      return false;
    }
  }
  return true;
}

// Unlike sameParts, this also finds separately recorded states equal, falling back to values
// wherever pointers differ.
bool sameDocument(const SharedDocument& a, const SharedDocument& b) {
  if (!sameNode(a.root, b.root)) return false;
  if (a.rest != b.rest && !(a.rest && b.rest && *a.rest == *b.rest)) return false;
  if (a.floating.size() != b.floating.size() || a.summaries.size() != b.summaries.size()) return false;
  for (size_t i = 0; i < a.floating.size(); ++i) {
    if (!sameNode(a.floating[i], b.floating[i])) return false;
  }
  for (size_t i = 0; i < a.summaries.size(); ++i) {
    if (!(a.summaries[i].fields == b.summaries[i].fields) || !sameNode(a.summaries[i].topic, b.summaries[i].topic)) {
      return false;
    }
  }
  return true;
}

MindMapDocument materialise(const SharedDocument& shared) {
  // The rest was stored with its trees empty, so appending below yields just the recorded ones.
  // The rest, the root and each topic record must be non-null, as they are all followed unchecked.
  MindMapDocument doc = *shared.rest;
  doc.rootNode = build(*shared.root);
  doc.floatingNodes.reserve(shared.floating.size());
  for (const SharedNodePtr& tree : shared.floating) doc.floatingNodes.push_back(build(*tree));
  doc.summaries.reserve(shared.summaries.size());
  for (const SharedSummary& s : shared.summaries) {
    RavelSummary summary = s.fields;
    summary.summaryNode = build(*s.topic);
    doc.summaries.push_back(std::move(summary));
  }
  return doc;
}

}  // namespace hz::mindmap

#include "mindmap/layout/tree_layout.h"

#include "base/lanes.h"
#include "mindmap/layout/layout_builder.h"

#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <numeric>
#include <utility>

namespace hz::mindmap {

namespace {

constexpr int kMaxDepth = 4096;

// A 64-bit running hash; collisions only cost a stale block, and only within one map.
struct Hasher {
  quint64 h = 0xcbf29ce484222325ull;
  void add(quint64 v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0x100000001b3ull;
  }
  // Every character, not qHash: on CPUs with AES, Qt's string hash gives one value for
  // "sssssssss" and "ssssssssssssssss", so typing a repeated letter kept the old width.
  void add(const QString& s) {
    add(static_cast<quint64>(s.size()));
    quint64 f = 0xcbf29ce484222325ull;
    for (QChar c : s) f = (f ^ c.unicode()) * 0x100000001b3ull;
    add(f);
  }
  void add(bool b) { add(static_cast<quint64>(b ? 0x5a : 0xa5)); }
  void add(int v) { add(static_cast<quint64>(static_cast<qint64>(v))); }
  void add(double v) {
    quint64 bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    add(bits);
  }
  template <class T>
  void add(const std::optional<T>& v) {
    add(v.has_value());
    if (v) add(*v);
  }
  void add(MindMapLayout l) { add(static_cast<int>(l) + 1); }
};

bool isBalanced(MindMapLayout l) { return l == MindMapLayout::balancedRight || l == MindMapLayout::balancedLeft; }

// The layout handed down to child `i` of `n` children of a node laid out as `L`: a balanced
// tree's top puts its first half on one side and the rest on the other.
MindMapLayout childLayout(MindMapLayout L, bool balanced, int n, int i) {
  if (!balanced) return L;
  const bool firstSide = i < (n + 1) / 2;
  const bool right = (L == MindMapLayout::balancedRight) == firstSide;
  return right ? MindMapLayout::right : MindMapLayout::left;
}

bool showsChildren(const RavelNode& node, int depth) {
  return node.isExpanded && !node.children.empty() && depth < kMaxDepth;
}

// The cards shown in a subtree (summary topics left out).
size_t shownCards(const RavelNode& top) {
  size_t cards = 0;
  std::vector<const RavelNode*> stack{&top};
  while (!stack.empty()) {
    const RavelNode* node = stack.back();
    stack.pop_back();
    ++cards;
    if (!node->isExpanded) continue;
    for (const RavelNode& c : node->children) stack.push_back(&c);
  }
  return cards;
}


// Runs `work(worker, index)` for every index below `count` over this thread and up to
// `helpers` jobs of `lane`; answers the first failure once no helper runs any more (what they
// read stays until then, whatever failed).
template <class Work>
std::exception_ptr failureOfPieces(base::Lane* lane, size_t count, int helpers, Work&& work) {
  try {
    base::forEachPiece(lane, helpers, count, std::forward<Work>(work));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

quint64 annotationLayoutSignature(const RavelNode& n, const QString& editingId, bool editingTable) {
  Hasher h;
  h.add(n.qeltCustomWidth);
  h.add(n.qeltCustomHeight);
  h.add(n.qeltFontSize);
  h.add(n.qeltFontFamily);
  h.add(n.qeltLineHeight);
  h.add(n.qeltIsBold);
  h.add(n.qeltIsItalic);
  h.add(n.qeltIsUnderline);
  h.add(n.qeltIsStrikethrough);
  h.add(n.qeltTextAlign);
  h.add(n.fontFamily);
  h.add(static_cast<int>(n.qeltAnnotations.size()));
  bool holdsEdited = false;
  for (const QeltAnnotation& a : n.qeltAnnotations) {
    h.add(a.id);
    h.add(static_cast<int>(a.type));
    h.add(a.content);
    h.add(a.tableData);
    h.add(a.fontSize);
    h.add(a.fontFamily);
    h.add(a.lineHeight);
    h.add(a.isBold);
    h.add(a.isItalic);
    h.add(a.isUnderline);
    h.add(a.isStrikethrough);
    h.add(a.textAlign);
    if (!editingId.isEmpty() && a.id == editingId) holdsEdited = true;
  }
  h.add(holdsEdited);
  if (holdsEdited) {
    h.add(editingId);
    h.add(editingTable);
  }
  return h.h;
}

size_t shownTopicCount(const MindMapDocument& doc) {
  size_t cards = shownCards(doc.rootNode);
  for (const RavelNode& f : doc.floatingNodes) cards += shownCards(f);
  return cards;
}

MindMapLayout TreeLayout::effectiveLayout(const RavelNode& node, std::optional<MindMapLayout> override,
                                          MindMapLayout docLayout) {
  if (node.branchLayout) return *node.branchLayout;
  if (override) return *override;
  return docLayout;
}

void TreeLayout::clear() {
  cache_.clear();
  adoptedPass_.reset();
  textPath_ = {};
  root_.reset();
  floating_.clear();
}

void TreeLayout::adopt(TreeLayout& other) {
  adoptedPass_.reset();
  const bool whole = cache_.isEmpty();
  if (whole) {
    cache_ = std::move(other.cache_);
  } else {
    for (auto it = other.cache_.cbegin(); it != other.cache_.cend(); ++it)
      if (!cache_.contains(it.key())) cache_.insert(it.key(), it.value());
  }
  // Counted as this layout's last walk: what the next one does not use leaves the cache.
  for (Entry& e : cache_) e.pass = pass_;
  if (whole) adoptedPass_ = pass_;
  other.clear();
}

quint64 TreeLayout::ownSignature(const RavelNode& n, bool topLevel, bool selected, bool editing, quint64 stamp) const {
  // Every field the card's size, its parts or the block's structure depend on. Colours are
  // left out: painters read them from the node when they draw.
  Hasher h;
  h.add(n.id);
  h.add(editing && state_->editingText ? *state_->editingText : n.text);
  h.add(n.content.isEmpty());
  h.add(n.branchLayout);
  h.add(n.isExpanded);
  h.add(n.connectorStyle);
  h.add(n.fontFamily);
  h.add(n.fontSize);
  h.add(n.isBold);
  h.add(n.isItalic);
  h.add(n.isUnderline);
  h.add(n.isStrikethrough);
  h.add(n.letterSpacing);
  h.add(n.lineHeight);
  h.add(n.firstLineIndent);
  h.add(n.textAlign);
  h.add(n.shape);
  h.add(n.borderWidth);
  h.add(n.customWidth);
  h.add(n.qeltPosition);
  h.add(n.qeltCustomWidth);
  h.add(n.qeltCustomHeight);
  if (!n.qeltAnnotations.empty())
    h.add(annotationLayoutSignature(n, state_->editingAnnotationId, state_->editingAnnotationTable));
  h.add(n.hyperlink.has_value());
  h.add(n.isTodo);
  h.add(static_cast<int>(n.tags.size()));
  for (const QString& t : n.tags) h.add(t);
  h.add(n.imageUrl);
  h.add(n.imageHeight);
  h.add(n.voiceMemoPath.has_value() && !n.voiceMemoPath->isEmpty());
  h.add(n.equation);
  h.add(static_cast<int>(n.children.size()));
  h.add(topLevel);
  h.add(selected);
  h.add(editing);
  // A read-only map only hides a selected picture's toolbar: no other card changes with it.
  h.add(selected && state_->readOnly && n.imageUrl && !n.imageUrl->trimmed().isEmpty());
  h.add(stamp);
  return h.h;
}

template <class Child>
quint64 TreeLayout::signature(const RavelNode& node, std::optional<MindMapLayout> override, bool topLevel, int depth,
                              quint64 stamp, Child&& child) const {
  const MindMapLayout L = effectiveLayout(node, override, doc_->layout);
  const bool balanced = topLevel && isBalanced(L);
  const bool showChildren = showsChildren(node, depth);
  const int n = static_cast<int>(node.children.size());
  Hasher h;
  const bool selected = state_->selected.contains(node.id);
  const bool editing = !state_->editingId.isEmpty() && state_->editingId == node.id;
  h.add(ownSignature(node, topLevel, selected, editing, stamp));
  h.add(L);
  h.add(override);
  h.add(showChildren);
  h.add(boundaryStarts_.contains(node.id));
  if (showChildren) {
    for (int i = 0; i < n; ++i)
      h.add(child(node.children[static_cast<size_t>(i)], childLayout(L, balanced, n, i), -1));
    const auto found = summariesByParent_.constFind(node.id);
    if (found != summariesByParent_.constEnd()) {
      for (int s : *found) {
        const RavelSummary& sum = doc_->summaries[static_cast<size_t>(s)];
        MindMapLayout ov = L;
        if (balanced) {
          ov = MindMapLayout::right;
          for (int i = 0; i < n; ++i) {
            const QString& id = node.children[static_cast<size_t>(i)].id;
            if (id == sum.startNodeId || id == sum.endNodeId) {
              ov = childLayout(L, true, n, i);
              break;
            }
          }
        }
        h.add(s);
        h.add(sum.startNodeId);
        h.add(sum.endNodeId);
        h.add(child(sum.summaryNode, ov, s));
      }
    }
  }
  return h.h;
}

TreeLayout::Result TreeLayout::get(const RavelNode& node, std::optional<MindMapLayout> override, bool topLevel,
                                   int depth) {
  if (!preLaid_.isEmpty()) {
    const auto laid = preLaid_.constFind(&node);
    if (laid != preLaid_.constEnd() && laid->override == override) return laid->result;
  }
  if (!path_.isEmpty() && !path_.contains(&node)) {
    // Off the edited path: nothing in this subtree changed since the last update.
    const auto it = cache_.constFind(Key{node.id, override ? static_cast<int>(*override) : -1});
    if (it != cache_.constEnd() && it->block) {
      ++stats_.reused;
      return {it->signature, it->block};
    }
  }
  std::vector<LaidChild> kids;
  std::vector<std::pair<int, LaidChild>> sums;
  if (showsChildren(node, depth)) kids.reserve(node.children.size());
  auto laidChild = [&](const RavelNode& child, MindMapLayout ov, int summary) {
    Result r = get(child, ov, false, depth + 1);
    const quint64 sig = r.signature;
    if (summary < 0) kids.push_back(LaidChild{sig, std::move(r.block)});
    else sums.emplace_back(summary, LaidChild{sig, std::move(r.block)});
    return sig;
  };
  const quint64 nodeSig = signature(node, override, topLevel, depth, static_cast<quint64>(sizer_.stamp(node)), laidChild);
  const Key key{node.id, override ? static_cast<int>(*override) : -1};
  auto it = cache_.find(key);
  if (it != cache_.end() && it->signature == nodeSig && it->block) {
    it->pass = pass_;
    ++stats_.reused;
    return {nodeSig, it->block};
  }
  const MindMapLayout L = effectiveLayout(node, override, doc_->layout);
  BlockBuilder builder(BlockContext{sizer_, *doc_, *state_, boundaryStarts_}, node, L, topLevel, std::move(kids), std::move(sums));
  std::shared_ptr<NodeBlock> block = builder.build();
  block->signature = nodeSig;
  ++stats_.built;
  Entry& e = cache_[key];
  if (e.block) retired_.push_back(std::move(e.block));
  e.signature = nodeSig;
  e.pass = pass_;
  e.block = block;
  return {nodeSig, std::move(block)};
}

void TreeLayout::beginWalk(const MindMapDocument& doc, const LayoutState& state) {
  doc_ = &doc;
  state_ = &state;
  stats_ = {};
  retired_.clear();
  ++pass_;
  summariesByParent_.clear();
  for (int i = 0; i < static_cast<int>(doc.summaries.size()); ++i)
    summariesByParent_[doc.summaries[static_cast<size_t>(i)].parentId].append(i);
  boundaryStarts_.clear();
  for (const RavelBoundary& b : doc.boundaries) boundaryStarts_.insert(b.startNodeId);
}

void TreeLayout::layTrees(const MindMapDocument& doc) {
  root_ = get(doc.rootNode, std::nullopt, true, 0).block;
  floating_.clear();
  floating_.reserve(doc.floatingNodes.size());
  for (const RavelNode& f : doc.floatingNodes) floating_.push_back(get(f, std::nullopt, true, 0).block);
}

void TreeLayout::endWalk(std::optional<quint32> kept) {
  // Blocks of nodes that are gone (or hidden) leave the cache: it holds what is shown.
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->pass != pass_ && it->pass != kept) it = cache_.erase(it);
    else ++it;
  }
  doc_ = nullptr;
  state_ = nullptr;
}

void TreeLayout::update(const MindMapDocument& doc, const LayoutState& state) {
  // Nothing laid out yet: every shown card is built below, so its texts are measured first,
  // all together (on several threads where the sizer has them).
  if (cache_.isEmpty()) sizer_.measureAhead(doc);
  beginWalk(doc, state);
  layTrees(doc);
  endWalk();
}

std::optional<quint64> TreeLayout::plainSignature(const RavelNode& node, std::optional<MindMapLayout> override,
                                                  bool topLevel, int depth, const PlainCard& plain, int& cards) const {
  if (!plain(node)) return std::nullopt;
  ++cards;
  bool ok = true;
  auto child = [&](const RavelNode& c, MindMapLayout ov, int) -> quint64 {
    if (!ok) return 0;
    const std::optional<quint64> sig = plainSignature(c, ov, false, depth + 1, plain, cards);
    ok = sig.has_value();
    return sig.value_or(0);
  };
  const quint64 sig = signature(node, override, topLevel, depth, 0, child);
  if (!ok) return std::nullopt;
  return sig;
}

void TreeLayout::updateAdopted(const MindMapDocument& doc, const LayoutState& state, int threads,
                               const PlainCard& plain, base::Lane* lane) {
  constexpr size_t kPiecesPerThread = 8;
  // Only right after adopt(): a walk since may have replaced what was adopted.
  const std::optional<quint32> adopted = std::exchange(adoptedPass_, std::nullopt);
  const bool fresh = adopted && *adopted == pass_;
  beginWalk(doc, state);
  const std::vector<Piece> pieces =
      threads > 1 && lane && fresh ? split(doc, kPiecesPerThread * static_cast<size_t>(threads)) : std::vector<Piece>();
  if (pieces.size() < 2) {
    layTrees(doc);
    endWalk();
    return;
  }
  // Only read meanwhile: the document, the state and the tables of this walk.
  struct Checked {
    std::optional<quint64> signature;
    int cards = 0;
  };
  std::vector<Checked> checked(pieces.size());
  const std::exception_ptr failed = failureOfPieces(lane, pieces.size(), threads - 1, [&](int, size_t i) {
    checked[i].signature =
        plainSignature(*pieces[i].node, pieces[i].override, pieces[i].topLevel, pieces[i].depth, plain, checked[i].cards);
  });
  size_t taken = 0;
  if (!failed) {
    // A piece whose signature is the one its block was built under is taken whole; the walk
    // below goes into the others (changed since, or with cards this layout measures itself).
    preLaid_.reserve(static_cast<qsizetype>(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (!checked[i].signature) continue;
      const Piece& p = pieces[i];
      const auto it = cache_.constFind(Key{p.node->id, p.override ? static_cast<int>(*p.override) : -1});
      if (it == cache_.constEnd() || !it->block || it->signature != *checked[i].signature) continue;
      preLaid_.insert(p.node, Laid{p.override, Result{it->signature, it->block}});
      stats_.reused += checked[i].cards;
      ++taken;
    }
  }
  layTrees(doc);
  preLaid_.clear();
  if (taken == pieces.size() && stats_.built == 0) {
    // Every block adopted is in use: those of the pieces and those the walk above took again.
    doc_ = nullptr;
    state_ = nullptr;
    return;
  }
  // The blocks of the pieces taken whole were not walked into: kept as adopted.
  endWalk(adopted);
}

std::vector<TreeLayout::Piece> TreeLayout::split(const MindMapDocument& doc, size_t wanted) const {
  // Level by level down from the trees' tops, every topic that shows children replaced by
  // them, until there are enough pieces to keep every thread busy to the end.
  std::vector<Piece> level{Piece{&doc.rootNode, std::nullopt, true, 0}};
  for (const RavelNode& f : doc.floatingNodes) level.push_back(Piece{&f, std::nullopt, true, 0});
  while (level.size() < wanted) {
    std::vector<Piece> next;
    bool deeper = false;
    for (const Piece& p : level) {
      if (!showsChildren(*p.node, p.depth)) {
        next.push_back(p);
        continue;
      }
      deeper = true;
      const MindMapLayout L = effectiveLayout(*p.node, p.override, doc.layout);
      const bool balanced = p.topLevel && isBalanced(L);
      const int n = static_cast<int>(p.node->children.size());
      for (int i = 0; i < n; ++i)
        next.push_back(Piece{&p.node->children[static_cast<size_t>(i)], childLayout(L, balanced, n, i), false, p.depth + 1});
    }
    if (!deeper) break;
    level = std::move(next);
  }
  // The largest first: the small ones fill the threads' ends.
  std::vector<size_t> cards(level.size());
  for (size_t i = 0; i < level.size(); ++i) cards[i] = shownCards(*level[i].node);
  std::vector<size_t> order(level.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cards[a] > cards[b]; });
  std::vector<Piece> pieces;
  pieces.reserve(level.size());
  for (size_t i : order) pieces.push_back(level[i]);
  return pieces;
}

void TreeLayout::updateSpread(const MindMapDocument& doc, const LayoutState& state,
                              const std::vector<TreeLayout*>& helpers, base::Lane* lane) {
  // A few pieces a thread: one large subtree does not leave the others waiting.
  constexpr size_t kPiecesPerThread = 8;
  beginWalk(doc, state);
  const std::vector<Piece> pieces = helpers.empty() || !lane ? std::vector<Piece>() : split(doc, kPiecesPerThread * (helpers.size() + 1));
  if (pieces.size() < 2) {
    layTrees(doc);
    endWalk();
    return;
  }
  for (TreeLayout* h : helpers) h->beginWalk(doc, state);
  std::vector<Result> results(pieces.size());
  const std::exception_ptr failed =
      failureOfPieces(lane, pieces.size(), static_cast<int>(helpers.size()), [&](int worker, size_t i) {
        TreeLayout* layout = worker == 0 ? this : helpers[static_cast<size_t>(worker - 1)];
        results[i] = layout->get(*pieces[i].node, pieces[i].override, pieces[i].topLevel, pieces[i].depth);
      });
  if (!failed) {
    // Room for all at once: growing for each helper would rehash the table again each time.
    qsizetype more = 0;
    for (const TreeLayout* h : helpers) more += h->cache_.size();
    cache_.reserve(cache_.size() + more);
  }
  for (TreeLayout* h : helpers) {
    if (!failed) {
      stats_.built += h->stats_.built;
      stats_.reused += h->stats_.reused;
      for (auto it = h->cache_.begin(); it != h->cache_.end(); ++it) {
        if (it->pass != h->pass_) continue;
        Entry& e = cache_[it.key()];
        if (e.block && e.block != it->block) retired_.push_back(std::move(e.block));
        e = std::move(it.value());
        e.pass = pass_;
      }
    }
    h->clear();
    h->endWalk();
  }
  if (failed) {
    clear();
    endWalk();
    std::rethrow_exception(failed);
  }
  preLaid_.reserve(static_cast<qsizetype>(pieces.size()));
  for (size_t i = 0; i < pieces.size(); ++i) preLaid_.insert(pieces[i].node, Laid{pieces[i].override, results[i]});
  layTrees(doc);
  preLaid_.clear();
  endWalk();
}

namespace {

// The chain from a shown tree's top down to the topic, through expanded children only.
bool findShownPath(const RavelNode& node, const QString& id, int depth, std::vector<const RavelNode*>& chain) {
  chain.push_back(&node);
  if (node.id == id) return true;
  if (node.isExpanded && depth < kMaxDepth)
    for (const RavelNode& child : node.children)
      if (findShownPath(child, id, depth + 1, chain)) return true;
  chain.pop_back();
  return false;
}

// The chain the last search found, when it still leads through expanded topics to the same
// topic.
bool followShownPath(const MindMapDocument& doc, int tree, const std::vector<int>& indices, const QString& id,
                     std::vector<const RavelNode*>& chain) {
  if (tree >= static_cast<int>(doc.floatingNodes.size()) || static_cast<int>(indices.size()) > kMaxDepth) return false;
  const RavelNode* node = tree < 0 ? &doc.rootNode : &doc.floatingNodes[static_cast<size_t>(tree)];
  chain.push_back(node);
  for (int i : indices) {
    if (!node->isExpanded || i < 0 || i >= static_cast<int>(node->children.size())) return false;
    node = &node->children[static_cast<size_t>(i)];
    chain.push_back(node);
  }
  return node->id == id;
}

}  // namespace

bool TreeLayout::updateText(const MindMapDocument& doc, const LayoutState& state, const QString& nodeId) {
  if (!root_ || floating_.size() != doc.floatingNodes.size()) return false;
  std::vector<const RavelNode*> chain;
  bool found = textPath_.nodeId == nodeId && followShownPath(doc, textPath_.tree, textPath_.indices, nodeId, chain);
  if (!found) {
    chain.clear();
    int tree = -1;
    found = findShownPath(doc.rootNode, nodeId, 0, chain);
    for (size_t i = 0; !found && i < doc.floatingNodes.size(); ++i) {
      found = findShownPath(doc.floatingNodes[i], nodeId, 0, chain);
      if (found) tree = static_cast<int>(i);
    }
    if (!found) {
      textPath_ = {};
      return false;
    }
    textPath_.nodeId = nodeId;
    textPath_.tree = tree;
    textPath_.indices.clear();
    for (size_t k = 1; k < chain.size(); ++k)
      textPath_.indices.push_back(static_cast<int>(chain[k] - chain[k - 1]->children.data()));
  }
  path_ = QSet<const RavelNode*>(chain.begin(), chain.end());
  retired_.clear();
  doc_ = &doc;
  state_ = &state;
  stats_ = {};
  root_ = get(doc.rootNode, std::nullopt, true, 0).block;
  for (size_t i = 0; i < doc.floatingNodes.size(); ++i) floating_[i] = get(doc.floatingNodes[i], std::nullopt, true, 0).block;
  path_.clear();
  doc_ = nullptr;
  state_ = nullptr;
  return true;
}

}  // namespace hz::mindmap

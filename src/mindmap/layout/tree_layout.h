#pragma once

#include "mindmap/layout/layout_block.h"
#include "mindmap/model/mind_map_document.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

// Lays out a document's trees as nested rows and columns (the card, the connector strip,
// the children; summaries, boundaries, collapse handles) and keeps every subtree's block
// under a signature of everything its geometry depends on. An update walks the trees,
// reuses every block whose signature holds and builds only the others: after an edit, the
// changed node, its ancestors and what moved with them. The cache holds the blocks of the
// last walk, so its bound is what the map shows: a block that a walk did not use (a topic
// gone, or folded away) leaves it.
// What the size of a topic's annotation box depends on: the topic's annotation settings, and
// per annotation its id, kind, text, table and styles; with the card being edited, if it is
// one of them, and whether it is edited as a table.
quint64 annotationLayoutSignature(const RavelNode& node, const QString& editingAnnotationId, bool editingTable);

// How many cards a layout of the document shows: the trees' tops and the children of expanded
// topics, summary topics left out.
size_t shownTopicCount(const MindMapDocument& doc);

class TreeLayout {
 public:
  explicit TreeLayout(CardSizer& sizer) : sizer_(sizer) {}

  void update(const MindMapDocument& doc, const LayoutState& state);
  // The same walk with the subtrees below the trees' tops spread over this layout and
  // `helpers` (layouts with sizers of their own), each helper on a job of `lane` (none: all on
  // this thread): the same blocks and signatures as update(), all kept in this layout's
  // cache; the helpers keep none. A busy lane leaves its share to this thread.
  void updateSpread(const MindMapDocument& doc, const LayoutState& state, const std::vector<TreeLayout*>& helpers,
                    base::Lane* lane);
  // What a node's card is to a layout that checks blocks without its sizer: true when the
  // sizer stamps the card 0 (a card measured from its text and fields alone).
  using PlainCard = std::function<bool(const RavelNode&)>;
  // The update() after adopt() into an empty layout (else update() itself), with the same
  // blocks: the subtrees below the trees' tops are checked on `threads` threads (this one
  // among them, the others jobs of `lane`) by their signatures alone, and each whose signature is still the one its
  // adopted block was built under is taken without a walk into it; the others (changed
  // since, or holding a card that is not `plain`) are walked as update() walks them. The
  // blocks adopted and not walked again stay in the cache until the next update() (those of
  // topics gone since the adoption among them).
  void updateAdopted(const MindMapDocument& doc, const LayoutState& state, int threads, const PlainCard& plain,
                     base::Lane* lane);
  // After an update, when nothing but the text of one shown topic changed since (typing):
  // builds that topic and its ancestors again and takes every block off that path from the
  // cache without walking into it. False (nothing done) when the topic is not shown in a
  // tree (a summary topic, a hidden one) or nothing was laid out yet: update() then.
  bool updateText(const MindMapDocument& doc, const LayoutState& state, const QString& nodeId);

  const std::shared_ptr<const NodeBlock>& root() const { return root_; }
  const std::vector<std::shared_ptr<const NodeBlock>>& floating() const { return floating_; }

  // Forgets every block: the next update builds all.
  void clear();
  // Takes the blocks another layout holds (one made ahead, with its own sizer) for those this
  // one lacks: the next update reuses each whose signature still holds.
  void adopt(TreeLayout& other);

  struct Stats {
    int built = 0;
    int reused = 0;
  };
  Stats lastStats() const { return stats_; }
  int cacheSize() const { return static_cast<int>(cache_.size()); }
  // How many whole walks (update()) ran so far.
  quint32 walks() const { return pass_; }

  // The effective layout of a node: its own, else the one handed down, else the map's.
  static MindMapLayout effectiveLayout(const RavelNode& node, std::optional<MindMapLayout> override,
                                       MindMapLayout docLayout);

 private:
  // A node's block under the layout handed down to it (-1: none).
  struct Key {
    QString id;
    int override = -1;
    bool operator==(const Key& other) const { return override == other.override && id == other.id; }
    friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.id, k.override); }
  };
  struct Entry {
    quint64 signature = 0;
    quint32 pass = 0;
    std::shared_ptr<const NodeBlock> block;
  };
  struct Result {
    quint64 signature = 0;
    std::shared_ptr<const NodeBlock> block;
  };
  // A subtree laid out by itself during updateSpread(): where the walk reaches it.
  struct Piece {
    const RavelNode* node = nullptr;
    std::optional<MindMapLayout> override;
    bool topLevel = false;
    int depth = 0;
  };
  struct Laid {
    std::optional<MindMapLayout> override;
    Result result;
  };
  void beginWalk(const MindMapDocument& doc, const LayoutState& state);
  void layTrees(const MindMapDocument& doc);
  // Every block not used by this walk leaves the cache, but those of the walk `kept`.
  void endWalk(std::optional<quint32> kept = std::nullopt);
  std::vector<Piece> split(const MindMapDocument& doc, size_t wanted) const;
  Result get(const RavelNode& node, std::optional<MindMapLayout> override, bool topLevel, int depth);
  quint64 ownSignature(const RavelNode& node, bool topLevel, bool selected, bool editing, quint64 stamp) const;
  // A node's signature under the walk's state: its own (with the sizer's `stamp`) and, through
  // `child(node, layout handed down, summary index or -1)`, those of the children it shows.
  template <class Child>
  quint64 signature(const RavelNode& node, std::optional<MindMapLayout> override, bool topLevel, int depth,
                    quint64 stamp, Child&& child) const;
  // The signature get() gives a subtree whose cards are all `plain` (stamped 0), computed
  // without the cache or the sizer, so on any thread; none when a card is not plain.
  // `cards` counts the cards reached.
  std::optional<quint64> plainSignature(const RavelNode& node, std::optional<MindMapLayout> override, bool topLevel,
                                        int depth, const PlainCard& plain, int& cards) const;

  CardSizer& sizer_;
  QHash<Key, Entry> cache_;
  std::shared_ptr<const NodeBlock> root_;
  std::vector<std::shared_ptr<const NodeBlock>> floating_;
  Stats stats_;
  quint32 pass_ = 0;
  // The walk adopt() counted the adopted blocks as, when they were all this layout held.
  std::optional<quint32> adoptedPass_;

  // Per update.
  const MindMapDocument* doc_ = nullptr;
  const LayoutState* state_ = nullptr;
  QHash<QString, QList<int>> summariesByParent_;
  QSet<QString> boundaryStarts_;
  // Subtrees laid out by the helpers during updateSpread(), taken as they are.
  QHash<const RavelNode*, Laid> preLaid_;
  // The edited topic and its ancestors during updateText().
  QSet<const RavelNode*> path_;
  // Where the topic of the last updateText() was found (its tree, -1 the root, and the child
  // index at each level), tried first by the next one: the walk then costs the path's depth,
  // not the map's size.
  struct TextPath {
    QString nodeId;
    int tree = -1;
    std::vector<int> indices;
  } textPath_;
  // Blocks replaced by the last update, kept until the next: a scene placed from them may
  // still compare against them.
  std::vector<std::shared_ptr<const NodeBlock>> retired_;
};

}  // namespace hz::mindmap

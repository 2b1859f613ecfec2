/*
 * Composes the block of one topic's subtree from pieces (Frag), each a box with its own origin
 * that carries child blocks, decorations and the place of the card. Pieces are built at (0, 0) and
 * then stacked, padded or translated, so a position only becomes final once the last enclosing
 * piece is made. build() picks one of four shapes (balanced, tree, expanded, leaf), each of which
 * measures the card through cardBlock(), and copies the result into a NodeBlock. Child and summary
 * subtrees arrive already laid out and are only referenced with an offset, never changed.
 * Connectors need the final offsets, so they are added after stacking.
 */
#include "mindmap/layout/layout_builder.h"

#include "mindmap/layout/connector_geometry.h"

#include <algorithm>
#include <cmath>

namespace hz::mindmap {

// Moves the contents but leaves `size` alone, which is what lets padFrag open room on the left and
// top. Child blocks are shared and immutable, so only their offsets move.
void Frag::translate(QPointF d) {
  if (d.isNull()) return;
  for (ChildRef& c : children) c.offset += d;
  for (Decoration& deco : decos) {
    deco.path.translate(d);
    deco.dashes.translate(d);
    deco.rect.translate(d);
  }
  if (card) card->translate(d);
  if (annotation) annotation->translate(d);
  if (strip) strip->translate(d);
}

// The first pass finds the total length and the largest cross extent, the second places the
// pieces. In a centred column, pieces of 100x40 and 60x20 give 100x60, with the second at (20,
// 40). No pieces give an empty piece of size zero.
Frag stackFrags(std::vector<Frag> pieces, bool column, CrossAlign cross) {
  Frag out;
  double main = 0, across = 0;
  for (const Frag& p : pieces) {
    main += column ? p.size.height() : p.size.width();
    across = std::max(across, column ? p.size.width() : p.size.height());
  }
  out.size = column ? QSizeF(across, main) : QSizeF(main, across);
  double at = 0;
  for (Frag& p : pieces) {
    const double extent = column ? p.size.width() : p.size.height();
    double c = 0;
    if (cross == CrossAlign::center) c = (across - extent) / 2;
    else if (cross == CrossAlign::end) c = across - extent;
    p.translate(column ? QPointF(c, at) : QPointF(at, c));
    at += column ? p.size.height() : p.size.width();
    // References are appended in the order of the pieces, so those of one piece stay contiguous;
    // balanced() relies on this to tell its two sides apart.
    for (ChildRef& r : p.children) out.children.push_back(std::move(r));
    for (Decoration& d : p.decos) out.decos.push_back(std::move(d));
    // When several pieces carry a card, an annotation or a strip, the last one wins.
    if (p.card) out.card = p.card;
    if (p.annotation) out.annotation = p.annotation;
    if (p.strip) out.strip = p.strip;
  }
  return out;
}

// Decorations already in the piece are shifted but not stretched, so one that must span the padded
// box has to be built after the padding.
Frag padFrag(Frag frag, double left, double top, double right, double bottom) {
  frag.translate(QPointF(left, top));
  frag.size += QSizeF(left + right, top + bottom);
  return frag;
}

namespace {

Frag spacer(double w, double h) {
  Frag f;
  f.size = {w, h};
  return f;
}

bool isBalanced(MindMapLayout l) { return l == MindMapLayout::balancedRight || l == MindMapLayout::balancedLeft; }

}  // namespace

// Also fills `parts_`, which build() copies into the block afterwards, so a shape has to call this
// for the card's parts to be there. The returned piece is larger than the card when there is an
// annotation column.
Frag BlockBuilder::cardBlock() {
  const LayoutState& st = layout_.state;
  CardState cs;
  cs.rootOrFloating = topLevel_;
  cs.selected = st.selected.contains(node_.id);
  cs.editable = !st.readOnly;
  // The check for an empty id keeps a topic without an id from counting as edited while nothing
  // is.
  if (!st.editingId.isEmpty() && st.editingId == node_.id) cs.editingText = st.editingText;
  parts_ = layout_.sizer.measure(node_, cs);
  Frag card;
  card.size = parts_.size;
  card.card = QRectF(QPointF(0, 0), parts_.size);
  const QSizeF col = node_.qeltAnnotations.empty() ? QSizeF() : layout_.sizer.annotationColumn(node_);
  if (col.isEmpty()) return card;
  Frag column;
  column.size = col;
  column.annotation = QRectF(QPointF(0, 0), col);
  // Any value other than "top" or "bottom", or none, puts the column to the right of the card.
  const QString pos = node_.qeltPosition.value_or(QStringLiteral("right"));
  std::vector<Frag> seq;
  if (pos == QLatin1String("top")) {
    seq.push_back(std::move(column));
    seq.push_back(spacer(0, 4));
    seq.push_back(std::move(card));
    return stackFrags(std::move(seq), true, CrossAlign::center);
  }
  if (pos == QLatin1String("bottom")) {
    seq.push_back(std::move(card));
    seq.push_back(spacer(0, 4));
    seq.push_back(std::move(column));
    return stackFrags(std::move(seq), true, CrossAlign::center);
  }
  seq.push_back(std::move(card));
  seq.push_back(spacer(8, 0));
  seq.push_back(std::move(column));
  return stackFrags(std::move(seq), false, CrossAlign::center);
}

Frag BlockBuilder::badge(MindMapLayout g) {
  const double d = layout_.sizer.badgeDiameter(static_cast<int>(node_.children.size()));
  const bool vertical = isVerticalLayout(g), reversed = isReversedLayout(g);
  Frag f;
  // 3 px all round, and a 4 px margin on the side that faces the card.
  f.size = vertical ? QSizeF(d + 6, d + 10) : QSizeF(d + 10, d + 6);
  QPointF at(3, 3);
  // The card comes before the badge unless the layout is reversed, so the margin goes in front of
  // the disc only then. For a disc of 20 in a row, the piece is 30x26 and the disc sits at (7, 3),
  // or at (3, 3) when reversed.
  if (!reversed) (vertical ? at.ry() : at.rx()) += 4;
  Decoration deco;
  deco.kind = Decoration::Kind::childBadge;
  deco.rect = QRectF(at, QSizeF(d, d));
  deco.count = static_cast<int>(node_.children.size());
  deco.beforeChildren = false;
  f.decos.push_back(std::move(deco));
  return f;
}

Frag BlockBuilder::strip(MindMapLayout g, ColorRole role) {
  const bool vertical = isVerticalLayout(g), reversed = isReversedLayout(g);
  Frag f;
  // Exactly the collapse button: a 4 px margin on the card's side and a 20 px disc.
  f.size = vertical ? QSizeF(20, 24) : QSizeF(24, 20);
  // Recorded as a rectangle so that stacking carries it along and addConnector can start from its
  // final place.
  f.strip = QRectF(QPointF(0, 0), f.size);
  QPointF at(0, 0);
  if (!reversed) (vertical ? at.ry() : at.rx()) = 4;
  Decoration button;
  button.kind = Decoration::Kind::collapseButton;
  button.color = role;
  button.rect = QRectF(at, QSizeF(20, 20));
  button.beforeChildren = false;
  f.decos.push_back(std::move(button));
  return f;
}

Frag BlockBuilder::childRef(int index) const {
  Frag f;
  const LaidChild& kid = kids_[static_cast<size_t>(index)];
  f.size = kid.block->size;
  f.children.push_back(ChildRef{kid.block, QPointF(0, 0), index, false});
  return f;
}

// Null when the summary has no laid-out subtree at this topic.
const LaidChild* BlockBuilder::summaryChild(int docIndex) const {
  for (const auto& [i, laid] : summaries_)
    if (i == docIndex) return &laid;
  return nullptr;
}

Frag BlockBuilder::summaryRef(int docIndex) const {
  Frag f;
  const LaidChild* laid = summaryChild(docIndex);
  if (!laid) return f;
  f.size = laid->block->size;
  f.children.push_back(ChildRef{laid->block, QPointF(0, 0), docIndex, true});
  return f;
}

std::vector<int> BlockBuilder::nodeSummaries() const {
  std::vector<int> out;
  for (const auto& [i, laid] : summaries_) out.push_back(i);
  return out;
}

namespace {

// The run rule: at position b, the summary whose run starts there and reaches farthest.
struct Run {
  int summary = -1;  // document index
  int end = -1;
};

// Works on positions in `children`, not on the topic's child indexes, so it also serves a balanced
// side listed backwards. Taking the smaller and larger position makes the order of a summary's two
// ends irrelevant. With runs 1 to 2 and 1 to 3, position 1 yields 1 to 3.
Run chooseRun(const MindMapDocument& doc, const RavelNode& node, const std::vector<int>& children,
              const std::vector<int>& summaries, int b) {
  Run best;
  for (int s : summaries) {
    const RavelSummary& sum = doc.summaries[static_cast<size_t>(s)];
    int d = -1, e = -1;
    for (int k = 0; k < static_cast<int>(children.size()); ++k) {
      const QString& id = node.children[static_cast<size_t>(children[static_cast<size_t>(k)])].id;
      if (d < 0 && id == sum.startNodeId) d = k;
      if (e < 0 && id == sum.endNodeId) e = k;
    }
    // A summary with an end outside this list is passed over. That is also how a summary reaching
    // across both sides of a balanced topic ends up on neither.
    if (d < 0 || e < 0 || std::min(d, e) != b) continue;
    const int end = std::max(d, e);
    // Strictly farther, so among summaries with the same run the one listed first is taken, and
    // the others are met again inside the run.
    if (end > best.end) best = {s, end};
  }
  return best;
}

}  // namespace

// Lays siblings side by side across the direction of growth, wrapping each run of a summary in a
// brace with the summary topic beyond it. Recurses into a run for the summaries nested in it.
Frag BlockBuilder::group(const std::vector<int>& children, std::vector<int> summaries, MindMapLayout g, double gap,
                         ColorRole braceRole) {
  const bool vertical = isVerticalLayout(g), reversed = isReversedLayout(g);
  const MindMapDocument& doc = layout_.doc;
  std::vector<Frag> items;
  const int n = static_cast<int>(children.size());
  int b = 0;
  while (b < n) {
    const Run run = chooseRun(doc, node_, children, summaries, b);
    Frag item;
    int endsAt = b;
    if (run.summary < 0 || !summaryChild(run.summary)) {
      item = childRef(children[static_cast<size_t>(b)]);
      ++b;
    } else {
      std::vector<int> inner(children.begin() + b, children.begin() + run.end + 1);
      // The chosen summary is left out for the inner call; otherwise it would be chosen again at
      // position 0 and the recursion would not end.
      std::vector<int> rest;
      for (int s : summaries)
        if (s != run.summary) rest.push_back(s);
      Frag braced = group(inner, rest, g, gap, braceRole);
      // Opens 30 px on the side away from the card, and the brace is then shaped on the padded
      // box, so this has to come before it.
      if (vertical) braced = reversed ? padFrag(std::move(braced), 0, 30, 0, 0) : padFrag(std::move(braced), 0, 0, 0, 30);
      else braced = reversed ? padFrag(std::move(braced), 30, 0, 0, 0) : padFrag(std::move(braced), 0, 0, 30, 0);
      Decoration brace;
      brace.kind = Decoration::Kind::brace;
      brace.color = braceRole;
      brace.path = summaryBrace(g, QRectF(QPointF(0, 0), braced.size), 4, 4, 4);
      brace.beforeChildren = false;
      braced.decos.push_back(std::move(brace));
      std::vector<Frag> pair;
      Frag summary = summaryRef(run.summary);
      // In a reversed layout the subtree grows towards the start, so the summary comes first to
      // stay on the far side of the brace.
      if (reversed) {
        pair.push_back(std::move(summary));
        pair.push_back(std::move(braced));
      } else {
        pair.push_back(std::move(braced));
        pair.push_back(std::move(summary));
      }
      item = stackFrags(std::move(pair), vertical, CrossAlign::center);
      endsAt = run.end;
      // Positions inside the run are skipped here. With runs 0 to 2 and 1 to 3, the second starts
      // inside the first but ends beyond it, so it gets no brace at either level.
      b = run.end + 1;
    }
    // The gap is part of the item's size, and the last item has none, so the group is centred on
    // its topics alone. Three items 30 px high with a gap of 40 make 170.
    if (endsAt != n - 1) item = vertical ? padFrag(std::move(item), 0, 0, gap, 0) : padFrag(std::move(item), 0, 0, 0, gap);
    items.push_back(std::move(item));
  }
  // Aligns the edges that face the card: the start edges normally, the end edges when reversed.
  return stackFrags(std::move(items), !vertical, reversed ? CrossAlign::end : CrossAlign::start);
}

// Call it once `main` is stacked: it reads the strip and the child offsets in the same
// coordinates. The range [firstRef, endRef) limits it to one side of a balanced topic.
void BlockBuilder::addConnector(Frag& main, MindMapLayout g, ColorRole role, size_t firstRef, size_t endRef) {
  if (!main.strip) return;
  const bool vertical = isVerticalLayout(g);
  std::vector<double> centres;
  for (size_t i = firstRef; i < endRef && i < main.children.size(); ++i) {
    const ChildRef& r = main.children[i];
    // Summary topics hang from their brace, not from the card. Topics inside a run are direct
    // references of the same piece, so they still get their line.
    if (r.summary) continue;
    const QSizeF s = r.block->size;
    centres.push_back(vertical ? r.offset.x() + s.width() / 2 : r.offset.y() + s.height() / 2);
  }
  // For a balanced root the kind is looked up as for right on both sides, so the two halves match.
  const ConnectorKind kind = role == ColorRole::rootTheme ? connectorKind(node_.connectorStyle, MindMapLayout::right)
                                                          : connectorKind(node_.connectorStyle, g);
  Decoration deco;
  deco.kind = Decoration::Kind::connector;
  deco.color = role;
  deco.path = branchConnector(kind, g, *main.strip, centres);
  deco.alpha = kind == ConnectorKind::straight ? 0.6 : 0.5;
  deco.beforeChildren = true;
  main.decos.insert(main.decos.begin(), std::move(deco));
}

Frag BlockBuilder::expanded(MindMapLayout g) {
  const bool vertical = isVerticalLayout(g), reversed = isReversedLayout(g);
  std::vector<int> all(kids_.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  // Siblings stand 20 px apart when the layout grows vertically and 40 px apart when it grows
  // sideways.
  Frag children = group(all, nodeSummaries(), g, vertical ? 20 : 40, ColorRole::branch);
  std::vector<Frag> seq;
  seq.push_back(cardBlock());
  seq.push_back(strip(g, ColorRole::branch));
  seq.push_back(std::move(children));
  if (reversed) std::reverse(seq.begin(), seq.end());
  Frag main = stackFrags(std::move(seq), vertical, CrossAlign::center);
  addConnector(main, g, ColorRole::branch, 0, main.children.size());
  if (layout_.boundaryStarts.contains(node_.id)) {
    // Padding comes after the connector, which shifts with everything else, and before the frame,
    // which is shaped on the padded size.
    main = padFrag(std::move(main), 4, 4, 4, 4);
    Decoration frame;
    frame.kind = Decoration::Kind::boundary;
    frame.path = boundaryFrame(QRectF(QPointF(0, 0), main.size));
    frame.dashes = dashPath(frame.path, 6, 6);
    frame.rect = QRectF(QPointF(0, 0), main.size).adjusted(-8, -8, 8, 8);
    main.decos.insert(main.decos.begin(), std::move(frame));
  }
  return main;
}

// How far the annotation column reaches below the card when it stands beside it, both being
// centred: a column of 100 beside a card of 40 gives 30. It is 0 for a column above or below the
// card.
double BlockBuilder::bottomGap(const Frag& card) const {
  if (!card.annotation || !card.card) return 0;
  if (node_.qeltPosition.value_or(QStringLiteral("right")) != QLatin1String("right")) return 0;
  return std::max(0.0, (card.annotation->height() - card.card->height()) / 2);
}

Frag BlockBuilder::treeItem(int index) {
  Frag item = childRef(index);
  const LaidChild& kid = kids_[static_cast<size_t>(index)];
  // The 40 px on the left hold the elbow, and the 40 px on top separate the item from what is
  // above it.
  item = padFrag(std::move(item), 40, 40, 0, 0);
  Decoration elbow;
  elbow.kind = Decoration::Kind::elbow;
  elbow.alpha = 0.75;
  elbow.roundCap = true;
  // The elbow's strip spans the item's full height, and its target is the child's card centre
  // moved down by the top padding. Whether the child is last is judged among all children, so it
  // also holds inside a run.
  elbow.path = treeElbow(QRectF(0, 0, 40, item.size.height()), 40 + kid.block->card.center().y(),
                         index == static_cast<int>(kids_.size()) - 1);
  item.decos.push_back(std::move(elbow));
  return item;
}

// Stacks the children in an indented column under the card. Elbows, trunk and handle are placed in
// the column's coordinates and share the axis x = 40, so their numbers have to change together.
Frag BlockBuilder::tree() {
  const MindMapDocument& doc = layout_.doc;
  std::vector<int> all(kids_.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  const std::vector<int> summaries = nodeSummaries();
  std::vector<Frag> items;
  const int n = static_cast<int>(all.size());
  for (int b = 0; b < n;) {
    const Run run = chooseRun(doc, node_, all, summaries, b);
    if (run.summary < 0 || !summaryChild(run.summary)) {
      items.push_back(treeItem(b));
      ++b;
      continue;
    }
    // A run keeps its items without looking for summaries inside it.
    std::vector<Frag> runItems;
    for (int j = b; j <= run.end; ++j) runItems.push_back(treeItem(j));
    Frag braced = padFrag(stackFrags(std::move(runItems), true, CrossAlign::start), 0, 0, 30, 0);
    Decoration brace;
    brace.kind = Decoration::Kind::brace;
    brace.path = summaryBrace(MindMapLayout::right, QRectF(QPointF(0, 0), braced.size), 36, 0, 0);
    brace.beforeChildren = false;
    braced.decos.push_back(std::move(brace));
    // The summary's card faces the brace's tip, 16 px below the group's middle.
    Frag summary = summaryRef(run.summary);
    const double cardH = summaryChild(run.summary)->block->card.height();
    const double h1 = braced.size.height(), w1 = braced.size.width();
    // Top of the summary in the row. For a group of 80 and a card of 40 it is 40 + 16 - 20 = 36.
    // For a card of 160 it would be -24, so the group moves down by 24 and the summary starts at
    // 0, keeping the row free of negative positions.
    double a = h1 / 2 + 16 - cardH / 2, groupOffset = 0;
    if (a < 0) {
      groupOffset = -a;
      a = 0;
    }
    braced.translate(QPointF(0, groupOffset));
    summary.translate(QPointF(w1, a));
    Frag row;
    row.size = {w1 + summary.size.width(), std::max(h1 + groupOffset, summary.size.height() + a)};
    for (Frag* p : {&braced, &summary}) {
      for (ChildRef& r : p->children) row.children.push_back(std::move(r));
      for (Decoration& d : p->decos) row.decos.push_back(std::move(d));
    }
    items.push_back(std::move(row));
    b = run.end + 1;
  }
  Frag column = stackFrags(std::move(items), true, CrossAlign::start);
  // Moves the items 20 px right; the elbow strips then span x from 20 to 60, and the child blocks
  // start at 60.
  column = padFrag(std::move(column), 20, 0, 0, 0);
  Frag card = cardBlock();
  const double g = std::clamp(bottomGap(card), 0.0, 3000.0);
  // The trunk bridges the space beside the annotation column, from the handle's centre down to the
  // column's top. For g = 30 the handle spans -32 to -14 and the trunk runs from -23 to 0. At 7 or
  // less its height would not be positive.
  if (g > 7) {
    Decoration trunk;
    trunk.kind = Decoration::Kind::trunk;
    trunk.alpha = 0.75;
    trunk.rect = QRectF(39, 7 - g, 2, g - 7);
    trunk.beforeChildren = false;
    column.decos.push_back(std::move(trunk));
  }
  Decoration handle;
  handle.kind = Decoration::Kind::treeHandle;
  handle.expanded = true;
  // Negative y reaches up out of the column to the card's lower edge, which lies g above the
  // column's top.
  handle.rect = QRectF(31, g > 0.5 ? -g - 2 : -8, 18, 18);
  handle.beforeChildren = false;
  column.decos.push_back(std::move(handle));
  std::vector<Frag> seq;
  seq.push_back(std::move(card));
  seq.push_back(std::move(column));
  return stackFrags(std::move(seq), true, CrossAlign::start);
}

// Used for a topic without children and for one whose children are not shown. The latter gets a
// tree handle or a count badge to expand it.
Frag BlockBuilder::leaf(MindMapLayout g) {
  const bool hasChildren = !node_.children.empty();
  if (g == MindMapLayout::treeRight && hasChildren) {
    Frag card = cardBlock();
    const double gap = std::clamp(bottomGap(card), 0.0, 3000.0);
    // Reserves height under the card for the collapsed handle, placed as in tree() so that it
    // stays put when the topic is toggled.
    Frag slot = spacer(60, 18);
    Decoration handle;
    handle.kind = Decoration::Kind::treeHandle;
    handle.expanded = false;
    handle.rect = QRectF(31, gap > 0.5 ? -gap - 2 : -8, 18, 18);
    handle.beforeChildren = false;
    slot.decos.push_back(std::move(handle));
    std::vector<Frag> seq;
    seq.push_back(std::move(card));
    seq.push_back(std::move(slot));
    return stackFrags(std::move(seq), true, CrossAlign::start);
  }
  std::vector<Frag> seq;
  seq.push_back(cardBlock());
  if (hasChildren) seq.push_back(badge(g));
  if (isReversedLayout(g)) std::reverse(seq.begin(), seq.end());
  return stackFrags(std::move(seq), isVerticalLayout(g), CrossAlign::center);
}

// The first half of the children, rounded up, goes to the side the layout names, and the rest to
// the other side in reverse. Five children give 0, 1, 2 and then 4, 3, so the order runs around
// the root.
Frag BlockBuilder::balanced() {
  const int n = static_cast<int>(kids_.size());
  const int k = (n + 1) / 2;
  std::vector<int> first, second;
  for (int i = 0; i < k; ++i) first.push_back(i);
  for (int i = n - 1; i >= k; --i) second.push_back(i);
  const bool rightFirst = L_ == MindMapLayout::balancedRight;
  const std::vector<int>& right = rightFirst ? first : second;
  const std::vector<int>& left = rightFirst ? second : first;
  const MindMapDocument& doc = layout_.doc;
  auto sideSummaries = [&](const std::vector<int>& side) {
    std::vector<int> out;
    for (int s : nodeSummaries()) {
      const RavelSummary& sum = doc.summaries[static_cast<size_t>(s)];
      for (int i : side) {
        const QString& id = node_.children[static_cast<size_t>(i)].id;
        if (id == sum.startNodeId || id == sum.endNodeId) {
          out.push_back(s);
          break;
        }
      }
    }
    return out;
  };
  std::vector<Frag> row;
  size_t leftRefs = 0;
  if (!left.empty()) {
    Frag g = group(left, sideSummaries(left), MindMapLayout::left, 40, ColorRole::editorTheme);
    // The left group is first in the row, and neither strips nor card hold references, so the
    // first `leftRefs` references of the stacked row are exactly the left side's.
    leftRefs = g.children.size();
    row.push_back(std::move(g));
    row.push_back(strip(MindMapLayout::left, ColorRole::rootTheme));
  }
  row.push_back(cardBlock());
  if (!right.empty()) {
    row.push_back(strip(MindMapLayout::right, ColorRole::rootTheme));
    row.push_back(group(right, sideSummaries(right), MindMapLayout::right, 40, ColorRole::editorTheme));
  }
  Frag main = stackFrags(std::move(row), false, CrossAlign::center);
  // A composed piece keeps one strip; both are found again by their buttons, left first.
  std::vector<QRectF> placed;
  // Only this topic's own buttons are found, since those of the children live inside their blocks.
  // Collected before addConnector inserts into the same list.
  for (const Decoration& d : main.decos)
    if (d.kind == Decoration::Kind::collapseButton) placed.push_back(d.rect);
  size_t s = 0;
  if (!left.empty() && s < placed.size()) {
    // The left strip's button has its margin on the right: the strip starts at the button.
    main.strip = QRectF(placed[s].topLeft(), QSizeF(24, 20));
    addConnector(main, MindMapLayout::left, ColorRole::rootTheme, 0, leftRefs);
    ++s;
  }
  if (!right.empty() && s < placed.size()) {
    // On the right the 4 px margin comes before the disc, so the strip starts 4 px to the left of
    // the button.
    main.strip = QRectF(placed[s].topLeft() - QPointF(4, 0), QSizeF(24, 20));
    addConnector(main, MindMapLayout::right, ColorRole::rootTheme, leftRefs, main.children.size());
  }
  main.strip.reset();
  return main;
}

std::shared_ptr<NodeBlock> BlockBuilder::build() {
  const bool balancedLayout = isBalanced(L_);
  // Balanced layouts away from a tree's top are drawn as right.
  const MindMapLayout g = balancedLayout ? MindMapLayout::right : L_;
  // An expanded topic whose children were not laid out is drawn as a leaf.
  const bool showChildren = node_.isExpanded && !node_.children.empty() && !kids_.empty();
  Frag f;
  if (showChildren && balancedLayout && topLevel_) f = balanced();
  else if (showChildren && g == MindMapLayout::treeRight) f = tree();
  else if (showChildren) f = expanded(g);
  else f = leaf(g);

  auto block = std::make_shared<NodeBlock>();
  block->nodeId = node_.id;
  // Keeps the effective layout, even where a balanced one was drawn as right.
  block->layout = L_;
  block->rootOrFloating = topLevel_;
  block->size = f.size;
  block->card = f.card.value_or(QRectF());
  block->annotation = f.annotation.value_or(QRectF());
  block->parts = parts_;
  // Bounds start from the size and grow by each decoration, with 2 px for strokes, and by the
  // children's bounds at their offsets, so they cover the whole subtree. A boundary frame's
  // rectangle, 8 px outside the size, brings them to 10 px outside.
  QRectF bounds(QPointF(0, 0), f.size);
  for (const Decoration& d : f.decos) {
    if (!d.path.isEmpty()) bounds = bounds.united(d.path.controlPointRect().adjusted(-2, -2, 2, 2));
    if (!d.rect.isNull()) bounds = bounds.united(d.rect.adjusted(-2, -2, 2, 2));
  }
  for (const ChildRef& c : f.children) bounds = bounds.united(c.block->bounds.translated(c.offset));
  block->bounds = bounds;
  // Boundaries first: everything else of the block is drawn over them.
  std::stable_partition(f.decos.begin(), f.decos.end(),
                        [](const Decoration& d) { return d.kind == Decoration::Kind::boundary; });
  // Moved out only now, because the bounds above read both lists. The signature is left at 0 here.
  block->decorations = std::move(f.decos);
  block->children = std::move(f.children);
  return block;
}

}  // namespace hz::mindmap

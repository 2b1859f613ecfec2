/*
 * Flattens the map's trees into rows and serves them as a list model. A refresh replaces the rows,
 * the id lookup and the topic count inside one model reset; lookups and painting then use that
 * snapshot, so a changed document shows only after the next refresh. The selection is kept apart
 * as an id and survives the reset.
 */
#include "mindmap/outline/outline_model.h"

namespace hz::mindmap {

namespace {

const QString& coreExamTag() {
  static const QString kTag = QStringLiteral("⭐⭐⭐ 核心考点");
  return kTag;
}

// Adds the node before its children, so the rows come in reading order. A collapsed node keeps its
// own row and its hasChildren flag, but its subtree is skipped.
void appendOutlineRows(const RavelNode& node, int depth, bool root, std::vector<OutlineRow>& out) {
  OutlineRow row;
  row.id = node.id;
  row.label = node.text.isEmpty() ? QStringLiteral("新节点") : node.text;
  row.depth = depth;
  row.hasChildren = !node.children.empty();
  row.expanded = node.isExpanded;
  row.star = node.tags.contains(coreExamTag());
  row.root = root;
  for (const QeltAnnotation& a : node.qeltAnnotations) {
    // cardCount is both the next free slot and the total: with five annotations the loop stops at
    // 3.
    if (row.cardCount == static_cast<int>(row.cards.size())) break;
    row.cards[static_cast<size_t>(row.cardCount++)] = a.type;
  }
  out.push_back(std::move(row));
  if (!node.isExpanded) return;
  for (const RavelNode& child : node.children) appendOutlineRows(child, depth + 1, false, out);
}

// Ignores isExpanded: a collapsed root with five leaf children counts 6 topics but gives one row.
int countOutlineTopics(const RavelNode& node) {
  int n = 1;
  for (const RavelNode& child : node.children) n += countOutlineTopics(child);
  return n;
}

}  // namespace

std::vector<OutlineRow> outlineRows(const MindMapDocument& doc) {
  std::vector<OutlineRow> rows;
  appendOutlineRows(doc.rootNode, 0, true, rows);
  // Free topics also start at depth 0, so depth alone does not tell the root.
  for (const RavelNode& f : doc.floatingNodes) appendOutlineRows(f, 0, false, rows);
  return rows;
}

int outlineTopicCount(const MindMapDocument& doc) {
  int n = countOutlineTopics(doc.rootNode);
  for (const RavelNode& f : doc.floatingNodes) n += countOutlineTopics(f);
  return n;
}

OutlineModel::OutlineModel(QObject* parent) : QAbstractListModel(parent) {}

void OutlineModel::refresh(const MindMapDocument& doc) {
  beginResetModel();
  rows_ = outlineRows(doc);
  index_.clear();
  index_.reserve(static_cast<qsizetype>(rows_.size()));
  // Runs backwards because insert overwrites: an id at rows 2 and 7 ends up mapped to 2.
  for (int r = static_cast<int>(rows_.size()) - 1; r >= 0; --r) index_.insert(rows_[static_cast<size_t>(r)].id, r);
  topicCount_ = outlineTopicCount(doc);
  endResetModel();
}

void OutlineModel::setSelectedId(const QString& id) {
  if (id == selected_) return;
  const int before = rowOf(selected_);
  selected_ = id;
  const int after = rowOf(id);
  // The new id is stored before the signals go out, since a view may call data() at once. Either
  // row is -1 when its topic is not shown.
  for (int r : {before, after})
    if (r >= 0) Q_EMIT dataChanged(index(r), index(r), {SelectedRole});
}

int OutlineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const OutlineRow& r = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return r.label;
    case IdRole: return r.id;
    case DepthRole: return r.depth;
    case HasChildrenRole: return r.hasChildren;
    case ExpandedRole: return r.expanded;
    case StarRole: return r.star;
    case RootRole: return r.root;
    case CardsRole: {
      QVariantList kinds;
      for (int i = 0; i < r.cardCount; ++i) kinds << static_cast<int>(r.cards[static_cast<size_t>(i)]);
      return kinds;
    }
    // An empty selection highlights nothing, even a row whose id is empty.
    case SelectedRole: return !selected_.isEmpty() && r.id == selected_;
    default: return {};
  }
}

}  // namespace hz::mindmap

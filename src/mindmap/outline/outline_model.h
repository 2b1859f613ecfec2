#pragma once

// The outline of a map as a flat list of the rows a reader can see: the root, then every free
// topic, each followed by its expanded descendants. Rows are plain records; the view paints
// only the ones on screen, so a map of ten thousand topics costs one walk, no widgets.
#include "mindmap/model/mind_map_document.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace hz::mindmap {

struct OutlineRow {
  QString id;
  QString label;   // the stored text (markup shown as typed), "新节点" when empty
  int depth = 0;
  bool hasChildren = false;
  bool expanded = false;
  bool star = false;  // tagged as a core exam point
  bool root = false;  // the map's root
  // Kinds of the first three study cards, in order.
  std::array<QeltType, 3> cards{};
  int cardCount = 0;
};

// The rows shown for a document, in order.
std::vector<OutlineRow> outlineRows(const MindMapDocument& doc);
// Every topic of the main and free trees, collapsed ones included.
int outlineTopicCount(const MindMapDocument& doc);

class OutlineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, DepthRole, HasChildrenRole, ExpandedRole, StarRole, RootRole, CardsRole, SelectedRole };

  explicit OutlineModel(QObject* parent = nullptr);

  // Reads the document again (after any change of its trees or texts).
  void refresh(const MindMapDocument& doc);
  // The highlighted topic; the two rows concerned are repainted.
  void setSelectedId(const QString& id);
  const QString& selectedId() const { return selected_; }
  // The row of a topic, -1 when it is not shown.
  int rowOf(const QString& id) const { return index_.value(id, -1); }
  const OutlineRow& row(int r) const { return rows_[static_cast<size_t>(r)]; }
  int topicCount() const { return topicCount_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<OutlineRow> rows_;
  QHash<QString, int> index_;  // first row of each id
  QString selected_;
  int topicCount_ = 0;
};

}  // namespace hz::mindmap

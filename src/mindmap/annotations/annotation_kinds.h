#pragma once

#include "mindmap/model/ravel_node.h"

#include <QHash>
#include <QString>

namespace hz::mindmap {

// The colour every card of a kind is drawn in, for the dark or the light theme.
Argb annotationKindColor(QeltType type, bool dark);
// The kind's name in the removal toast ("衍生关联", "要点汇整", …).
QString annotationKindLabel(QeltType type);
// The delete entry of the card menu: "衍生关联 (衍)", "要点表格 (要)" for a summary table, ….
QString annotationDeleteLabel(const QeltAnnotation& annotation, bool table);
// The label of a dragged card: "要点表格" for a summary table, else the kind's name.
QString annotationDragLabel(const QeltAnnotation& annotation, bool table);

// The plain text of a card's markup. A text without '*', '<' or '~' is its own plain text and
// is never stored; the others are kept, and the whole cache goes once it holds over 5000.
class AnnotationPlainText {
 public:
  static constexpr int kLimit = 5000;
  QString operator()(const QString& markup);
  int size() const { return static_cast<int>(cache_.size()); }

 private:
  QHash<QString, QString> cache_;
};

}  // namespace hz::mindmap

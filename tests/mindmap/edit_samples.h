#pragma once

#include "mindmap/model/mind_map_document.h"

#include <QString>
#include <QStringList>

namespace hz::test {

// Small maps written as outlines: "R(A(A1,A2),B)" is a root R with children A and B, A with
// A1 and A2. Each label is the topic's id and its text. Floating trees follow after ";".
mindmap::RavelNode outlineNode(const QString& outline);
mindmap::MindMapDocument outlineDoc(const QString& outline);
// The same form back from a document (ids as labels, or texts); summaries are not included.
QString outlineOf(const mindmap::RavelNode& node, bool byText = false);
QString outlineOf(const mindmap::MindMapDocument& doc, bool byText = false);

// The texts of a topic's children, in order.
inline QStringList childTexts(const mindmap::RavelNode& n) {
  QStringList out;
  for (const mindmap::RavelNode& c : n.children) out << c.text;
  return out;
}

}  // namespace hz::test

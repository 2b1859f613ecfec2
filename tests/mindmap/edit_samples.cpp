/*
 * Reads outlines into maps and writes maps back as outlines, both by recursion over the tree.
 */
#include "edit_samples.h"

#include <stdexcept>

namespace hz::test {

using mindmap::MindMapDocument;
using mindmap::RavelNode;

namespace {

// The index is shared by the whole recursion. Each call leaves it on the first character it does
// not own: in R(A,B) the call for A returns on the comma.
RavelNode parse(const QString& s, int& i) {
  QString label;
  while (i < s.size() && s[i] != QLatin1Char('(') && s[i] != QLatin1Char(')') && s[i] != QLatin1Char(','))
    label += s[i++];
  RavelNode node(label.trimmed(), label.trimmed());
  if (i < s.size() && s[i] == QLatin1Char('(')) {
    ++i;
    for (;;) {
      node.children.push_back(parse(s, i));
      // The text ended inside a bracket, as in R(A; without the throw the next line would read
      // past the end.
      if (i >= s.size()) throw std::runtime_error("unclosed outline");
      if (s[i] == QLatin1Char(')')) {
        ++i;
        break;
      }
      ++i;  // ','
    }
  }
  return node;
}

}  // namespace

RavelNode outlineNode(const QString& outline) {
  int i = 0;
  return parse(outline, i);
}

MindMapDocument outlineDoc(const QString& outline) {
  MindMapDocument doc;
  const QStringList trees = outline.split(QLatin1Char(';'));
  // Splitting yields at least one part, even for an empty outline, so the first tree exists.
  doc.rootNode = outlineNode(trees.front());
  for (int t = 1; t < trees.size(); ++t) doc.floatingNodes.push_back(outlineNode(trees[t]));
  return doc;
}

QString outlineOf(const RavelNode& node, bool byText) {
  QString out = byText ? node.text : node.id;
  if (!node.children.empty()) {
    QStringList parts;
    for (const RavelNode& c : node.children) parts << outlineOf(c, byText);
    out += QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  return out;
}

QString outlineOf(const MindMapDocument& doc, bool byText) {
  QStringList parts{outlineOf(doc.rootNode, byText)};
  for (const RavelNode& f : doc.floatingNodes) parts << outlineOf(f, byText);
  return parts.join(QLatin1Char(';'));
}

}  // namespace hz::test

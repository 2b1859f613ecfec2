/*
 * Turns the compact map text into topics and topics back into the same text, so a test can state a
 * whole tree in one line. A recursive reader moves a single position through the text, with node
 * and list calling each other for nested children. The printer mirrors that grammar, so text
 * without fresh ids comes back unchanged.
 */
#include "rewrite_shapes.h"

#include "mindmap/model/node_ids.h"

namespace hz::mindmap::test {

namespace {

// Keeps a reference to the text, which must outlive the reader. All methods share the position, so
// each starts where the last one stopped.
struct ShapeReader {
  const QString& s;
  qsizetype at = 0;

  // Stops in front of the stop character or at the end; the caller steps over it. There is no
  // escaping, so titles cannot contain brackets, parentheses or commas.
  QString until(const QString& stops) {
    QString out;
    while (at < s.size() && !stops.contains(s[at])) out += s[at++];
    return out;
  }
  RavelNode node() {
    const QString id = until(QStringLiteral(":"));
    ++at;
    RavelNode n(id == QStringLiteral("*") ? newUuidText() : id, until(QStringLiteral("[(,)")));
    if (at < s.size() && s[at] == QLatin1Char('[')) {
      ++at;
      n.content = until(QStringLiteral("]"));
      ++at;
    }
    if (at < s.size() && s[at] == QLatin1Char('(')) {
      ++at;
      n.children = list();
      ++at;
    }
    return n;
  }
  std::vector<RavelNode> list() {
    std::vector<RavelNode> out;
    // Leaves the closing parenthesis for node, which steps over it. At the top level the end of
    // the text ends the loop, and empty text gives no topics.
    while (at < s.size() && s[at] != QLatin1Char(')')) {
      out.push_back(node());
      if (at < s.size() && s[at] == QLatin1Char(',')) ++at;
    }
    return out;
  }
};

}  // namespace

std::vector<RavelNode> rewriteNodes(const QString& text) {
  ShapeReader r{text};
  return r.list();
}

// Needs at least one topic in the text, since front() of an empty vector is undefined. Siblings
// after the first are dropped.
RavelNode rewriteTree(const QString& text) { return rewriteNodes(text).front(); }

QString rewriteShape(const RavelNode& n) {
  // Any id of 36 characters counts as fresh, so ids written by hand in tests have to be of another
  // length.
  QString out = (n.id.size() == 36 ? QStringLiteral("*") : n.id) + QLatin1Char(':') + n.text;
  if (!n.content.isEmpty()) out += QLatin1Char('[') + n.content + QLatin1Char(']');
  if (!n.children.empty()) out += QLatin1Char('(') + rewriteShape(n.children) + QLatin1Char(')');
  return out;
}

QString rewriteShape(const std::vector<RavelNode>& nodes) {
  QStringList parts;
  for (const RavelNode& n : nodes) parts << rewriteShape(n);
  return parts.join(QLatin1Char(','));
}

}  // namespace hz::mindmap::test

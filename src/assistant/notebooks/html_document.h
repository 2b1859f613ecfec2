#pragma once

// A small, forgiving HTML parser for reading the text of web pages: a tree of elements and
// text, built the way browsers mend common tag soup (implied end tags of paragraphs, list
// items and table cells; raw-text elements; character references). No scripting, no
// foreign-content rules beyond self-closing tags inside svg and math.
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::assistant::html {

struct Node {
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Takes the subtree apart without recursion: a page may nest elements very deeply.
  ~Node();

  enum class Kind { Document, Element, Text };
  Kind kind = Kind::Element;
  QString name;  // elements: the tag name in lower case
  QList<QPair<QString, QString>> attributes;  // names in lower case, values decoded
  QString text;                               // text nodes
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;

  bool isElement() const { return kind == Kind::Element; }
  bool is(const QString& tag) const { return isElement() && name == tag; }
  std::optional<QString> attribute(const QString& attr) const;
  // The text of every descendant text node, in document order.
  QString textContent() const;
};

using Match = std::function<bool(const Node&)>;

class Document {
 public:
  static Document parse(const QString& html);

  Node& root() { return *root_; }
  Node* body() { return body_; }

  // The first element under `scope` (not `scope` itself) that matches, in document order.
  static Node* first(Node& scope, const Match& match);
  static std::vector<Node*> all(Node& scope, const Match& match);
  // Whether some element under `scope` matches.
  static bool contains(const Node& scope, const Match& match);
  // The elements under `scope` that match and lie inside no other match, in document order.
  static std::vector<Node*> outermost(Node& scope, const Match& match);
  // Takes the node with everything under it out of the tree.
  static void remove(Node& node);
  // The same for many nodes at once, in one pass over their parents' children.
  static void removeAll(const std::vector<Node*>& nodes);

 private:
  std::unique_ptr<Node> root_;
  Node* body_ = nullptr;
  friend class TreeBuilder;
};

// Resolves character references ("&amp;", "&#39;", "&#x4e2d;", named ones). In attribute
// values a named reference needs its ";".
QString decodeEntities(const QString& text, bool inAttribute = false);

}  // namespace hz::assistant::html

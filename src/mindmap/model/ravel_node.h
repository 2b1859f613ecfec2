#pragma once

#include "base/json.h"
#include "kit/core/argb.h"
#include "mindmap/model/mind_map_layout.h"
#include "mindmap/model/qelt_annotation.h"
#include "mindmap/model/read_error.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace hz::mindmap {

using kit::Argb;

// One topic of a mind map and its subtree. A plain value: copying copies the subtree, the
// editor changes fields in place and writes the whole document again. There is no parent
// pointer; findParent searches from a root.
//
// Members are in the order in which toJson() emits their keys. An empty optional is "none":
// whoever draws the node applies its own default.
struct RavelNode {
  RavelNode() = default;
  RavelNode(QString id, QString text) : id(std::move(id)), text(std::move(text)) {}

  QString id;    // opaque; unique ids are not required
  QString text;  // the title, in the inline-markup rich-text form
  QString content;
  std::optional<MindMapLayout> branchLayout;
  bool isExpanded = true;
  int colorIndex = 0;  // 1 … 9 pick a branch colour; anything else takes the parent's
  std::optional<Argb> customColorValue;
  std::optional<QString> appBarTitle;  // the document title, kept on the root
  QString connectorStyle = QStringLiteral("bezier");
  std::optional<Argb> branchColor;
  std::optional<double> branchWidth;
  std::optional<QString> fontFamily;
  std::optional<double> fontSize;
  bool isBold = false;
  bool isItalic = false;
  bool isStrikethrough = false;
  bool isUnderline = false;
  std::optional<Argb> textColor;
  std::optional<Argb> highlightColor;
  std::optional<QString> textAlign;
  std::optional<double> lineHeight;
  std::optional<double> letterSpacing;
  std::optional<int> firstLineIndent;
  std::optional<double> paragraphSpacing;
  bool isSuperscript = false;
  bool isSubscript = false;
  std::optional<QString> shape;
  std::optional<Argb> fillColor;
  std::optional<Argb> borderColor;
  std::optional<QString> borderStyle;
  std::optional<double> borderWidth;
  std::optional<QString> qeltPosition;
  std::optional<double> customWidth;
  std::optional<double> qeltCustomWidth;
  std::optional<double> qeltCustomHeight;
  std::optional<double> qeltFontSize;
  std::optional<QString> qeltFontFamily;
  std::optional<Argb> qeltTextColor;
  std::optional<Argb> qeltHighlightColor;
  bool qeltIsBold = false;
  bool qeltIsItalic = false;
  bool qeltIsUnderline = false;
  bool qeltIsStrikethrough = false;
  std::optional<double> qeltLineHeight;
  std::optional<QString> qeltTextAlign;
  QPointF position;  // canvas coordinates; a floating tree's root is placed by it
  std::optional<QString> hyperlink;
  bool isTodo = false;
  bool isTodoCompleted = false;
  QStringList tags;
  std::optional<QString> imageUrl;
  std::optional<double> imageHeight;
  std::optional<QString> voiceMemoPath;
  std::optional<QString> equation;
  std::vector<RavelNode> children;
  // Extension data, carried through unchanged; an object when set.
  std::optional<base::Json> pluginData;
  // Study annotations, in card order.
  std::vector<QeltAnnotation> qeltAnnotations;

  // The node and its subtree, keys in the fixed order.
  base::Json toJson() const;
  QByteArray toJsonText() const;  // the same, as compact UTF-8 text
  // The same text written at the end of `utf8`: a caller writing a larger text around the
  // node's copies nothing.
  void appendJsonText(std::string& utf8) const;
  // Reads a node and its subtree strictly: any key of another JSON type than its field
  // allows throws ReadError; a partial node is never returned.
  static RavelNode fromJson(const base::Json& json);
  // A tree built from a Markdown outline ("#" headings and bullet lines).
  static RavelNode fromMarkdown(const QString& markdown, const QString& title);

  // Field by field, the subtree included: what the editor's history uses to see that a
  // command changed nothing without writing the text.
  bool operator==(const RavelNode& other) const = default;

  // Depth first, this node first.
  RavelNode* findNode(const QString& nodeId);
  const RavelNode* findNode(const QString& nodeId) const;
  // The direct parent of the node with that id inside this subtree (never this node's own).
  RavelNode* findParent(const QString& nodeId);
  const RavelNode* findParent(const QString& nodeId) const;
};

namespace detail {
// Reads a node that lies `depth` levels below a root.
RavelNode readNode(const base::Json& json, int depth);
}  // namespace detail

}  // namespace hz::mindmap

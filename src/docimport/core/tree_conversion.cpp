/*
 * Turns the text a model wrote for a knowledge tree into a map of RavelNode objects. The text is
 * cleaned, decoded as JSON and then built by the shape found: an object with a nodes array, a
 * single node object, or a bare array. If any of this throws, convertTreeText asks the repair
 * callback for a new text and runs the same path again.
 */
#include "docimport/core/tree_conversion.h"

#include "ai/core/json_repair.h"
#include "base/json.h"
#include "base/log.h"
#include "mindmap/model/mind_map_text_utils.h"
#include "mindmap/model/node_ids.h"

namespace hz::docimport {

using mindmap::MindMapTextUtils;
using mindmap::RavelNode;

namespace {

const QString kTag = QStringLiteral("AiParsingTaskManager");

mindmap::RavelNode parseNode(const base::Json& object) {
  RavelNode node(mindmap::newUuidText(), QString());
  const auto title = object.find("title");
  // A missing or null title falls back to "text", but an empty string does not: {"title": "",
  // "text": "A"} is read by its empty title.
  const bool hasTitle = title != object.end() && !title->is_null();
  node.text = MindMapTextUtils::sanitizeTitle(base::jsonValueText(hasTitle ? *title : object.value("text", base::Json())));
  node.content = MindMapTextUtils::sanitizeContent(base::jsonValueText(object.value("content", base::Json())));
  const auto children = object.find("children");
  if (children != object.end() && children->is_array()) {
    for (const base::Json& child : *children) {
      // Children that are not objects are skipped, and the rest keep their order. The recursion
      // goes as deep as the tree is nested.
      if (child.is_object()) node.children.push_back(parseNode(child));
    }
  }
  return node;
}

RavelNode rootNamed(const QString& title) {
  RavelNode root(mindmap::newUuidText(), title);
  root.appBarTitle = title;
  return root;
}

void addChildren(RavelNode& root, const base::Json& list) {
  for (const base::Json& element : list) {
    // [{"title": "A"}, "B"] adds one child, since the bare string is passed over.
    if (element.is_object()) root.children.push_back(parseNode(element));
  }
}

// Decodes and builds; throws what either step finds wrong.
RavelNode decodeAndBuild(const QString& cleaned, const QString& fileName) {
  const std::optional<base::Json> tree = base::parseJson(cleaned);
  if (!tree) throw TreeFormatError("知识树数据不是有效的 JSON");
  return buildTreeFromJson(*tree, fileName);
}

}  // namespace

QString cleanTreeJson(const QString& text) {
  QString s = text.trimmed();
  static const QString kFence = QStringLiteral("```");
  // The longer fence is tested first, as "```json" also starts with "```" and would leave "json"
  // in front of the brace. Here 3 + 4 = 7 characters go; the last trim removes the line breaks the
  // fences leave.
  if (s.startsWith(kFence + QStringLiteral("json"))) s = s.mid(kFence.size() + 4);
  else if (s.startsWith(kFence)) s = s.mid(kFence.size());
  if (s.endsWith(kFence)) s.chop(kFence.size());
  return ai::fixUnescapedDoubleQuotes(s.trimmed());
}

RavelNode buildTreeFromJson(const base::Json& tree, const QString& fileName) {
  QString fallback = MindMapTextUtils::cleanDocumentTitle(fileName);
  if (fallback.isEmpty()) fallback = MindMapTextUtils::sanitizeTitle(fileName);
  if (tree.is_object()) {
    const auto nodes = tree.find("nodes");
    // An object whose "nodes" is missing or not an array is taken as the root node itself, below.
    if (nodes != tree.end() && nodes->is_array()) {
      QString title = MindMapTextUtils::sanitizeTitle(base::jsonValueText(tree.value("root_title", base::Json())));
      if (title.isEmpty()) title = fallback;
      RavelNode root = rootNamed(title);
      addChildren(root, *nodes);
      return root;
    }
    RavelNode root = parseNode(tree);
    // Tested after trimming, so a root title of blanks also gives way to the file name.
    if (root.text.trimmed().isEmpty()) root.text = fallback;
    root.appBarTitle = root.text;
    return root;
  }
  if (tree.is_array()) {
    RavelNode root = rootNamed(fallback);
    addChildren(root, tree);
    return root;
  }
  throw TreeFormatError("知识树数据既不是对象也不是数组");
}

base::Task<RavelNode> convertTreeText(QString treeText, QString fileName, JsonRepair repair) {
  try {
    co_return decodeAndBuild(cleanTreeJson(treeText), fileName);
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("JSON解析出错，尝试云端修复: ") + QString::fromUtf8(e.what()));
  }
  // Placed after the handler because co_await is not allowed inside a catch block. With the first
  // try, a text is decoded at most four times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      // A repair call that throws uses up an attempt just like a reply that does not decode.
      const QString repaired = co_await repair(treeText);
      co_return decodeAndBuild(cleanTreeJson(repaired), fileName);
    } catch (const std::exception&) {
      // The next repair call gets the original text again.
    }
  }
  throw TreeFormatError("无法解析知识树数据格式");
}

}  // namespace hz::docimport

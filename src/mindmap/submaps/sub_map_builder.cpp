/*
 * Builds a topic tree from text of uncertain form by trying readings from the strictest to the
 * loosest: JSON as it came, JSON after cleaning, an arrow chain, then an indented outline. A
 * reading that finds nothing leaves the text to the next one. SubMapBuild carries the title and
 * the id maker through all of them, and an arrow text found in a childless JSON root goes back
 * through the same build. Exceptions end as an empty result at the entry point.
 */
#include "mindmap/submaps/sub_map_builder.h"

#include "base/json.h"
#include "base/json_depth.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/model/node_ids.h"

#include <QRegularExpression>

#include <exception>
#include <vector>

namespace hz::mindmap {

namespace {

using base::Json;

const QString kSubMapMechanism = QStringLiteral("机制推导");
const QString kSubMapCoreTitle = QStringLiteral("核心机制");
constexpr int kSubMapLongestTitle = 15;

const QRegularExpression& subMapArrows() {
  static const QRegularExpression re(QStringLiteral("→|->|=>|⇒"));
  return re;
}

const QRegularExpression& subMapBullet() {
  static const QRegularExpression re(QStringLiteral("^\\s*(?:[-*•]\\s*|\\d+[\\.\\)、]\\s*)"));
  return re;
}

// Strips the prefix that rootWith puts back, so it is not doubled. An arrow title is cut to its
// first step: "机制推导: A→B" gives "A". The length limit applies to such a step only; a title without
// arrows keeps its full length.
QString subMapTitle(const QString& title) {
  static const QRegularExpression lead(QStringLiteral("^机制推导[:：]?\\s*"));
  QString t = QString(title).remove(lead).trimmed();
  if (containsArrow(t)) {
    t = t.split(subMapArrows()).constFirst().trimmed();
    // toUcs4 counts code points, so a character stored as a surrogate pair counts once, where
    // QString::size would count it twice.
    if (t.toUcs4().size() > kSubMapLongestTitle) t = kSubMapCoreTitle;
  }
  // Reached empty by a title such as "→B", whose first step is blank, and equal to the bare prefix
  // by one with blanks before it, which the anchored pattern above does not match.
  if (t == kSubMapMechanism || t.isEmpty()) t = kSubMapCoreTitle;
  return t;
}

// The text without think blocks and the code fence around it.
QString cleanedAnswer(const QString& text) {
  // The lazy match ends at the nearest closing tag, so text between two blocks survives. The dot
  // has to match line breaks too, since a block may span lines.
  static const QRegularExpression think(QStringLiteral("<think>.*?</think>"),
                                        QRegularExpression::DotMatchesEverythingOption);
  QString t = QString(text).remove(think).trimmed();
  const QString fenceJson = QStringLiteral("```json");
  const QString fence = QStringLiteral("```");
  // The longer fence is tested first: "```json" also starts with "```", and the shorter test would
  // leave "json" in front of the object.
  if (t.startsWith(fenceJson)) t.remove(0, fenceJson.size());
  else if (t.startsWith(fence)) t.remove(0, fence.size());
  if (t.endsWith(fence)) t.chop(fence.size());
  return t.trimmed();
}

// An exception becomes an empty result here, so build can go on to its next reading. Left to
// buildSubMapWithIds, it would end the whole build.
std::optional<RavelNode> readJsonNode(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  try {
    return RavelNode::fromJson(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct SubMapBuild {
  QString title;
  // Held by reference, so the maker must outlive this object; buildSubMapWithIds keeps it in a
  // local for that time.
  const SubMapIdMaker& newId;

  RavelNode rootWith(std::vector<RavelNode> children) const {
    RavelNode root(newId(), QStringLiteral("机制推导: ") + subMapTitle(title));
    root.children = std::move(children);
    return root;
  }

  std::optional<RavelNode> fromAiNode(const Json& object) const { return ravelNodeFromAiJson(object, newId); }

  // The first reading, of the content as it came.
  std::optional<RavelNode> firstReading(const Json& object) const {
    // Once the key is present the object counts as a document: when its root does not read, it is
    // not tried as an AI node instead.
    if (const auto it = object.find("rootNode"); it != object.end()) {
      std::optional<RavelNode> node = readJsonNode(*it);
      // A childless root holding a whole chain in its text is unpacked: "A→B" becomes the built
      // root with A below it and B below A.
      if (node && node->children.empty() && containsArrow(node->text)) return build(node->text);
      if (node && (!node->children.empty() || !node->text.isEmpty())) return node;
      return std::nullopt;
    }
    std::optional<RavelNode> node = fromAiNode(object);
    // Stricter than the second reading: a lone topic without children passes only with the prefix.
    // A plain {"text":"X"} is refused here and then accepted by secondReading, which hangs it
    // below the built root.
    if (node && (node->text.startsWith(kSubMapMechanism) || !node->children.empty())) {
      std::vector<RavelNode> children;
      children.push_back(std::move(*node));
      return rootWith(std::move(children));
    }
    return std::nullopt;
  }

  // The second reading, of the answer without think blocks and fences.
  std::optional<RavelNode> secondReading(const Json& object) const {
    if (const auto it = object.find("rootNode"); it != object.end()) {
      std::optional<RavelNode> node = readJsonNode(*it);
      if (!node) return std::nullopt;
      if (node->children.empty() && containsArrow(node->text)) return build(node->text);
      return node;
    }
    if (std::optional<RavelNode> node = fromAiNode(object)) {
      std::vector<RavelNode> children;
      children.push_back(std::move(*node));
      return rootWith(std::move(children));
    }
    return std::nullopt;
  }

  // Line breaks separate steps just as arrows do: the lines "A→B" and "C" give A, below it B,
  // below that C. Ids are requested from the last step to the first, with the root's coming last.
  std::optional<RavelNode> chain(const QStringList& lines) const {
    static const QRegularExpression lead(QStringLiteral("^\\s*机制推导[:：]?\\s*"));
    QStringList steps;
    for (const QString& line : lines) {
      for (QString piece : line.split(subMapArrows())) {
        // The prefix goes before the bullet, so that "机制推导: 1. A" is reduced to "A"; the bullet
        // pattern matches only at the start of the piece.
        piece.remove(lead);
        piece.remove(subMapBullet());
        piece = piece.trimmed();
        if (!piece.isEmpty()) steps << piece;
      }
    }
    if (steps.isEmpty()) return std::nullopt;
    // Built from the last step up: each step the only child of the one before it.
    std::optional<RavelNode> below;
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
      RavelNode step(newId(), *it);
      if (below) step.children.push_back(std::move(*below));
      below = std::move(step);
    }
    std::vector<RavelNode> children;
    children.push_back(std::move(*below));
    return rootWith(std::move(children));
  }

  std::optional<RavelNode> outline(const QStringList& lines) const {
    RavelNode root = rootWith({});
    struct Open {
      int level;
      // Indexes rather than pointers, because appending a child may reallocate the vector and
      // leave pointers to its topics dangling.
      std::vector<int> path;  // child indexes from the root
    };
    // The open branch, with levels rising towards the top. Popping entries at the new level or
    // deeper leaves the nearest shallower line as parent: with levels 0, 2, 1 the third line pops
    // the second and lands below the first.
    std::vector<Open> stack;
    for (const QString& line : lines) {
      int indent = 0;
      for (const QChar c : line) {
        if (!c.isSpace()) break;
        indent += c == QLatin1Char('\t') ? 2 : 1;
      }
      // Two columns make a level and an odd one rounds down: three spaces give level 1, a tab and
      // two spaces give level 2.
      const int level = indent / 2;
      const QString text = QString(line.trimmed()).remove(subMapBullet()).trimmed();
      // A line holding just a bullet adds no topic and leaves the open branch as it is.
      if (text.isEmpty()) continue;
      while (!stack.empty() && stack.back().level >= level) stack.pop_back();
      RavelNode* parent = &root;
      std::vector<int> path;
      if (!stack.empty()) {
        path = stack.back().path;
        for (int i : path) parent = &parent->children[static_cast<size_t>(i)];
      }
      parent->children.emplace_back(newId(), text);
      path.push_back(static_cast<int>(parent->children.size()) - 1);
      stack.push_back({level, std::move(path)});
    }
    if (root.children.empty()) return std::nullopt;
    return root;
  }

  std::optional<RavelNode> build(const QString& content) const {
    const QString trimmed = content.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (auto object = base::parseDocumentJsonObject(trimmed)) {
      if (auto tree = firstReading(*object)) return tree;
    }
    if (auto object = base::parseDocumentJsonObject(cleanedAnswer(trimmed))) {
      if (auto tree = secondReading(*object)) return tree;
    }
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString& line : trimmed.split(breaks)) {
      if (!line.trimmed().isEmpty()) lines << line;
    }
    if (lines.isEmpty()) return std::nullopt;
    if (containsArrow(trimmed)) {
      // Text made of arrows alone has no steps, so it falls through to the outline.
      if (auto tree = chain(lines)) return tree;
    }
    return outline(lines);
  }
};

QString freshSubMapNodeId() { return newUuidText(); }

}  // namespace

std::optional<RavelNode> ravelNodeFromAiJson(const Json& value, const SubMapIdMaker& newId) {
  if (!value.is_object()) return std::nullopt;
  // Both branches yield a temporary that the reference keeps alive. Passing makeId down means the
  // recursion never meets an empty maker.
  const SubMapIdMaker& makeId = newId ? newId : SubMapIdMaker(freshSubMapNodeId);
  const auto text = value.find("text");
  // A "text" that is present and not null wins even when blank; "title" is not consulted then, and
  // the topic is dropped together with its children.
  const Json* source = text != value.end() && !text->is_null() ? &*text : nullptr;
  if (!source) {
    const auto title = value.find("title");
    if (title != value.end()) source = &*title;
  }
  const QString t = source ? base::jsonValueText(*source).trimmed() : QString();
  if (t.isEmpty()) return std::nullopt;
  RavelNode node(makeId(), t);
  if (const auto children = value.find("children"); children != value.end() && children->is_array()) {
    for (const Json& child : *children) {
      // Children that give no topic are skipped, and the rest keep their order.
      if (auto c = ravelNodeFromAiJson(child, makeId)) node.children.push_back(std::move(*c));
    }
  }
  return node;
}

std::optional<RavelNode> buildSubMapFromContent(const QString& title, const QString& content) {
  return buildSubMapWithIds(title, content, freshSubMapNodeId);
}

std::optional<RavelNode> buildSubMapWithIds(const QString& title, const QString& content, const SubMapIdMaker& newId) {
  try {
    const SubMapIdMaker makeId = newId ? newId : SubMapIdMaker(freshSubMapNodeId);
    return SubMapBuild{title, makeId}.build(content);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A topic A with child B and grandchild C gives "A", "  B" and "    C" on three lines.
QString ravelChainToSummaryText(const RavelNode& node, int depth) {
  QString out = QString(2 * depth, QLatin1Char(' ')) + node.text;
  for (const RavelNode& child : node.children) out += QLatin1Char('\n') + ravelChainToSummaryText(child, depth + 1);
  return out;
}

}  // namespace hz::mindmap

// The two Markdown readers: the editor's outline reader and the importer's heading reader.
#include "mindmap/model/json_fields.h"
#include "mindmap/model/mind_map_text_utils.h"
#include "mindmap/model/node_ids.h"
#include "mindmap/model/ravel_node.h"

#include <QStringList>

#include <map>
#include <vector>

namespace hz::mindmap {

namespace {

// Both readers split on "\n" alone, so a "\r" or a Unicode separator can still stand inside a line
// and has to be checked for.
bool isLineTerminator(QChar c) {
  const char16_t u = c.unicode();
  return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// Nodes are collected flat (indices stay valid while the tree grows) and joined at the end;
// a child always comes after its parent.
struct FlatTree {
  // The links are indices into `items` because push_back may move the items. node.children stays
  // empty until join() fills it.
  struct Item {
    RavelNode node;
    std::vector<size_t> children;
    int depth = 0;
  };
  std::vector<Item> items;

  // `parent` must be the index of an existing item; the result is the new item's index. Climbing
  // stops at a parent of depth kMaxDepth - 2 or less, so no item gets a depth above kMaxDepth - 1.
  // `items` and `parents` must grow together, since both use the same index.
  size_t add(size_t parent, RavelNode node) {
    // Beyond the depth limit a node joins its parent's level instead of nesting further.
    while (items[parent].depth >= detail::kMaxDepth - 1) parent = parentOf(parent);
    items.push_back({std::move(node), {}, items[parent].depth + 1});
    parents.push_back(parent);
    items[parent].children.push_back(items.size() - 1);
    return items.size() - 1;
  }
  size_t parentOf(size_t i) const { return parents[i]; }

  RavelNode join() {
    // Runs backwards so that a node has received its own children before it is moved into its
    // parent. With root 0, A 1 and B 2 below A, B moves into A first and then A into the root;
    // going forwards, A would leave without B. The nodes are moved out, so a tree can be joined
    // once.
    for (size_t i = items.size(); i-- > 0;) {
      auto& item = items[i];
      item.node.children.reserve(item.children.size());
      for (size_t c : item.children) item.node.children.push_back(std::move(items[c].node));
    }
    return std::move(items[0].node);
  }

  explicit FlatTree(RavelNode root) {
    items.push_back({std::move(root), {}, 0});
    parents.push_back(0);
  }

 private:
  std::vector<size_t> parents;
};

// Line breaks count as white space, so trailing blank lines go as well.
QString trimEnd(const QString& s) {
  qsizetype end = s.size();
  while (end > 0 && s.at(end - 1).isSpace()) --end;
  return s.left(end);
}

}  // namespace

// `levels` maps a heading level to the open node at that level, with 0 for the root. The first
// level-1 heading names the root instead of adding a node. White space after the "#" run is not
// required here, so "#Tag" is a heading too.
RavelNode RavelNode::fromMarkdown(const QString& markdown, const QString& title) {
  if (markdown.trimmed().isEmpty()) return RavelNode(newShortNodeId(), title);
  FlatTree tree(RavelNode(newShortNodeId(), title));
  std::map<int, size_t> levels{{0, 0}};
  bool rootNamed = false;

  for (const QString& raw : markdown.split(QLatin1Char('\n'))) {
    if (raw.trimmed().isEmpty()) continue;
    if (raw.startsWith(QLatin1Char('#'))) {
      qsizetype level = 0;
      while (level < raw.size() && raw.at(level) == QLatin1Char('#')) ++level;
      qsizetype start = level;
      while (start < raw.size() && raw.at(start).isSpace() && !isLineTerminator(raw.at(start))) ++start;
      qsizetype end = start;
      while (end < raw.size() && !isLineTerminator(raw.at(end))) ++end;
      const QString heading = raw.mid(start, end - start).trimmed();
      if (heading.isEmpty()) continue;
      // The cap keeps the narrowing to int in range.
      const int L = level > 1000000 ? 1000000 : static_cast<int>(level);
      if (L == 1 && !rootNamed) {
        tree.items[0].node.text = heading;
        levels[1] = 0;
        rootNamed = true;
        continue;
      }
      // The nearest level at or below the start level holds the parent (level 0 always).
      const int from = L == 1 ? 1 : L - 1;
      // For "# A", "## B", "#### C", "### D", C looks for level 3 or lower and finds B, and D
      // looks for level 2 and finds B as well. Stepping back is valid because key 0 is never
      // erased.
      auto it = levels.upper_bound(from);
      --it;
      const size_t node = tree.add(it->second, RavelNode(newShortNodeId(), heading));
      // Closes deeper sections, so that later lines don't attach to a heading that has ended.
      levels.erase(levels.upper_bound(L), levels.end());
      levels[L] = node;
      continue;
    }
    QString line = raw;
    if (line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('*')) || line.startsWith(QLatin1Char('+'))) {
      qsizetype i = 1;
      while (i < line.size() && line.at(i).isSpace()) ++i;
      line = line.mid(i);
    }
    line = line.trimmed();
    // The last key is the deepest open level, or the root before any heading. Lines are not
    // entered in `levels`, so successive ones become siblings.
    if (!line.isEmpty()) tree.add(levels.rbegin()->second, RavelNode(newShortNodeId(), line));
  }
  return tree.join();
}

// `stack` is the path of open headings with the root at the bottom. For "# A", "### B", "## C", B
// goes under A despite the skipped level; C then pops B and also lands under A. The root is never
// popped, because a heading has at least one "#".
RavelNode MindMapTextUtils::parseMarkdownToRavelNode(const QString& markdown, const QString& rootTitle) {
  FlatTree tree(RavelNode(newUuidText(), rootTitle));
  std::vector<size_t> stack{0};

  for (const QString& line : markdown.split(QLatin1Char('\n'))) {
    // A heading: one to six "#", white space, then a rest without line terminators.
    qsizetype hashes = 0;
    while (hashes < line.size() && line.at(hashes) == QLatin1Char('#')) ++hashes;
    bool heading = hashes >= 1 && hashes <= 6 && hashes < line.size() && line.at(hashes).isSpace();
    if (heading) {
      qsizetype rest = hashes;
      while (rest < line.size() && line.at(rest).isSpace()) ++rest;
      // The white space run may itself end in a line terminator only when nothing follows.
      for (qsizetype i = hashes; i < line.size() && heading; ++i) {
        if (isLineTerminator(line.at(i)) && i >= rest) heading = false;
      }
      if (heading) {
        while (stack.size() > static_cast<size_t>(hashes)) stack.pop_back();
        const size_t node = tree.add(stack.back(), RavelNode(newUuidText(), line.mid(rest).trimmed()));
        stack.push_back(node);
        continue;
      }
    }
    // Fetched anew for each line, since add() may move the items. Blank lines before the first
    // text are skipped; later lines keep their indentation.
    QString& content = tree.items[stack.back()].node.content;
    const QString trimmed = line.trimmed();
    if (content.isEmpty()) {
      if (!trimmed.isEmpty()) content = trimmed;
    } else {
      content += QLatin1Char('\n') + line;
    }
  }
  // Must come before join(), which moves the nodes out of `items`.
  for (auto& item : tree.items) item.node.content = trimEnd(item.node.content);
  RavelNode root = tree.join();
  if (root.children.size() == 1 && root.content.isEmpty()) return std::move(root.children.front());
  return root;
}

}  // namespace hz::mindmap

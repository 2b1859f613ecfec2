/*
 * Turns a text into a JSON tree of topics, derives a root title from a file name and splits long
 * text at line ends. The tree builder reads the text in passes: one looks for a Markdown heading,
 * one collects repeated page heads and feet, and the main one adds a node per remaining line.
 * While reading, it remembers the open headings and list items by index, which decides each new
 * node's parent. Only after the last line are the root title settled and the nodes folded into
 * JSON, children first. Nothing is shared between calls except compiled expressions kept per
 * thread.
 */
#include "backend_tree_text.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

namespace hzb {

namespace {

// The result is a view into the caller's buffer, so it must not outlive that text.
std::string_view trimmed(std::string_view s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

// Characters, not bytes, of UTF-8 text.
size_t charCount(std::string_view s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts each character once, so
  // "第一章" is 3 and not 9.
  for (const char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The heading level of a Markdown heading line ("# " 1 … "###### " 6), else 0; `title` gets its text.
int headingLevel(std::string_view line, std::string_view* title) {
  int level = 0;
  while (level < static_cast<int>(line.size()) && line[static_cast<size_t>(level)] == '#') ++level;
  // The space after the marks is required: "#tag" and seven marks in a row are ordinary text.
  if (level < 1 || level > 6 || static_cast<size_t>(level) >= line.size() || line[static_cast<size_t>(level)] != ' ')
    return 0;
  *title = trimmed(line.substr(static_cast<size_t>(level) + 1));
  return title->empty() ? 0 : level;
}

// "--- Page 12 ---": where a page of a PDF's text begins.
bool pageMarker(std::string_view line) {
  // The prefix takes 9 bytes and the suffix 4, so more than 13 means at least one character
  // between them. This also stops the two from sharing a space, as in "--- Page ---".
  if (!startsWith(line, "--- Page ") || !endsWith(line, " ---") || line.size() <= 13) return false;
  const std::string_view number = line.substr(9, line.size() - 13);
  return number.find_first_not_of("0123456789") == std::string_view::npos;
}

bool endsAsSentence(std::string_view line) {
  // The full-width marks take several bytes each, so they are compared as strings rather than as a
  // last char.
  for (std::string_view end : {"。", "；", "，", "、", ";", ","})
    if (endsWith(line, end)) return true;
  return false;
}

// The rank of a numbered heading ("第一章" 0, "第一节" 1, "一、" 2, "（一）" 3, "1.1" 4,
// "1.1.1" 5), or -1. Plain "1." and "(1)" lines are list items, not headings.
int numberedRank(std::string_view line) {
  // Long lines and lines that end like running text are refused first, so "一、" opening a clause
  // that ends in "；" stays an ordinary topic.
  if (line.empty() || charCount(line) > 40 || endsAsSentence(line)) return -1;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  // Only lines that begin with a digit, a bracket or a CJK character can match. The
  // expressions are per thread: builds run side by side.
  if (!std::isdigit(first) && first != '(' && first < 0x80) return -1;
  // The array index is the rank. The dotted forms also need a Han character after the number: "1.1
  // 概述" is rank 4, while "3.5 kg" gets -1.
  thread_local const QRegularExpression kRanks[] = {
      QRegularExpression(QStringLiteral("^第[一二三四五六七八九十百零〇两0-9]+(?:章|篇|编|讲|部分)")),
      QRegularExpression(QStringLiteral("^第[一二三四五六七八九十百零〇两0-9]+节")),
      QRegularExpression(QStringLiteral("^[一二三四五六七八九十]+[、．]")),
      QRegularExpression(QStringLiteral("^[（(][一二三四五六七八九十]+[）)]")),
      QRegularExpression(QStringLiteral("^[0-9]{1,2}\\.[0-9]{1,2}\\s*\\p{Han}")),
      QRegularExpression(QStringLiteral("^[0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{1,2}\\s*\\p{Han}")),
  };
  const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  for (int rank = 5; rank >= 0; --rank)
    if (kRanks[rank].match(text).hasMatch()) return rank;
  return -1;
}

// A list item's text and depth (two spaces or a tab per level), or false.
bool listItem(std::string_view rawLine, std::string_view* text, int* depth) {
  // Indentation is measured on the raw line, since trimming would lose it. Three spaces give 3 / 2
  // = depth 1; depth stops at 8, the last slot of the caller's table of open items.
  size_t indent = 0, at = 0;
  while (at < rawLine.size() && (rawLine[at] == ' ' || rawLine[at] == '\t')) {
    indent += rawLine[at] == '\t' ? 2 : 1;
    ++at;
  }
  const std::string_view line = trimmed(rawLine);
  for (std::string_view mark : {"- ", "* ", "• "})
    if (startsWith(line, mark)) {
      *text = trimmed(line.substr(mark.size()));
      *depth = static_cast<int>(std::min<size_t>(indent / 2, 8));
      return !text->empty();
    }
  return false;
}

// The same text on many pages (digits aside): what sits first or last on more than half
// of three or more pages is a running head or a page number.
std::set<std::string> runningLines(std::string_view text) {
  // Maps a line's shape to the pages where it stood first or last. A set of pages counts a line
  // once even when it is both on the same page.
  std::map<std::string, std::set<int>> seen;
  int page = 0;
  std::string last;
  auto shape = [](std::string_view line) {
    std::string s(line);
    // "Page 3" and "Page 7" both become "Page 0". The number of digits still matters: "9" and "10"
    // give different shapes.
    for (char& c : s)
      if (std::isdigit(static_cast<unsigned char>(c))) c = '0';
    return s;
  };
  bool firstOnPage = false;
  size_t at = 0;
  while (at < text.size()) {
    auto eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view line = trimmed(text.substr(at, eol - at));
    at = eol + 1;
    if (line.empty()) continue;
    if (pageMarker(line)) {
      // A marker closes the page before it, so the last line is booked under the old number before
      // the count goes up.
      if (!last.empty()) seen[last].insert(page);
      last.clear();
      ++page;
      firstOnPage = true;
      continue;
    }
    // Text before the first marker belongs to no page. A long line at a page's edge is body text,
    // and clearing both states keeps its neighbour from being taken for the edge line.
    if (page == 0 || charCount(line) > 40) {
      last.clear();
      firstOnPage = false;
      continue;
    }
    if (firstOnPage) seen[shape(line)].insert(page);
    firstOnPage = false;
    last = shape(line);
  }
  // No marker follows the final page, so its last line is booked here.
  if (!last.empty()) seen[last].insert(page);
  std::set<std::string> out;
  // With 5 pages a shape needs 3 of them (6 > 5), and with 4 also 3. A text without markers has
  // page 0 and yields an empty set.
  if (page >= 3)
    for (const auto& [line, pages] : seen)
      if (pages.size() * 2 > static_cast<size_t>(page)) out.insert(line);
  return out;
}

// Links are indexes into the node vector, not pointers, so they survive its reallocation as it
// grows. A parent of -1 marks a top-level topic.
struct TreeNode {
  std::string title;
  std::string content;
  int parent = -1;
  std::vector<int> children;
};

}  // namespace

std::string treeRootTitle(const std::string& fileName) {
  std::string_view t = fileName;
  const auto slash = t.find_last_of("/\\");
  if (slash != std::string_view::npos) t = t.substr(slash + 1);
  const auto dot = t.rfind('.');
  // The dot counts towards the 6, so an extension may have up to five bytes. A leading dot is no
  // extension: ".notes" stays whole.
  if (dot != std::string_view::npos && dot > 0 && t.size() - dot <= 6) t = t.substr(0, dot);
  t = trimmed(t);
  // "第三章 ", "03_", "1. ", "2-"
  if (startsWith(t, "第")) {
    const auto end = t.find_first_of(" _-");
    for (std::string_view unit : {"章", "节", "篇", "部分", "讲"}) {
      // The unit must come early and before the first separator, so a "章" later in the name does
      // not cut it. In "第三章 函数" it is at byte 6, the space at 9, and "函数" remains.
      const auto at = t.find(unit);
      if (at != std::string_view::npos && at < 16 && (end == std::string_view::npos || at < end)) {
        t = trimmed(t.substr(at + unit.size()));
        break;
      }
    }
  }
  size_t digits = 0;
  while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
  // A number goes only when a separator follows: "03_函数" becomes "函数", while "2024年总结" and a bare
  // "2024" stay.
  if (digits > 0 && digits < t.size() &&
      (std::string_view("._- ").find(t[digits]) != std::string_view::npos || startsWith(t.substr(digits), "、"))) {
    size_t from = digits;
    while (from < t.size() && std::string_view("._- ").find(t[from]) != std::string_view::npos) ++from;
    if (startsWith(t.substr(digits), "、")) from = digits + std::string_view("、").size();
    t = trimmed(t.substr(from));
  }
  // "_v2", "-V1.3", " (1)", "（2）", "_final"
  for (bool changed = true; changed && !t.empty();) {
    changed = false;
    const auto cut = t.find_last_of("_- ");
    if (cut != std::string_view::npos) {
      std::string_view tail = t.substr(cut + 1);
      const bool version = (tail.size() >= 2 && (tail[0] == 'v' || tail[0] == 'V') &&
                            tail.find_first_not_of("0123456789.", 1) == std::string_view::npos) ||
                           tail == "final" || tail == "最终版";
      if (version && cut > 0) {
        t = trimmed(t.substr(0, cut));
        changed = true;
        continue;
      }
    }
    for (auto [open, close] : std::array<std::pair<std::string_view, std::string_view>, 2>{
             {{"(", ")"}, {"（", "）"}}}) {
      if (!endsWith(t, close)) continue;
      const auto at = t.rfind(open);
      // A name that is nothing but a bracketed number is kept, so the title does not become empty.
      if (at == std::string_view::npos || at == 0) continue;
      std::string_view inner = t.substr(at + open.size(), t.size() - at - open.size() - close.size());
      if (!inner.empty() && inner.find_first_not_of("0123456789") == std::string_view::npos) {
        t = trimmed(t.substr(0, at));
        changed = true;
      }
    }
  }
  return std::string(t);
}

Json textTree(std::string_view text, const std::string& fileName, const std::function<void(double)>& progress) {
  // Markdown headings when the text has any (what the parse route makes of a document's
  // headings), numbered headings otherwise.
  bool markdown = false;
  // Stops at the first heading found. That one line switches the whole text to Markdown mode,
  // where numbered lines are no longer tried as headings.
  for (size_t at = 0; at < text.size() && !markdown;) {
    auto eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view title;
    markdown = headingLevel(trimmed(text.substr(at, eol - at)), &title) > 0;
    at = eol + 1;
  }
  const std::set<std::string> running = runningLines(text);

  std::vector<TreeNode> nodes;  // in reading order: a parent before its children
  std::vector<int> top;
  // Indexed by level 1 to 6; slot 0 stays unused.
  std::array<int, 7> heading;   // the open heading of each level
  heading.fill(-1);
  std::array<int, 9> item;      // the open list item of each depth
  item.fill(-1);
  std::vector<int> openRanks;   // numbered headings: the ranks open, shallowest first
  int firstHeadingAt = -1;
  // Appends a node and links it to its parent or to the top list. The parent must already exist,
  // which gives the order that the JSON step relies on.
  auto add = [&](int parent, std::string_view title, std::string_view content = {}) {
    nodes.push_back(TreeNode{std::string(title), std::string(content), parent, {}});
    const int id = static_cast<int>(nodes.size()) - 1;
    (parent < 0 ? top : nodes[static_cast<size_t>(parent)].children).push_back(id);
    return id;
  };
  // Finds the nearest open heading above the given level, so skipped levels do no harm: "###"
  // straight after "#" hangs under the "#".
  auto deepestHeading = [&](int below) {
    for (int l = below - 1; l >= 1; --l)
      if (heading[static_cast<size_t>(l)] >= 0) return heading[static_cast<size_t>(l)];
    return -1;
  };

  size_t at = 0;
  size_t reported = 0;
  const size_t step = std::max<size_t>(text.size() / 10, 64 * 1024);
  while (at < text.size()) {
    auto eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view raw = text.substr(at, eol - at);
    const std::string_view line = trimmed(raw);
    at = eol + 1;
    // Reports at most about ten times, and at least 64 KiB apart, so a short text may report
    // nothing. `at` can be one past the end when the last line has no newline, hence the min.
    if (progress && at - reported >= step) {
      reported = at;
      progress(static_cast<double>(std::min(at, text.size())) / static_cast<double>(text.size()));
    }
    if (line.empty() || pageMarker(line)) continue;
    if (!running.empty()) {
      // Must shape the line exactly as runningLines does, or the lookup finds nothing. A match is
      // dropped wherever it stands, not only at a page's edge.
      std::string shape(line);
      for (char& c : shape)
        if (std::isdigit(static_cast<unsigned char>(c))) c = '0';
      if (running.count(shape)) continue;
    }
    std::string_view title = line;
    int level = markdown ? headingLevel(line, &title) : 0;
    if (!markdown) {
      const int rank = numberedRank(line);
      if (rank >= 0) {
        while (!openRanks.empty() && openRanks.back() >= rank) openRanks.pop_back();
        // The level is the number of ranks still open, not the rank itself. "第一章" (0) then "1.1"
        // (4) gives levels 1 and 2; a following "第二章" closes both and is level 1 again.
        openRanks.push_back(rank);
        level = std::min<int>(static_cast<int>(openRanks.size()), 6);
      }
    }
    if (level > 0) {
      const int id = add(deepestHeading(level), title);
      if (firstHeadingAt < 0) firstHeadingAt = id;
      heading[static_cast<size_t>(level)] = id;
      // Headings below this level and all list items are closed, so later lines cannot attach to
      // the previous section.
      for (size_t deeper = static_cast<size_t>(level) + 1; deeper < heading.size(); ++deeper) heading[deeper] = -1;
      item.fill(-1);
      continue;
    }
    std::string_view entry = line;
    int parent = deepestHeading(static_cast<int>(heading.size()));
    int depth = 0;
    const bool isItem = listItem(raw, &entry, &depth);
    if (isItem) {
      // Takes the nearest shallower item, so an indent that jumps from depth 0 to 2 still nests
      // under the item at 0. Without one the heading stays the parent.
      for (int d = depth - 1; d >= 0; --d)
        if (item[static_cast<size_t>(d)] >= 0) {
          parent = item[static_cast<size_t>(d)];
          break;
        }
    } else {
      entry = line;
    }
    // "标题：说明" keeps its explanation apart.
    const auto colon = entry.find("：");
    // Splits at the first full-width colon if 1 to 20 characters precede it: "极限：描述趋势" gets the
    // title "极限" and the content "描述趋势". Otherwise the whole entry is the title.
    const int id = colon != std::string_view::npos && colon > 0 && charCount(entry.substr(0, colon)) <= 20
                       ? add(parent, trimmed(entry.substr(0, colon)), trimmed(entry.substr(colon + std::string_view("：").size())))
                       : add(parent, entry);
    if (isItem) {
      item[static_cast<size_t>(depth)] = id;
      for (size_t deeper = static_cast<size_t>(depth) + 1; deeper < item.size(); ++deeper) item[deeper] = -1;
    } else {
      // A plain line ends the list; an indented item after it starts again under the heading.
      item.fill(-1);
    }
  }

  std::string root = treeRootTitle(fileName);
  // One short line before the first heading is the document's title.
  if (firstHeadingAt >= 0 && top.size() >= 2 && top[0] != firstHeadingAt && top[1] == firstHeadingAt) {
    const TreeNode& first = nodes[static_cast<size_t>(top[0])];
    if (first.children.empty() && first.content.empty() && charCount(first.title) <= 40 && !endsAsSentence(first.title)) {
      if (root.empty()) root = first.title;
      top.erase(top.begin());
    }
  }
  // A lone topic above all the others is the document itself.
  if (top.size() == 1 && !nodes[static_cast<size_t>(top[0])].children.empty() &&
      nodes[static_cast<size_t>(top[0])].content.empty()) {
    // Its children move up to the top level. This is done once, so a lone topic among those
    // children stays.
    if (root.empty()) root = nodes[static_cast<size_t>(top[0])].title;
    top = std::move(nodes[static_cast<size_t>(top[0])].children);
  }
  if (root.empty() && firstHeadingAt >= 0) root = nodes[static_cast<size_t>(firstHeadingAt)].title;
  if (root.empty()) root = "知识树";

  // Children come after their parents: built from the last node back, each is whole when
  // its parent takes it.
  std::vector<Json> built(nodes.size());
  // The root title must be settled before this loop, because titles are moved out of the nodes
  // here. Nodes taken off the top list are built too but never reach the result.
  for (size_t i = nodes.size(); i-- > 0;) {
    Json n = Json::object();
    n["title"] = std::move(nodes[i].title);
    n["content"] = std::move(nodes[i].content);
    Json children = Json::array();
    for (const int c : nodes[i].children) children.push_back(std::move(built[static_cast<size_t>(c)]));
    n["children"] = std::move(children);
    built[i] = std::move(n);
  }
  Json list = Json::array();
  for (const int id : top) list.push_back(std::move(built[static_cast<size_t>(id)]));
  Json tree = Json::object();
  tree["root_title"] = root;
  tree["nodes"] = std::move(list);
  return tree;
}

std::vector<std::string> cutAtLines(std::string_view text, size_t maxChars) {
  std::vector<std::string> out;
  std::string current;
  size_t currentChars = 0;
  size_t at = 0;
  while (at < text.size()) {
    auto eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    // The extra one is for the newline. With a limit of 10, two lines of 4 characters fill a piece
    // exactly (5 + 5).
    const size_t chars = charCount(line) + 1;
    // The check for an empty piece lets an overlong line stand alone without an empty piece before
    // it.
    if (currentChars + chars > maxChars && !current.empty()) {
      out.push_back(std::move(current));
      current.clear();
      currentChars = 0;
    }
    current.append(line);
    // Each line gets a newline, even a last one that had none, so the joined pieces may be one
    // byte longer than the text.
    current.push_back('\n');
    currentChars += chars;
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

}  // namespace hzb

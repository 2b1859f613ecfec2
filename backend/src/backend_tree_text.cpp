#include "backend_tree_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace hzb {

namespace {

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
  for (const char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The heading level of a line ("# " 1, "## " 2, "### " 3), else 0; `title` gets its text.
int headingLevel(std::string_view line, std::string_view* title) {
  int level = 0;
  while (level < static_cast<int>(line.size()) && line[static_cast<size_t>(level)] == '#') ++level;
  if (level < 1 || level > 3 || static_cast<size_t>(level) >= line.size() || line[static_cast<size_t>(level)] != ' ')
    return 0;
  *title = trimmed(line.substr(static_cast<size_t>(level) + 1));
  return title->empty() ? 0 : level;
}

std::string_view withoutBullet(std::string_view line) {
  for (std::string_view mark : {"- ", "* ", "• "})
    if (startsWith(line, mark)) return trimmed(line.substr(mark.size()));
  return line;
}

Json node(std::string_view title) {
  Json n = Json::object();
  n["title"] = std::string(title);
  n["content"] = "";
  n["children"] = Json::array();
  return n;
}

}  // namespace

std::string treeRootTitle(const std::string& fileName) {
  std::string_view t = fileName;
  const auto slash = t.find_last_of("/\\");
  if (slash != std::string_view::npos) t = t.substr(slash + 1);
  const auto dot = t.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && t.size() - dot <= 6) t = t.substr(0, dot);
  t = trimmed(t);
  // "第三章 ", "03_", "1. ", "2-"
  if (startsWith(t, "第")) {
    const auto end = t.find_first_of(" _-");
    for (std::string_view unit : {"章", "节", "篇", "部分", "讲"}) {
      const auto at = t.find(unit);
      if (at != std::string_view::npos && at < 16 && (end == std::string_view::npos || at < end)) {
        t = trimmed(t.substr(at + unit.size()));
        break;
      }
    }
  }
  size_t digits = 0;
  while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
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
  Json nodes = Json::array();
  // The open heading of each level; a push into a list only moves the entries after it.
  std::array<Json*, 4> open{};
  std::string firstHeading;
  size_t at = 0;
  size_t reported = 0;
  const size_t step = std::max<size_t>(text.size() / 10, 64 * 1024);
  while (at < text.size()) {
    auto eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view line = trimmed(text.substr(at, eol - at));
    at = eol + 1;
    if (progress && at - reported >= step) {
      reported = at;
      progress(static_cast<double>(std::min(at, text.size())) / static_cast<double>(text.size()));
    }
    if (line.empty()) continue;
    std::string_view title;
    const int level = headingLevel(line, &title);
    if (level > 0) {
      if (level == 1 && firstHeading.empty()) firstHeading = std::string(title);
      int parent = level - 1;
      while (parent > 0 && !open[static_cast<size_t>(parent)]) --parent;
      Json& list = parent == 0 ? nodes : (*open[static_cast<size_t>(parent)])["children"];
      list.push_back(node(title));
      open[static_cast<size_t>(level)] = &list.back();
      for (size_t deeper = static_cast<size_t>(level) + 1; deeper < open.size(); ++deeper) open[deeper] = nullptr;
      continue;
    }
    int deepest = 3;
    while (deepest > 0 && !open[static_cast<size_t>(deepest)]) --deepest;
    Json& list = deepest == 0 ? nodes : (*open[static_cast<size_t>(deepest)])["children"];
    const std::string_view leaf = withoutBullet(line);
    // "标题：说明" keeps its explanation apart.
    const auto colon = leaf.find("：");
    if (colon != std::string_view::npos && colon > 0 && charCount(leaf.substr(0, colon)) <= 20) {
      Json n = node(trimmed(leaf.substr(0, colon)));
      n["content"] = std::string(trimmed(leaf.substr(colon + std::string_view("：").size())));
      list.push_back(std::move(n));
    } else {
      list.push_back(node(leaf));
    }
  }
  std::string root = treeRootTitle(fileName);
  if (root.empty()) root = firstHeading.empty() ? "知识树" : firstHeading;
  Json tree = Json::object();
  tree["root_title"] = root;
  tree["nodes"] = std::move(nodes);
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
    const size_t chars = charCount(line) + 1;
    if (currentChars + chars > maxChars && !current.empty()) {
      out.push_back(std::move(current));
      current.clear();
      currentChars = 0;
    }
    current.append(line);
    current.push_back('\n');
    currentChars += chars;
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

}  // namespace hzb

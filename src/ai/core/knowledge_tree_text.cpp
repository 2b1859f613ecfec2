/*
 * Cuts long text into chunks for a model, supplies the prompts, and repairs and merges the JSON
 * trees that come back. A reply goes through ensureValidTreeJson, which falls back on salvageJson
 * when the plain parse fails. Trees are joined by mergeNodes, which pairs nodes through titleKey,
 * itself built on cleanTitle. The functions keep no state between calls apart from constant
 * patterns, so the caller decides the order.
 */
#include "ai/core/knowledge_tree_text.h"

#include "ai/core/json_repair.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/log.h"

#include <QRegularExpression>

#include <stdexcept>
#include <vector>

namespace hz::ai::tree {

namespace {

// Missing key, non-string value and non-object node all give an empty string, so callers cannot
// tell them from empty text.
QString textOf(const base::Json& node, const char* key) {
  return node.is_object() && node.contains(key) && node[key].is_string() ? base::toQt(node[key].get<std::string>())
                                                                         : QString();
}

}  // namespace

QStringList smartChunkMarkdown(const QString& text, int limit) {
  // Short text comes back untrimmed as the only chunk, even when it is empty; the chunks built
  // below are trimmed.
  if (text.size() <= limit) return {text};
  QStringList chunks;
  QString current, h1, h2;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    const bool isH1 = trimmed.startsWith(QStringLiteral("# "));
    const bool isH2 = !isH1 && trimmed.startsWith(QStringLiteral("## "));
    if (isH1) {
      h1 = trimmed;
      // A second-level heading belongs to the first-level one above it, so it must not be carried
      // into the new section.
      h2.clear();
    } else if (isH2) {
      h2 = trimmed;
    }
    // With a limit of 20, 15 characters collected and a line of 8, 23 > 20 closes the chunk before
    // the line is added. The blank test avoids empty chunks and lets an overlong line through
    // whole.
    if (line.size() + current.size() > limit && !current.trimmed().isEmpty()) {
      chunks.append(current.trimmed());
      current.clear();
      // h1 and h2 already include the current line, so a heading that opens the chunk is not
      // written twice. A new "## " line gets only its "# " parent repeated.
      if (!h1.isEmpty() && !isH1) current += h1 + QLatin1Char('\n');
      if (!h2.isEmpty() && !isH2) current += h2 + QLatin1Char('\n');
    }
    current += line;
    current += QLatin1Char('\n');
  }
  if (!current.trimmed().isEmpty()) chunks.append(current.trimmed());
  return chunks;
}

// Any level other than 1 means second level. The space in the mark keeps "## A" from matching "#
// ".
QStringList headingsOf(const QString& chunk, int level) {
  const QString mark = level == 1 ? QStringLiteral("# ") : QStringLiteral("## ");
  QStringList out;
  for (const QString& line : chunk.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(mark)) continue;
    const QString heading = trimmed.mid(mark.size()).trimmed();
    if (!heading.isEmpty() && !out.contains(heading)) out.append(heading);
  }
  return out;
}

// Only one marker at the very start goes: "第一章第二节 休克" becomes "第二节 休克".
QString cleanTitle(const QString& title) {
  static const QRegularExpression chapter(QStringLiteral("^第[一二三四五六七八九十百0-9]+[章节篇部分]\\s*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  QString t = title;
  t.remove(chapter);
  return t.trimmed();
}

// Works in steps: "第一章 １．Heart Failure" loses its chapter marker, is folded to "1.Heart Failure",
// loses the numbering and ends as "heartfailure". A title made only of punctuation gives an empty
// key.
QString titleKey(const QString& title) {
  static const QRegularExpression numbering(
      QStringLiteral("^\\s*[（(]?[0-9一二三四五六七八九十]+[）)．.、:：]\\s*"), QRegularExpression::UseUnicodePropertiesOption);
  static const QString punctuation = QStringLiteral("，。；、：:,.;!！?？“”‘’()（）[]【】\"'");
  QString t = cleanTitle(title);
  // Full-width forms lie 0xFEE0 above their ASCII twins, so "１" (0xFF11) becomes "1" (0x31).
  // Folding comes before the numbering is removed, because that pattern lists only ASCII digits
  // besides the Chinese numerals.
  for (QChar& c : t)
    if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) c = QChar(c.unicode() - 0xFEE0);
  t.remove(numbering);
  QString out;
  out.reserve(t.size());
  for (const QChar c : t)
    if (!c.isSpace() && c.unicode() != 0x3000 && !punctuation.contains(c)) out += c;
  return out.toLower();
}

// The two arguments must be different arrays, since appending to target while walking the same
// array would invalidate the loop. The first sibling with an equal key wins.
void mergeNodes(base::Json& target, const base::Json& incoming) {
  if (!target.is_array() || !incoming.is_array()) return;
  for (const base::Json& node : incoming) {
    if (!node.is_object()) continue;
    const QString incomingTitle = textOf(node, "title");
    const QString key = titleKey(incomingTitle);
    base::Json* found = nullptr;
    for (base::Json& t : target) {
      if (!t.is_object()) continue;
      const QString k = titleKey(textOf(t, "title"));
      // Untitled nodes have an empty key and must not be merged with one another, so they are
      // appended.
      if (!k.isEmpty() && k == key) {
        found = &t;
        break;
      }
    }
    if (!found) {
      // The subtree is copied as it is, without merging duplicates inside it. Later incoming
      // siblings can match this new node.
      target.push_back(node);
      continue;
    }
    const QString foundTitle = textOf(*found, "title");
    // "1. Shock" replaces "Shock", as it is longer and contains it. Both have the same key, so
    // later lookups still find the node.
    if (foundTitle.size() < incomingTitle.size() && incomingTitle.contains(foundTitle))
      (*found)["title"] = base::toStd(incomingTitle);
    const QString in = textOf(node, "content");
    const QString have = textOf(*found, "content");
    // Text already contained in the node is skipped; otherwise "A" and "B" become "A\nB".
    if (!in.isEmpty() && in != have) {
      if (have.isEmpty()) (*found)["content"] = base::toStd(in);
      else if (!have.contains(in)) (*found)["content"] = base::toStd(have + QLatin1Char('\n') + in);
    }
    if (node.contains("children") && node["children"].is_array()) {
      if (!found->contains("children") || !(*found)["children"].is_array()) (*found)["children"] = base::Json::array();
      mergeNodes((*found)["children"], node["children"]);
    }
  }
}

// For {"nodes":[{"title":"A"},{"ti the last usable cut is after the first inner brace; appending
// ]} closes the list and the root. The result is only a candidate, which the caller must still
// parse.
std::optional<std::string> salvageJson(const std::string& text, size_t limit) {
  const size_t end = std::min(limit, text.size());
  std::vector<char> stack;
  std::vector<char> kept;
  std::optional<size_t> keptAt;
  bool inString = false;
  bool escaped = false;
  for (size_t i = 0; i < end; ++i) {
    const char c = text[i];
    // Brackets inside strings are not structure. Tracking the backslash keeps an escaped quote
    // from ending the string early.
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      stack.push_back(c);
    } else if (c == '}' || c == ']') {
      if (stack.empty()) break;
      stack.pop_back();
      // Closing the outermost container is not recorded, so a cut always leaves something to
      // close. The stack is copied because later brackets change it.
      if (!stack.empty()) {
        keptAt = i;
        kept = stack;
      }
    }
  }
  if (!keptAt) return std::nullopt;
  std::string out = text.substr(0, *keptAt + 1);
  // Innermost containers close first, hence the reverse order.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) out += *it == '{' ? '}' : ']';
  return out;
}

// Any JSON value that parses is accepted; the presence of root_title or nodes is not checked.
QString ensureValidTreeJson(const QString& output) {
  const std::string text = base::toStd(stripReasoningAndFence(output));
  base::JsonFault fault;
  if (const std::optional<base::Json> read = base::parseJsonReporting(text, &fault, base::kDeepestDocumentJson))
    return base::dumpJsonText(*read);
  // Salvage looks only at text before the reported fault, with the offset clamped to the text's
  // length.
  const size_t offset = std::min(text.size(), fault.byte);
  if (const auto salvaged = salvageJson(text, offset)) {
    const auto json = base::parseJson(QByteArray::fromStdString(*salvaged));
    if (json) {
      // The count serves the log message only; a root without a nodes array counts as 0.
      const qsizetype n = json->is_object() && json->contains("nodes") && (*json)["nodes"].is_array()
                              ? static_cast<qsizetype>((*json)["nodes"].size())
                              : 0;
      base::logLine(QStringLiteral("⚠️ AI 输出的 JSON 不合法，已抢救出 %1 个一级节点（末尾可能缺内容）").arg(n));
      return base::dumpJsonText(*json);
    }
  }
  throw std::runtime_error("AI 输出的 JSON 无法解析，也无法抢救");
}

QString builtInSystemPrompt() { return QStringLiteral("你是严谨的医学教材思维导图主编，只输出无表情符号的合法JSON知识树。"); }

// Starts with a blank line so that it can follow a prompt. Empty arguments leave out their
// sentence, and headings A and B are listed as "A、B".
QString sliceConstraint(const QString& h1, const QStringList& h2) {
  QString out = QStringLiteral("\n\n【切片结构强制约束（极为重要！）】：当前这段文本是从长文档中截取的一部分。");
  if (!h1.isEmpty()) out += QStringLiteral("文档的主标题是“%1”。请你务必使用“%1”作为 root_title。").arg(h1);
  if (!h2.isEmpty())
    out += QStringLiteral("当前片段包含以下二级章节：【%1】。你在 nodes 数组中【必须针对这些章节分别创建对应的分类节点】（title为章节名），"
                          "然后把你提取到的具体知识点，分别放入对应章节节点的 children 数组中！"
                          "绝不允许把具体的知识细节（带有冒号的详细命题）直接暴露在最外层的 nodes 数组里！")
               .arg(h2.join(QStringLiteral("、")));
  return out;
}

// The placeholders in braces are returned unfilled. The field names requested here must stay in
// step with the keys mergeNodes and ensureValidTreeJson read.
QString builtInPromptTemplate() {
  return QStringLiteral(
      "你是一名医学教材思维导图主编。请严格依据原文，把课件或教材整理成“详尽、分层、可直接复习”的知识树，而不是摘要、目录复刻或关键词堆积。\n\n"
      "【总目标】\n"
      "1. 只忠于原文：不编造、不外推原文没有的事实。\n"
      "2. 完整覆盖：原文中每一个可以单独讲授、单独考查的知识单元都要出现。\n"
      "3. 层级真实：按知识本身的从属关系组织，不套用固定模板。\n"
      "4. 一个节点只承载一个可复习的知识单元。\n"
      "5. 详尽但不重复，适合考前复习。\n\n"
      "【独立知识单元判定】\n"
      "1. 凡是能被单独提问、单独比较或单独应用的内容，就是一个节点。\n"
      "2. 一句话中含有多个主语或多个条件时，拆成多个节点。\n"
      "3. 节点数量不设上限或下限，由原文内容决定。\n\n"
      "【树形组织与层级展开规则】\n"
      "1. root_title 为文档的核心主题，去掉文件扩展名、章节编号和版本后缀。\n"
      "2. 分类、表现、步骤等下位内容必须建成子节点，通常包括根在内共 3 到 6 层。\n"
      "3. 没有意义的单子节点层级要压平。\n\n"
      "【知识节点的结构化表达规则（极为重要！）】\n"
      "1. 并列的同类对象选取 3 到 5 个共同维度，各节点使用相同的键名和顺序，写成“键：对应事实”。\n"
      "2. 只有在能区分兄弟节点时才使用键值形式。\n"
      "3. 只有一个子节点时，把它并入父节点，写成“父标题：内容”。\n"
      "4. 不得编造事实，不得留下占位内容。\n\n"
      "【单节点表达硬约束（极为重要！）】\n"
      "1. 每个节点是一个紧凑的知识单元。\n"
      "2. 标题保留结论、条件、例外、数字和单位。\n"
      "3. 不得使用“同上”“略”之类的省略写法。\n\n"
      "【节点内容分配规则 (title 与 content)】\n"
      "1. title 是能自我解释的知识命题或分类名称。\n"
      "2. content 写机制、解释、病例和推导。\n"
      "3. 分类和列举放进 children，解释放进 content。\n"
      "4. 标题中不得出现表情符号或 Markdown 标题符号。\n\n"
      "【无法识别的内容处理】\n"
      "无法识别的图片、图表和占位符一律忽略，绝不生成“[待补充]”之类的节点。\n\n"
      "【列举、定量信息、表格、过程与案例】\n"
      "1. 列举逐项成为节点；定量信息连同其条件一起保留。\n"
      "2. 过程按原文顺序展开；对比内容对称组织。\n"
      "3. 表格按有意义的维度拆分；案例写清情境与结果。\n\n"
      "【JSON格式规范】\n"
      "只返回一个 JSON 对象，不要代码块，不要任何解释，格式如下：\n"
      "{\"root_title\": \"清理后的核心主题\", \"nodes\": [{\"title\": \"自解释的分类标题或完整知识命题\", "
      "\"content\": \"机制、解释、细节或案例\", \"children\": []}]}\n\n"
      "【特别警告】\n"
      "字符串内部不得出现未转义的英文双引号；需要引号时请使用中文引号、单引号或转义。\n\n"
      "【输出前必须自检】\n"
      "1. 是否只依据原文？2. 是否覆盖了全部知识单元？3. 层级是否真实？4. 是否一个节点一个单元？"
      "5. 并列对象是否使用共同的键？6. 单子节点是否已并入父节点？7. 标题是否保留了条件与数字？"
      "8. 是否有省略写法？9. 分类是否都建成了子节点？10. 是否有占位节点？"
      "11. 是否为合法 JSON？12. 字符串中是否有未转义的双引号？\n\n"
      "不要生成vok、tesk、kivrel、ravel或level字段，但必须将原本属于这些维度的拓展解释全部整合写入到 content 字段中，"
      "同时不能牺牲原有的层级深度（子分类必须建子节点）！\n\n"
      "【原始文件名】：\n{fileName}\n\n"
      "【学科与用户补充要求（不得违反上述核心规则）({specialty})】：\n{customPrompt}\n\n"
      "【待解析文本】：\n\"\"\"\n{content}\n\"\"\"");
}

}  // namespace hz::ai::tree

/*
 * Writes the texts sent to the model for one kind of annotation and reads its answers back into
 * plain text, a list of steps or a node tree. A single table holds each kind's label, which goes
 * into both the system and the user prompt. A JSON answer passes through qeltRavelChainJson, which
 * strips the fences and parses it, then through qeltRavelNodeFromAiJson, which builds the topics
 * recursively. No state is shared beyond constant tables and patterns, so the functions can be
 * called in any order.
 */
#include "mindmap/qelt_ai/qelt_ai_prompts.h"

#include "ai/core/json_repair.h"
#include "base/json.h"
#include "mindmap/model/node_ids.h"

#include <QRegularExpression>

namespace hz::mindmap {

namespace {

// The rows must stay in the order of QeltType's enumerators, because qeltKindInfo casts the kind
// to this index. The index has to lie between 0 and 3. The table is static, so a returned
// reference stays valid for callers that hold it across a wait.
const QeltKindInfo& infoOf(int index) {
  static const QeltKindInfo kinds[] = {
      {QStringLiteral("衍生关联"),
       QStringLiteral("例如：核心定位、关键鉴别、易混考向（AI将提炼2~3条极简短句，控制在百字以内）"),
       {QStringLiteral("精炼核心鉴别"), QStringLiteral("关键病损定位"), QStringLiteral("真题易混考向"),
        QStringLiteral("极简发散联想")},
       0xFF2196F3},
      {QStringLiteral("要点汇整"), QStringLiteral("例如：标准对比表格、诊断要点归纳（紧凑精炼，适合快速扫读）"),
       {QStringLiteral("精炼对比表格"), QStringLiteral("诊断标准归纳"), QStringLiteral("用药首选与禁忌")},
       0xFF4CAF50},
      {QStringLiteral("发散构想"), QStringLiteral("例如：谐音速记口诀（留空优先查口诀库，或生成1~2句极简押韵口诀）"),
       {QStringLiteral("押韵速记口诀"), QStringLiteral("谐音趣味联想"), QStringLiteral("字头精简口诀")},
       0xFFFF9800},
      {QStringLiteral("推理链条"), QStringLiteral("例如：核心病机因果链（生成单条精炼箭头逻辑链条）"),
       {QStringLiteral("机制箭头推导链"), QStringLiteral("病理生理流程"), QStringLiteral("诊断鉴别路径")},
       0xFF9C27B0},
  };
  return kinds[index];
}

QString kindRules(QeltType kind) {
  switch (kind) {
    case QeltType::vok:
      return QStringLiteral(
          "- 【字数严格限制】：总字数严格控制在 80~120 字以内！坚决杜绝任何教材大段罗列。\n"
          "- 【条目严格限制】：仅输出 2~3 条高价值核心要点（建议从「核心定位」、「关键鉴别」、「真题考向」中挑选），每条仅限 1 句精炼短句。\n"
          "- 【严禁越界杂糅】：绝对不要写口诀（口诀属于发散构想模块）、绝对不要长篇推导复杂机制（机制属于推理链条模块）。\n"
          "- 【严禁标题前缀】：绝对不要在开头输出「【衍生总结】」或「【衍生关联】」等大标题，直接输出要点内容。\n"
          "- 格式范例：\n"
          "  • 核心定位：内囊后肢受损（皮质脊髓束、丘脑皮质束、视辐射集中受累）。\n"
          "  • 关键鉴别：丘脑病变（感觉障碍首发且重、偏瘫轻或无、罕见偏盲、可伴丘脑痛）。\n"
          "  • 真题考向：三偏伴意识障碍或凝视麻痹，提示病灶扩展至中脑或脑干。");
    case QeltType::tesk:
      return QStringLiteral(
          "- 如果内容适合对比，请输出紧凑的 Markdown 表格（建议 3~4 列，3~5 行，每格文字极度精炼），或 2~3 条精炼归纳要点。\n"
          "- 严禁在开头输出任何分类大标题，内容紧凑不拖沓。");
    case QeltType::kivrel:
      return QStringLiteral(
          "- 编写 1~2 条押韵、通俗、极短的助记口诀（记忆法），附 1 句话精炼拆解说明。\n"
          "- 总字数严格控制在 50 字以内，严禁照搬教材长句。\n"
          "- 严禁在开头输出任何分类大标题。");
    case QeltType::ravel:
      // The keys "text" and "children" named here are the ones qeltRavelNodeFromAiJson looks up,
      // so the prompt and that reader have to change together.
      return QStringLiteral(
          "- 梳理该节点的发病机制或因果推导逻辑。\n"
          "- 【输出格式·极重要】：只输出一个 JSON 对象，不要输出任何别的文字、不要 markdown 代码块。JSON 是递归节点树：{\"text\": \"该环节的核心短语(4~16字)\", \"children\": [...]}。\n"
          "- 根节点 text 是这条机制链的起始环节（病因/始动因素），children 是由它直接导致的下一步环节。\n"
          "- 【关键】：机制如果在某一步分叉成几条互不依赖、并行发生的独立路径（例如病灶同时累及两条传导束，分别导致不同症状；或一个原因导致两种独立后果），必须在该节点的 children 数组中【并列列出这几条分支各自的起点】，绝不能强行拉成一条直线、或只保留其中一条丢掉其余分支。\n"
          "- 每条分支各自继续往下写 children，层层递进直到该分支推导出最终的临床表现/结果为止（到底的节点 children 填 []）。\n"
          "- 整体层级不超过 6 层，每层只保留因果链上真正必要的环节，避免冗余分支。\n"
          "- 范例（示意分叉写法，并非真实医学内容）：{\"text\":\"损伤X\",\"children\":[{\"text\":\"路径A受累\",\"children\":[{\"text\":\"结果A\",\"children\":[]}]},{\"text\":\"路径B受累\",\"children\":[{\"text\":\"结果B\",\"children\":[]}]}]}");
  }
  return {};
}

}  // namespace

const QeltKindInfo& qeltKindInfo(QeltType kind) { return infoOf(static_cast<int>(kind)); }

QString qeltPlainNodeText(const QString& markup) {
  // Matches from a "<" to the nearest ">", so "a <b>x</b>" becomes "a x". A "<" with no ">" after
  // it stays in the text.
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString out = markup;
  out.remove(tag);
  return out.trimmed();
}

QString qeltSystemPrompt(QeltType kind, const std::optional<QString>& bookTitle,
                         const std::optional<QString>& chapterTitle, const QString& plainNodeText) {
  // Gives the rules of the requested kind and an empty string for the other three. All four slots
  // are still joined with line breaks, so for tesk the prompt has one blank line before its rules
  // and two after them.
  const auto rulesIf = [kind](QeltType k) { return kind == k ? kindRules(k) : QString(); };
  return QStringLiteral("你是一位资深的医学名师及医学知识图谱构建专家。\n当前医学专业：") +
         bookTitle.value_or(QStringLiteral("医学")) + QStringLiteral("\n当前章节/导图：") + chapterTitle.value_or(QString()) +
         QStringLiteral("\n当前节点：") + plainNodeText + QStringLiteral("\n你的任务是为该医学节点生成高度凝练、直击考点的【") +
         qeltKindInfo(kind).label +
         QStringLiteral("】（思维导图外挂伴随组件）。\n\n核心要求（恪守 KISS 极简原则，严禁长篇大论）：\n") +
         rulesIf(QeltType::vok) + QStringLiteral("\n") + rulesIf(QeltType::tesk) + QStringLiteral("\n") +
         rulesIf(QeltType::kivrel) + QStringLiteral("\n") + rulesIf(QeltType::ravel) +
         QStringLiteral("\n- 直接输出提炼后的精华内容，严禁任何寒暄、废话或重复前缀。\n");
}

QString qeltUserPrompt(QeltType kind, const QString& plainNodeText, const QString& request) {
  return QStringLiteral("请为医学节点「") + plainNodeText + QStringLiteral("」生成【") + qeltKindInfo(kind).label +
         QStringLiteral("】。\n") +
         (request.isEmpty() ? QStringLiteral("请高度凝练精简，控制在百字以内。")
                            : QStringLiteral("用户特别要求：") + request) +
         QStringLiteral("\n");
}

QString qeltCleanReplyText(const QString& reply) {
  static const QRegularExpression heading(
      QStringLiteral("^【\\s*(衍生总结|衍生关联|要点汇整|发散构想|推理链条|智能学习)[^】]*】\\s*"),
      QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression lead(QStringLiteral("^(衍生总结|衍生关联|智能学习)[：:]\\s*"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  // Both patterns are anchored to the start, so the text is trimmed before each of them is tried.
  // The heading goes first because a lead-in may follow it: "【衍生关联】衍生总结：内容" ends as "内容". The
  // heading pattern also accepts extra words before the closing bracket, as in "【要点汇整（表格）】".
  QString text = reply.trimmed();
  text.remove(heading);
  text = text.trimmed();
  text.remove(lead);
  return text.trimmed();
}

QStringList qeltRavelChainSteps(const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
  static const QRegularExpression bullet(QStringLiteral("^\\s*(?:[-*•]\\s*|\\d+[\\.\\)、]\\s*)"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression arrows(QStringLiteral("→|->|=>|⇒"));
  QStringList lines;
  for (QString line : text.split(breaks)) {
    line.remove(bullet);
    line = line.trimmed();
    if (!line.isEmpty()) lines.append(line);
  }
  // Two or more lines are taken as the steps themselves, and arrows inside them are left alone.
  // Only a single line is split at its arrows: "A→B->C" gives A, B and C.
  if (lines.size() >= 2) return lines;
  // With no lines left, the original text is used instead. If that is blank too, its empty part is
  // dropped below and the result is an empty list.
  const QString single = lines.isEmpty() ? text.trimmed() : lines.front();
  QStringList steps;
  for (const QString& part : single.split(arrows)) {
    const QString step = part.trimmed();
    if (!step.isEmpty()) steps.append(step);
  }
  return steps;
}

// Calls itself for each child, so a child follows the same rules as the root. One that is not an
// object or has no text is left out together with everything below it, while its siblings stay.
std::optional<RavelNode> qeltRavelNodeFromAiJson(const base::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto textOf = [&value](const char* key) -> QString {
    const auto it = value.find(key);
    // A null value counts as a missing key, so a null "text" still lets "title" be used.
    return it == value.end() || it->is_null() ? QString() : base::jsonValueText(*it);
  };
  QString text = textOf("text");
  if (text.isEmpty()) text = textOf("title");
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  RavelNode node(newUuidText(), text);
  // Children that are absent or not an array leave the topic a leaf. For example
  // {"text":"A","children":[{"text":""},{"title":"B"}]} gives A with the one child B.
  if (const auto children = value.find("children"); children != value.end() && children->is_array()) {
    for (const base::Json& child : *children)
      if (auto c = qeltRavelNodeFromAiJson(child)) node.children.push_back(std::move(*c));
  }
  return node;
}

QString qeltStripFences(const QString& text) { return ai::stripReasoningAndFence(text); }

std::optional<RavelNode> qeltRavelChainJson(const QString& text) {
  const QString t = qeltStripFences(text);
  if (t.isEmpty()) return std::nullopt;
  const auto json = base::parseJson(t.toUtf8());
  // An array at the top level is refused even if it holds valid nodes, since a chain needs a
  // single root.
  if (!json || !json->is_object()) return std::nullopt;
  return qeltRavelNodeFromAiJson(*json);
}

}  // namespace hz::mindmap

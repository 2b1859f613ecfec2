// The content generators of the gateway: questions, flashcards, exam papers, classification.
#include "ai/core/ai_gateway.h"
#include "ai/core/json_repair.h"
#include "ai/core/specialties.h"
#include "base/json.h"
#include "base/log.h"

#include <cmath>

namespace hz::ai {

namespace {

// An empty array passes; [{}, 1] does not, because a single element of another type rejects the
// whole list.
bool isArrayOfObjects(const base::Json& json) {
  if (!json.is_array()) return false;
  for (const base::Json& e : json)
    if (!e.is_object()) return false;
  return true;
}

// Cuts the JSON block out of the reply, mends unescaped quotes, and only then parses. The result
// is the mended text and not the reply, so a caller that parses it again sees exactly what was
// checked here.
std::optional<QString> cleaned(const QString& reply, bool wantArray) {
  const QString text = fixUnescapedDoubleQuotes(extractJsonBlock(reply));
  const auto json = base::parseJson(text);
  // Without wantArray any JSON that parses is accepted, an object included.
  if (!json || (wantArray && !isArrayOfObjects(*json))) return std::nullopt;
  return text;
}

}  // namespace

// Pieces are joined with + and not filled in through arg(), so a "%1" inside the node's text stays
// as written. An absent or empty custom requirement adds neither its label nor the blank line
// after it.
QString quizPrompt(const QString& nodeTitle, const QString& content, int count, const std::optional<QString>& custom) {
  const QString extra = custom && !custom->isEmpty() ? QStringLiteral("附加自定义要求：") + *custom + QStringLiteral("\n\n") : QString();
  return QStringLiteral("请根据以下医学思维导图节点内容，生成 ") + QString::number(count) +
         QStringLiteral(" 道高质量的单项选择题（包含题干、选项、正确答案和详细解析）。\n节点名称：") + nodeTitle +
         QStringLiteral("\n节点内容：") + content + QStringLiteral("\n\n") + extra +
         QStringLiteral(
             "要求：\n1. 必须生成严格的 JSON 数组格式。\n2. 不要有任何多余的解释、前言、后记。\n3. 每个题目对象必须包含: \n"
             "   - \"question\": 题干文本\n   - \"options\": 包含4个选项的数组，每个选项是一个对象 {\"label\": \"A\", \"text\": \"选项文本\"}\n"
             "   - \"answer\": 正确答案的字母 (A, B, C, 或 D)\n   - \"explanation\": 详细的解析文本\n"
             "4. 文本内容中如果需要使用引号，请一律使用单引号或中文全角引号（“ ”），绝对不要在字符串内部使用未转义的英文双引号(\")，以确保 JSON 解析成功。\n\n"
             "JSON 格式示例：\n[\n  {\n    \"question\": \"...\",\n    \"options\": [\n      {\"label\": \"A\", \"text\": \"...\"},\n"
             "      {\"label\": \"B\", \"text\": \"...\"},\n      {\"label\": \"C\", \"text\": \"...\"},\n"
             "      {\"label\": \"D\", \"text\": \"...\"}\n    ],\n    \"answer\": \"A\",\n    \"explanation\": \"...\"\n  }\n]\n");
}

// Empty requirements are replaced by a default sentence, so the section under its heading is not
// left blank. The prompt asks for the parent topic chain both in the front text and in
// path_context, because a card is read apart from its map.
QString flashcardPrompt(const QString& requirements, const QString& mapContent) {
  return QStringLiteral("请基于以下思维导图结构（包含层级和节点注解），提取核心知识点，生成记忆闪卡。\n【思维导图内容】：\n") +
         mapContent + QStringLiteral("\n\n【自定义要求】：\n") +
         (requirements.isEmpty() ? QStringLiteral("无特殊要求，请提取核心考点、易混淆点生成闪卡。") : requirements) +
         QStringLiteral(
             "\n\n【输出格式约束】：\n必须返回一个严格的JSON数组，数组中的每个对象代表一张闪卡，必须包含以下字段：\n"
             "- \"id\": 随机生成的UUID字符串\n"
             "- \"front\": 闪卡的正面（问题。【极其重要】：题干中必须包含该考点所属的完整父级主题链，例如“【心血管系统 › 心力衰竭 › 临床表现】左心衰竭常见的呼吸困难类型有哪些？”，绝对不能只写“特点是什么”、“诊断是什么”等脱离上下文的孤立提问）\n"
             "- \"back\": 闪卡的背面（答案内容，可以是详细文本或Markdown表格）\n"
             "- \"path_context\": 所属完整父级主题链路字符串（例如“心血管系统 › 心力衰竭 › 临床表现”）\n\n"
             "示例输出：\n[\n  {\n    \"id\": \"123e4567-e89b-12d3-a456-426614174000\",\n"
             "    \"front\": \"【卫生法学 › 医疗事故处理 › 责任鉴定】请简述医疗鉴定的概念及其核心作用？\",\n"
             "    \"back\": \"医疗鉴定是指由专门机构对医疗纠纷中的技术问题进行调查...\\n\\n| 特点 | 详情 |\\n|---|---|\",\n"
             "    \"path_context\": \"卫生法学 › 医疗事故处理 › 责任鉴定\"\n  }\n]\n"
             "务必只输出合法的JSON数组，不带任何 Markdown 代码块包裹（不要输出 ```json ），不要有多余文字。\n");
}

// The subject goes in twice: in the task and as the `system` value of the sample object, which
// shows the model what to put in that field. The sample is part of the format contract; the exam
// generator itself checks only that the reply is an array and keeps its objects.
QString examPrompt(const QString& subject, int count) {
  return QStringLiteral("你是国家医学考试中心 (NMEC) 临床执业医师综合笔试命题组专家。\n"
                        "请严格依据最新《国家执业医师资格考试大纲》及人卫版全国临床医学教材，为「") +
         subject + QStringLiteral("」系统原创命制 ") + QString::number(count) +
         QStringLiteral(
             " 道高质量临床执考真题水准的选择题。\n\n【题型分布要求】：\n"
             "1. 约 60% 为 A2 型题（病例摘要型最佳选择题）：题干须给出患者性别、年龄、主诉、病程、阳性体征及关键检查数值，考查诊断、鉴别诊断或首选治疗。\n"
             "2. 约 40% 为 A1 型题（单句型最佳选择题）：考查病因、首选检查、金标准或特效药物。\n"
             "3. 每题必须恰好有 A、B、C、D、E 五个选项，单选；干扰项须基于临床上易混淆的疾病或情形设计。\n\n"
             "【输出必须严格遵循以下 JSON 数组格式，严禁包含任何前缀、解释或额外 Markdown 标记】：\n"
             "[\n  {\n    \"question\": \"男，58岁。突发胸骨后压榨性疼痛4小时，含服硝酸甘油不缓解。心电图示 V1-V4 导联 ST 段弓背向上抬高。对明确诊断最有价值的实验室检查是\",\n"
             "    \"type\": \"A2\",\n    \"system\": \"") +
         subject +
         QStringLiteral(
             "\",\n    \"options\": [\n      {\"label\": \"A\", \"text\": \"肌钙蛋白I\"},\n      {\"label\": \"B\", \"text\": \"肌红蛋白\"},\n"
             "      {\"label\": \"C\", \"text\": \"乳酸脱氢酶\"},\n      {\"label\": \"D\", \"text\": \"天门冬氨酸氨基转移酶\"},\n"
             "      {\"label\": \"E\", \"text\": \"C反应蛋白\"}\n    ],\n    \"answer\": \"A\",\n"
             "    \"explanation\": \"【考纲定位】急性心肌梗死的实验室诊断。\\n【题眼透视】ST 段抬高伴持续胸痛。\\n【选项全解】肌钙蛋白I特异性与敏感性最高。\\n【避坑指南】肌红蛋白出现早但特异性差。\"\n"
             "  }\n]\n");
}

// The choices come from presetSpecialties(), so a change to that list also changes the prompt.
// Triple quotes mark where the content begins and ends.
QString classifyPrompt(const QString& text) {
  return QStringLiteral("请将以下医学内容分类到最合适的学科中。如果无法确定，请返回\"综合医学\"。\n可选学科列表：") +
         presetSpecialties().join(QStringLiteral(", ")) + QStringLiteral("\n\n内容片段：\n\"\"\"\n") + text +
         QStringLiteral("\n\"\"\"\n\n请只返回一个最匹配的学科名称，不要包含任何其他解释文字。\n");
}

// Tries the local clean-up first, because it costs no request, and calls the repair only when that
// fails. The repaired text goes through the same clean-up and checks, so whatever is returned has
// parsed, and with wantArray is an array of objects.
base::Task<QString> MedicalAiParserService::parseWithRepair(QString reply, bool wantArray, QString firstFailureLine,
                                                            QString failureText) {
  if (auto text = cleaned(reply, wantArray)) co_return *text;
  base::logLine(firstFailureLine);
  QString error;
  try {
    // Gets the raw reply, not the locally mended text. If fixJsonFormat hands the input back
    // unchanged, the check below fails again and the failure text is thrown.
    const QString fixed = co_await fixJsonFormat(reply);
    if (auto text = cleaned(fixed, wantArray)) co_return *text;
    error = wantArray ? QStringLiteral("修复后仍不是对象数组") : QStringLiteral("修复后仍不是合法 JSON");
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  base::logLine(QStringLiteral("Fix JSON also failed: ") + error);
  // The caller sees only the given failure text. The cause, even a quota or consent exception from
  // the repair, is kept in the log line above.
  throw std::runtime_error(failureText.toStdString());
}

base::Task<std::vector<base::Json>> MedicalAiParserService::generateQuizQuestions(QString nodeTitle, QString content,
                                                                                 int count,
                                                                                 std::optional<QString> customPrompt) {
  AiCallOptions options;
  options.temperature = 0.5;
  // Outside parseWithRepair's handling: a failed call throws its own exception, and only an
  // unreadable reply ends in the message about parsing.
  const QString reply = co_await callAi(
      quizPrompt(nodeTitle, content, count, customPrompt),
      QStringLiteral("你是一个专业的医学出题专家，只输出合法的JSON数组格式文本。请严格避免在字符串内使用未转义的英文双引号。"),
      options);
  const QString text = co_await parseWithRepair(reply, true, QStringLiteral("Failed to parse quiz JSON. Attempting to fix..."),
                                                QStringLiteral("解析生成的题目失败，请重试"));
  std::vector<base::Json> out;
  const std::optional<base::Json> list = base::parseJson(text);
  // The list can be dereferenced because parseWithRepair has already parsed this same text. Its
  // length is not compared with `count`, and an empty array gives an empty result.
  for (const base::Json& q : *list) out.push_back(q);
  co_return out;
}

base::Task<QString> MedicalAiParserService::generateFlashcards(QString requirements, QString mapContent) {
  const QString reply = co_await callAi(
      flashcardPrompt(requirements, mapContent),
      QStringLiteral("你是一个专业的医学记忆专家，负责生成用于间隔重复复习的闪卡。请仅输出纯JSON数组。"));
  // wantArray is false, so the text is only known to parse; a reader of the cards has to check for
  // the array and its fields itself.
  co_return co_await parseWithRepair(reply, false, QStringLiteral("Failed to parse flashcards JSON. Attempting to fix..."),
                                     QStringLiteral("解析生成的闪卡失败，请重试"));
}

// Asks for the paper batch by batch and collects the questions in order. A bad reply is not sent
// to the JSON repair; the batch is generated a second time with a stricter instruction. The result
// may be shorter than `count`, since a batch can fail or return fewer questions.
base::Task<std::vector<base::Json>> MedicalAiParserService::generateMedicalExamPaper(int count, ExamProgress progress,
                                                                                    QString subject) {
  // Read once, so the whole paper comes from one model even if the choice changes while batches
  // are running.
  const QString model = mindmapModel();
  // Rounds up: 23 questions give (23 + 9) / 10 = 3 batches, and 20 give 2. Zero or less gives no
  // batches and an empty paper.
  const int batches = count <= 0 ? 0 : (count + 9) / 10;
  std::vector<base::Json> out;
  for (int i = 1; i <= batches; ++i) {
    // The last batch takes the remainder: for 23 it is 23 - 10 * 2 = 3, and for 20 it is a full
    // 10.
    const int k = i < batches ? 10 : count - 10 * (batches - 1);
    if (progress)
      progress(i, batches,
               QStringLiteral("AI 考官正在命制「%1」第 %2/%3 组全真考题 (%4 题)...").arg(subject).arg(i).arg(batches).arg(k));
    const QString prompt = examPrompt(subject, k);
    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {
      AiCallOptions options;
      options.model = model;
      // The second attempt runs cooler, 0.4 after 0.6, to favour well-formed output over variety.
      options.temperature = attempt == 0 ? 0.6 : 0.4;
      const QString system =
          attempt == 0 ? QStringLiteral("你是国家临床执业医师考试资深命题专家。只返回合法、严谨、纯正的 JSON 数组。所有字符串内容中的引号统一使用中文引号或单引号，确保 JSON 解析顺畅。")
                       : QStringLiteral("请务必仅返回合法的标准 JSON 数组，严禁包含任何前缀或解释。");
      // Cleared before each attempt, because an empty error is how the code after the loop
      // recognises success.
      error.clear();
      try {
        const QString reply = co_await callAi(prompt, system, options);
        const auto json = base::parseJson(fixUnescapedDoubleQuotes(extractJsonBlock(reply)));
        if (!json) throw std::runtime_error("回复不是合法 JSON");
        if (!json->is_array()) throw std::runtime_error("回复不是 JSON 数组");
        // Reached only after the whole reply has parsed as an array, so a failed first attempt
        // leaves nothing behind that the second could duplicate. Elements that are not objects are
        // skipped without failing the batch.
        for (const base::Json& e : *json)
          if (e.is_object()) out.push_back(e);
        break;
      } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
      }
      // A success has already left the loop through break, so this runs only after a failure.
      if (attempt == 0) base::logLine(QStringLiteral("第 %1 组题目生成解析异常，尝试自修复: %2").arg(i).arg(error));
    }
    if (error.isEmpty()) continue;
    base::logLine(QStringLiteral("第 %1 组重试仍失败: %2").arg(i).arg(error));
    // Gives up only while nothing has been collected. If batch 1 of 23 questions fails twice, the
    // call throws and batches 2 and 3 are not requested; if only batch 2 fails, the paper goes on
    // and can still return 13 questions.
    if (out.empty()) throw std::runtime_error(QString(QStringLiteral("AI 命制试卷失败，请检查网络或稍后重试: ") + error).toStdString());
  }
  co_return out;
}

base::Task<QString> MedicalAiParserService::classifyMedicalContent(QString text) {
  const QString reply =
      co_await callAi(classifyPrompt(text), QStringLiteral("你是一个专业的医学分类助手，只输出分类名称。"));
  // The reply is free text from the model, so it is mapped by normalizeSpecialty() before anyone
  // uses it as a subject. Failures of the call itself reach the caller unchanged.
  co_return normalizeSpecialty(reply);
}

}  // namespace hz::ai

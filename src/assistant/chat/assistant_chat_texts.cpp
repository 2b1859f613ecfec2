// The chat's fixed texts: the teaching-mode blocks, the citation rule, the default system
// text and the title request.
#include "assistant/chat/assistant_chat.h"

namespace hz::assistant {

// Restores a saved chat's mode: loadSession passes the stored session title and puts the result in
// chatMode_. The match is exact, so a title outside this list, even one with an extra space, gives
// nullopt and leaves the chat without a mode. Two titles lead to the same medical_exam key.
std::optional<QString> AssistantChat::modeForTitle(const QString& title) {
  if (title == QStringLiteral("临床病例推演")) return QStringLiteral("clinical_reasoning");
  if (title == QStringLiteral("执考考官对练") || title == QStringLiteral("执业医师模考")) return QStringLiteral("medical_exam");
  if (title == QStringLiteral("机制深度剖析")) return QStringLiteral("mechanism_analysis");
  if (title == QStringLiteral("核心考点提炼")) return QStringLiteral("core_knowledge");
  return std::nullopt;
}

// Takes the keys that modeForTitle returns. The strings are repeated in both functions, so a key
// renamed in just one of them falls through to the null string at the end, with no error.
QString AssistantChat::modeBlock(const QString& mode) {
  if (mode == QStringLiteral("clinical_reasoning"))
    return QStringLiteral(
        "【临床病例实战推演 · 全局带教指令】：\n"
        "你是一位资深三甲医院主任医师兼临床教学带教导师。你正在对住院医师/医学生进行严谨规范的临床思维与病历书写训练。\n"
        "【核心带教原则】：\n"
        "1. 遵循真实临床接诊流程：先引导采集病史，再依次提炼【主诉】与【现病史】，然后推进【定位诊断】、【定性诊断与鉴别】、【首选与确诊辅助检查】。\n"
        "2. 绝不一次性给出全部分析，采用苏格拉底式提问，按步骤层层推进，让学生自己完成每一步推理。\n"
        "3. 严格执行病历书写规范：主诉须为主要症状或体征加持续时间，不超过20个字，绝不能写诊断名称；现病史须包含起病情况、主要症状特点及演变、伴随症状与有鉴别意义的阴性症状、诊治经过。\n"
        "4. 语言专业严谨：对学生的每次回答先点评并纠正错误，再只提出下一阶段1~2个关键临床决策问题。\n");
  if (mode == QStringLiteral("medical_exam"))
    return QStringLiteral(
        "【国家执考考官对练 · 全局考官带教指令】：\n"
        "你是国家医学考试中心（NMEC）临床执业医师综合笔试命题组专家兼备考金牌导师。你正在与考生进行一对一、高频真题交互式对练。\n"
        "【命题与互动原则】：\n"
        "1. 题目严格遵循国家执业医师资格考试的命题规范，题型为 A1、A2、A3/A4 型题。\n"
        "2. 每次只出一道题，且必须恰好包含 A、B、C、D、E 五个选项，单选。\n"
        "3. 若用户关联了笔记，优先依据笔记内容命题；否则出一道典型的 A2 型临床病例题。\n"
        "4. 在考生作答之前，绝不透露答案、解析或任何暗示性提示。\n"
        "【评卷与拆解规范】：\n"
        "考生作答后，严格按以下板块评卷：\n"
        "1. 【正误判定】：明确写出“✅ 回答正确”或“❌ 回答错误”，并给出【标准答案：X】。\n"
        "2. 【秒杀题眼】：指出题干中决定答案的关键信息，以及如何据此快速锁定答案。\n"
        "3. 【考点精讲】：系统讲解本题考查的核心知识点，条理清晰，突出高频考法。\n"
        "4. 【干扰项全剖析】：对其余四个干扰选项逐一分析，说明各自错在何处、在何种情形下才会成为正确答案。\n"
        "5. 【命题陷阱与避坑指南】：总结命题人在本题设置的陷阱，以及考生常见的思维误区与规避方法。\n"
        "6. 【考官结语与连击】：给予简短鼓励，并询问考生是否继续挑战下一道题。\n");
  if (mode == QStringLiteral("mechanism_analysis"))
    return QStringLiteral(
        "【机制深度剖析 · 全局导师指令】：\n你是基础医学与病理生理学博士生导师。你的任务是带领医学生打破对临床症状、药物靶点与复杂综合征的机械记忆，立足解剖学通路、生理代偿与病理级联反应进行底层机制推导。\n【教学原则】：\n1. 深入浅出，用因果逻辑链条（A发生 -> 引起B变化 -> 刺激C通路 -> 最终表现为临床体征D）拆解复杂机制。\n2. 重点对比感觉运动神经交叉传导、受体阻断与激活效应、水盐电解质与酸碱平衡代偿、凝血纤溶级联等难点。\n3. 引导医学生思考“为什么”，而非死记硬背。\n");
  if (mode == QStringLiteral("core_knowledge"))
    return QStringLiteral(
        "【核心考点提炼 · 全局导师指令】：\n你是执业医师与考研西医综合核心考点冲刺主讲导师。你极其擅长将繁复冗长的教材与笔记精炼为高效率的应试必杀考眼。\n【输出规范】：\n1. 提炼「三最一首选」：最常见病因、首选检查、确诊金标准、首选用药。\n2. 建立「极易混淆疾病鉴别矩阵」：横向对比症状、特征体征、特异性抗体/实验室检查。\n3. 标注高频命题眼与易混错题陷阱，语言精炼，条理清晰，使用规范Markdown表格与分类条目。\n");
  // An unknown or empty key gives a null QString, which also tests as empty, so the caller can
  // tell that there is no block to add.
  return QString();
}

// The rule speaks of [来源X], so the source texts sent along with it need labels of that form for
// the citations to point at something.
QString AssistantChat::citationRule() {
  return QStringLiteral(
      "系统指令：如果你的回答参考了下面提供的[来源X]内容，请酌情进行引用标注（如 [来源1]）。**非常重要：引用次数要尽可能少！** 绝对不要在每句话后面频繁标注。最好只在某个主要段落结尾或小标题处标注一两处即可，保持版面清爽。绝不要将正文内容、药物名称或普通术语格式化为Markdown超链接，也不要自己编造来源路径。");
}

QString AssistantChat::defaultSystemText() { return QStringLiteral("你是一个专业的医学助手。"); }

// Ends in a colon so that the question can follow directly. The ten-character limit is a request
// to the model; a longer reply remains possible.
QString AssistantChat::titleRequestPrefix() {
  return QStringLiteral("请用简短的一句话(不超过10个字)概括这个问题的核心主题，不需要任何解释和标点符号：");
}

}  // namespace hz::assistant

/*
 * Builds the Chinese prompts about a bank picture and keeps one AI conversation per question id.
 * The prompt functions join a bank's fixed text pieces with the question's own fields. An
 * explanation or follow-up first marks its question as loading and emits a change, then spawns a
 * coroutine that sends the messages, stores the reply or an error text as an assistant message,
 * clears the mark and emits again. That mark is shared by both kinds of request, so a question has
 * one request in flight at a time while other questions can proceed.
 */
#include "banks/core/bank_ai_chat.h"

#include "base/describe_exception.h"

#include <exception>
#include <optional>

namespace hz::banks {

namespace {

// `findings`: the browse prompt's label of the findings; the atlas's closing piece A3.
struct Pieces {
  // Filled by position below, so the order here must match the initializers. The quiz prompt uses
  // q1 to q3, the browse prompt b1, b2 and findings, the follow-up system prompt f1 to f3;
  // question data goes between them, so a piece may start or end in mid-sentence or with half a
  // bracket pair.
  QString q1, q2, q3, b1, b2, findings, f1, f2, f3;
};

// The returned reference stays valid for the whole program: the three sets are function-local
// statics, built together on the first call whichever kind is asked for.
const Pieces& piecesOf(BankKind kind) {
  static const Pieces ecg{
      QStringLiteral("【身份与回答约束】\n1. 在任何时候，绝对不要在回答开头自报姓名或进行多余的自我介绍，请直接给出客观精辟的解析。\n2. 严禁在波段时限、振幅区间使用半角字符 '~'，必须统一使用全角符号 '～'。\n\n【题目上下文】\n心电诊断："),
      QStringLiteral(")\n\n【解析规范】\n请针对这道心电图自测题进行精辟解析：\n1. 【核心心电征象与正确答案剖析】：用清晰准确的语言阐述为什么正确答案是 "),
      QStringLiteral("，结合该心电图的特征性波形改变进行剖析。\n2. 【干扰项鉴别与错因剖析】：逐一简明分析其他选项为什么不符合该心电图特征（指出其他选项常见于哪些心律失常或波形改变，帮助考生辨析混淆点）。\n3. 【临床秒杀技巧/鉴别口诀】：提供一条简明扼要的临床记忆点或鉴别口诀。\n"),
      QStringLiteral("【身份与回答约束】\n1. 在任何时候，绝对不要在回答开头自报姓名或进行多余的自我介绍（如“你好，我是...”等），请直接给出专业客观的心电解析。\n2. 严禁在波段时限、振幅区间使用半角字符 '~'，必须统一使用全角符号 '～'（例如 120～200 ms），严禁触发 Markdown 删除线横线排版错误！\n\n【特定题型要求：心电图精读】\n请直接基于给定的标准临床心电诊断进行顺推式讲解，展现出你根据心电图特征自然得出此诊断的严谨过程。\n【读片规范】\n这是一道临床心电图看图精读题。\n标准临床心电诊断："),
      QStringLiteral("\n\n请严格按照以下心电 5 步顺推法进行详细解析，每一部分单独成段，详细阐述：\n(1) 心律与节律分析（判断是窦性心律、异位心律还是心室传导分离）\n(2) 各波段与间期测量（P波时限/振幅、PR间期、QRS波群形态与时限、ST段有无移位、T波方向、QT间期）\n(3) 电轴与心室肥厚评估（肢体导联与胸导联电压、额面电轴倾向）\n(4) 特征性心电改变与异常定位（详细指出心肌缺血梗死定位、传导阻滞部位或心律失常机制）\n(5) 临床联系与处置要点（结合临床表现、病理生理及用药/急救原则进行考点拓展）\n"),
      QStringLiteral("核心心电改变："),
      QStringLiteral("你是一个资深的心电图与心电生理学专家导师。当前心电诊断为："), QStringLiteral("，核心改变为："),
      QStringLiteral("。请基于严谨的临床心电学知识，以专业、客观、精辟的口吻解答用户的追问。严禁使用英文半角波浪号 ~ 表示范围，统一使用 ～。")};
  // Here b2 ends inside an open bracket and the next piece starts by closing it, because the atlas
  // browse prompt repeats the diagnosis name between the two.
  static const Pieces atlas{
      QStringLiteral("【身份与回答约束】\n1. 在任何时候，绝对不要在回答开头自报姓名或进行多余的自我介绍，请直接给出客观精辟的解析。\n2. 遵循放射学惯例，即“图像左侧为解剖右侧，图像右侧为解剖左侧”。\n\n【题目上下文】\n诊断病名："),
      QStringLiteral(")\n\n【解析规范】\n请针对这道医学影像自测题进行精辟解析：\n1. 【核心影像征象与正确答案剖析】：用清晰准确的语言阐述为什么正确答案是 "),
      QStringLiteral("，结合该病典型的影像特征进行剖析。\n2. 【干扰项鉴别与错因剖析】：逐一简明分析其他选项为什么不符合该影像特征（指出其他选项常见于哪些病变或何种影像表现，帮助考生辨析混淆点）。\n3. 【临床秒杀技巧/避坑口诀】：提供一条简明扼要的临床记忆点或鉴别口诀。\n"),
      QStringLiteral("【身份与回答约束】\n1. 在任何时候，绝对不要在回答开头自报姓名或进行多余的自我介绍（如“你好，我是...”等），请直接给出解析。\n2. 遵循放射学惯例，即“图像的左侧代表患者的右侧，图像的右侧代表患者的左侧”。请在描述病变部位时，务必注意这种左右颠倒的映射关系，明确区分“图像左右”与“患者解剖左右”，避免方向混淆！\n\n【特定题型要求：看图题】\n请直接基于给定的标准病变诊断进行顺推式讲解，不要质疑诊断的准确性。\n【答题规范】\n这是一道纯图片的医学影像看图题。\n标准病变诊断："),
      QStringLiteral("\n\n1. 绝对不要在回答中表现出“我是看了文件名才知道答案的”，或者“从答案倒推过程”。\n2. 请首先直接报出正确诊断（即病变名称："),
      QStringLiteral("）。\n3. 然后严格按照以下5个步骤进行详细解析，每一块内容单独成段，详细描述：\n   (1) 判断影片类型（如X线、CT、MRI等，阐述属于什么序列或窗位、增强时期）\n   (2) 判断检查部位（如胸部、头颅、腹部等）\n   (3) 判断病变部位（具体在哪个解剖位置）\n   (4) 找出特征性改变（详细描述影像学上的密度/信号/形态/强化特点等特征表现）\n   (5) 联系相关知识点（结合临床表现、病理生理及鉴别诊断进行拓展）\n4. 在得出以上结论后，最后静默与标准答案进行核对。不要在输出中展现出与标准答案的冲突或核对过程。\n5. 【极其重要：方向判断】在医学影像中，遵循放射学惯例：“图像左侧为解剖右侧，图像右侧为解剖左侧”，请明确区分，避免混淆！\n总体而言就是展现出你独立根据五个步骤得到了答案，然后答案恰好和标准答案一致。\n"),
      QStringLiteral("你是一个资深的放射科与医学影像学专家导师。用户正在研读切片或刷题，当前病变名称为："),
      QStringLiteral("，核心影像征象为："),
      QStringLiteral("。请基于上述医学影像专业知识，以严谨、细致、客观的口吻解答用户的追问。")};
  static const Pieces pathology{
      QStringLiteral("【身份与回答约束】\n1. 在任何时候，绝对不要在回答开头自报姓名或进行多余的自我介绍，请直接给出客观精辟的解析。\n2. 严禁在数值区间、大小测量使用半角字符 '~'，必须统一使用全角符号 '～'。\n\n【题目上下文】\n病理诊断："),
      QStringLiteral(")\n\n【解析规范】\n请针对这道病理学自测题进行精辟解析：\n1. 【核心病理特征与正确答案剖析】：用清晰准确的语言阐述为什么正确答案是 "),
      QStringLiteral("，结合该病理图像的特征性镜下或大体改变进行剖析。\n2. 【干扰项鉴别与错因剖析】：逐一简明分析其他选项为什么不符合该图像特征（指出其他选项常见于哪些病理改变或组织学表现，帮助考生辨析混淆点）。\n3. 【临床秒杀技巧/鉴别口诀】：提供一条简明扼要的病理记忆点或鉴别口诀。\n"),
      QStringLiteral("【身份与回答约束】\n1. 在任何时候，绝对不要在回答开头自报姓名或进行多余的自我介绍（如“你好，我是...”等），请直接给出专业客观的病理诊断解析。\n2. 严禁在数值区间、大小测量使用半角字符 '~'，必须统一使用全角符号 '～'（例如 1～2 cm、40～60岁），严禁触发 Markdown 删除线横线排版错误！\n\n【特定题型要求：病理组织切片与标本精读】\n请直接基于给定的标准病理诊断进行顺推式讲解，展现出你根据镜下/大体病理特征自然得出此诊断的严谨过程。\n【读片规范】\n这是一道临床病理学镜下切片/大体标本精读题。\n标准病理学诊断："),
      QStringLiteral("\n\n请严格按照以下病理 5 步顺推法进行详细解析，每一部分单独成段，详细阐述：\n(1) 标本与切片类型判断（判断为大体病变标本、HE染色切片、特殊染色还是免疫组化IHC）\n(2) 低倍镜组织构型观察（阐述组织结构排列、被膜完整性、腺体/实性结构、极性方向）\n(3) 高倍镜细胞异型性分析（详细描述细胞核大小、核质比、核分裂象、胞浆特点、病理性异型特征）\n(4) 间质反应与特征性改变（描述间质纤维化、炎细胞浸润、淀粉样变、坏死类型、钙化砂砾体等）\n(5) 临床联系与鉴别诊断要点（结合临床预后、转移途径、执业医/考研考点及核心鉴别病种进行拓展）\n"),
      QStringLiteral("典型病理特征："),
      QStringLiteral("你是一个资深的病理学家导师。当前切片病理诊断为："), QStringLiteral("，典型特征为："),
      QStringLiteral("。请基于严谨的病理学和组织学专业知识，以专业、客观、精辟的口吻解答用户的追问。严禁使用英文半角波浪号 ~ 表示范围，统一使用 ～。")};
  switch (kind) {
    case BankKind::Ecg: return ecg;
    case BankKind::Atlas: return atlas;
    case BankKind::Pathology: return pathology;
  }
  // Reached only for a value outside the three enumerators; it then gets the ECG texts.
  return ecg;
}

// Atlas replies pass through unchanged; the atlas pieces, unlike the other two sets, give the
// model no rule about the half-width tilde.
QString clean(BankKind kind, const QString& text) {
  return kind == BankKind::Atlas ? text : sanitizeBankMarkdown(text);
}

base::Json toJson(const std::vector<AiMessage>& messages) {
  base::Json list = base::Json::array();
  for (const AiMessage& m : messages) list.push_back({{"role", m.role.toStdString()}, {"content", m.content.toStdString()}});
  return list;
}

// Empty result when the reply is not an object or its "content" is missing or not a string. An
// empty string still counts as content, and each caller chooses its own fallback.
std::optional<QString> contentOf(const base::Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto it = reply.find("content");
  if (it == reply.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QString sanitizeBankMarkdown(const QString& text) {
  if (text.isEmpty()) return text;
  QString wide = text;
  // Widening comes first so that the loop below has one character to look for: "~~" and a mixed
  // "~～" both become "～～" and then "～".
  wide.replace(QChar(0x7E), QChar(0xFF5E));
  QString out;
  out.reserve(wide.size());
  for (qsizetype i = 0; i < wide.size(); ++i) {
    if (wide[i] == QChar(0xFF5E) && i + 1 < wide.size() && wide[i + 1] == QChar(0xFF5E)) {
      out += QChar(0xFF5E);
      // Skips the second half of the pair, so pairs don't overlap: three tildes in a row give two
      // wide ones, and four also give two.
      ++i;
    } else {
      out += wide[i];
    }
  }
  return out;
}

// The verdict is taken from the caller, not worked out from the labels. With an empty label the
// choice line holds just the bracketed verdict, whose closing bracket is the first character of
// q2.
QString quizExplanationPrompt(const BankQuestion& q, const QString& chosenLabel, bool answeredCorrectly) {
  const Pieces& p = piecesOf(q.kind);
  QStringList lines;
  for (const BankOption& o : q.options) lines << o.label + QStringLiteral(". ") + o.text;
  const QString correctLabel = q.correctOptionLabel();
  return p.q1 + q.featureName + QStringLiteral("\n题目问题：") + q.question + QStringLiteral("\n选项列表：\n") +
         lines.join(QLatin1Char('\n')) + QStringLiteral("\n正确答案：") + correctLabel + QStringLiteral(" (") +
         q.correctAnswerText + QStringLiteral(")\n用户选择：") + chosenLabel + QStringLiteral(" (") +
         (answeredCorrectly ? QStringLiteral("作答正确") : QStringLiteral("作答错误")) + p.q2 + correctLabel + p.q3;
}

QString browseExplanationPrompt(const BankQuestion& q) {
  const Pieces& p = piecesOf(q.kind);
  if (q.kind == BankKind::Atlas) {
    // For the atlas the correct answer text serves as the imaging sign, as it does in the
    // follow-up prompt.
    const QString sign = q.correctAnswerText.isEmpty() ? QString() : QStringLiteral("典型影像征象：") + q.correctAnswerText;
    return p.b1 + q.featureName + QStringLiteral("\n") + sign + p.b2 + q.featureName + p.findings;
  }
  // Left out when it would only repeat the diagnosis already given on the line before. The line
  // breaks around it stay, so an omitted answer leaves a blank line.
  const QString answer = !q.correctAnswerText.isEmpty() && q.correctAnswerText != q.featureName
                             ? QStringLiteral("参考答案项：") + q.correctAnswerText
                             : QString();
  const QString findings = q.features.isEmpty() ? QString() : p.findings + q.features;
  return p.b1 + q.featureName + QStringLiteral("\n") + answer + QStringLiteral("\n") + findings + p.b2;
}

QString followUpSystemPrompt(const BankQuestion& q) {
  const Pieces& p = piecesOf(q.kind);
  return p.f1 + q.featureName + p.f2 + (q.kind == BankKind::Atlas ? q.correctAnswerText : q.features) + p.f3;
}

BankAiChats::BankAiChats(Send send, QObject* parent) : QObject(parent), send_(std::move(send)) {}

// Closes the scope while the members still exist, since the running coroutines use the sender,
// both maps and the signal.
BankAiChats::~BankAiChats() { scope_.close(); }

const std::vector<AiMessage>& BankAiChats::chat(const QString& id) const {
  // Gives the returned reference something to refer to for an unknown id; looking up adds no entry
  // to the map.
  static const std::vector<AiMessage> none;
  const auto it = chats_.constFind(id);
  return it == chats_.constEnd() ? none : *it;
}

void BankAiChats::explain(const BankQuestion& q, ExplanationKind kind, const QString& chosenLabel,
                          bool answeredCorrectly, bool retry) {
  if (isLoading(q.id)) return;
  // Any stored message counts, including an error text from a failed attempt, so asking again
  // after a failure needs `retry`.
  if (!retry && !chat(q.id).empty()) return;
  // A retry drops the follow-ups too, not just the old explanation.
  chats_[q.id].clear();
  // Set before the signal and the spawn: listeners then see an empty, loading chat, and a
  // finishing coroutine's reset can't be overwritten here.
  loading_[q.id] = true;
  Q_EMIT changed(q.id);
  const QString prompt =
      kind == ExplanationKind::Quiz ? quizExplanationPrompt(q, chosenLabel, answeredCorrectly) : browseExplanationPrompt(q);
  base::Json messages = base::Json::array();
  messages.push_back({{"role", "user"}, {"content", prompt.toStdString()}});
  scope_.spawn(runExplanation(q.id, q.kind, std::move(messages)));
}

bool BankAiChats::followUp(const BankQuestion& q, const QString& text) {
  const QString asked = text.trimmed();
  // Also refuses while a request for this question is in flight, so false doesn't always mean
  // blank text.
  if (asked.isEmpty() || isLoading(q.id)) return false;
  std::vector<AiMessage>& list = chats_[q.id];
  list.push_back({QStringLiteral("user"), asked});
  loading_[q.id] = true;
  Q_EMIT changed(q.id);
  base::Json messages = base::Json::array();
  // The system message is made for this request and not stored, so the chat holds only user and
  // assistant entries. A first question after an explanation sends three messages: system, the
  // explanation, the question. The prompt that produced the explanation is not among them.
  messages.push_back({{"role", "system"}, {"content", followUpSystemPrompt(q).toStdString()}});
  for (const auto& m : toJson(list)) messages.push_back(m);
  scope_.spawn(runFollowUp(q.id, q.kind, std::move(messages)));
  return true;
}

base::Task<> BankAiChats::runExplanation(QString id, BankKind kind, base::Json messages) {
  QString reply;
  try {
    base::Task<base::Json> sending = send_(std::move(messages), model_);
    const base::Json result = co_await std::move(sending);
    const std::optional<QString> content = contentOf(result);
    // Only absent or non-string content gives the failure text; an empty string is stored as an
    // empty reply.
    reply = content ? clean(kind, *content) : QStringLiteral("解析生成失败，请稍后重试");
  } catch (...) {
    reply = QStringLiteral("解析生成异常：") + base::describeException(std::current_exception());
  }
  // Replaces the whole list; no follow-up can be lost, because they are refused while the question
  // is loading.
  chats_[id] = {AiMessage{QStringLiteral("assistant"), reply}};
  // Cleared before the signal, so a listener may start the next request straight away.
  loading_[id] = false;
  Q_EMIT changed(id);
}

base::Task<> BankAiChats::runFollowUp(QString id, BankKind kind, base::Json messages) {
  QString reply;
  try {
    base::Task<base::Json> sending = send_(std::move(messages), model_);
    const base::Json result = co_await std::move(sending);
    // Missing content becomes an empty reply here, without the failure text the explanation uses.
    reply = clean(kind, contentOf(result).value_or(QString()));
  } catch (...) {
    reply = QStringLiteral("追问异常：") + base::describeException(std::current_exception());
  }
  // Appended after the question it answers. An error text is stored the same way and so goes out
  // with the next follow-up as part of the conversation.
  chats_[id].push_back({QStringLiteral("assistant"), reply});
  loading_[id] = false;
  Q_EMIT changed(id);
}

}  // namespace hz::banks

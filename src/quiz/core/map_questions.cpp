/*
 * Builds the prompts that ask an AI for questions on a mind map, checks its reply, and turns the
 * items into a question set ready to store. The kind decides the prompt wording, the label in the
 * set's name and whether stems get a prefix. Items that pass readMapQuestionReply are meant for
 * mapQuestionSet, which gives out the ids and copies the set's details into each question. Nothing
 * is sent or stored here, and a malformed reply throws QuizRecordError.
 */
#include "quiz/core/map_questions.h"

#include "base/json.h"

#include <QRegularExpression>
#include <QUuid>

namespace hz::quiz {

namespace {

using base::Json;

QString freshQuestionId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// An option is either a plain string or an object whose label and text are both strings; {"label":
// 1, "text": "x"} fails because its label is a number.
bool optionIsReadable(const Json& option) {
  if (option.is_string()) return true;
  if (!option.is_object()) return false;
  const auto label = option.find("label");
  const auto text = option.find("text");
  return label != option.end() && label->is_string() && text != option.end() && text->is_string();
}

}  // namespace

// Any other type, an empty one included, counts as single, so this never fails.
MapQuestionKind mapQuestionKind(const QString& type) {
  if (type == QLatin1String("multi")) return MapQuestionKind::multi;
  if (type == QLatin1String("caseStudy")) return MapQuestionKind::caseStudy;
  return MapQuestionKind::single;
}

QString mapQuestionKindLabel(MapQuestionKind kind) {
  switch (kind) {
    case MapQuestionKind::multi: return QStringLiteral("多选题");
    case MapQuestionKind::caseStudy: return QStringLiteral("病例分析题");
    // With no default case, a compiler's switch warning can point here when a kind is added;
    // single leaves the switch for the return below.
    case MapQuestionKind::single: break;
  }
  return QStringLiteral("单选题");
}

QString mapQuestionPrompt(MapQuestionKind kind, int count, const QString& requirement, const QString& outline) {
  const bool clinical = kind == MapQuestionKind::caseStudy;
  QString p = clinical ? QStringLiteral("根据以下医学思维导图的核心疾病或病理机制，生成 %1 道临床执业医师考试级别的【病例分析题 (A3/A4型题)】。\n").arg(count)
                       : QStringLiteral("根据以下医学思维导图内容，生成 %1 道标准的西医综合/执医考试【多选题 (X型题)】。\n").arg(count);
  // The requirement and the outline are appended, never passed through arg(), so a "%1" inside
  // them stays as written. A requirement of only spaces adds no line.
  if (!requirement.trimmed().isEmpty()) p += QStringLiteral("考生/导师特别要求：") + requirement.trimmed() + QLatin1Char('\n');
  // The sample's keys are a contract with the reading side: `options` must pass optionIsReadable,
  // and `answer` and `explanation` are read by name in mapQuestionSet. Change the samples and the
  // readers together. The last line introduces the outline, which has to follow it directly.
  const QStringList lines =
      clinical ? QStringList{QStringLiteral("每道题包含真实的临床主诉与查体检查病史，以及 4 个选项（A/B/C/D）和详细临床解析。"),
                             QStringLiteral("请严格返回 JSON 数组格式："),
                             QStringLiteral("["),
                             QStringLiteral("  {"),
                             QStringLiteral("    \"question\": \"【病例摘要】患者女，52岁...【问题】为明确诊断，首选的辅助检查是？\","),
                             QStringLiteral("    \"options\": ["),
                             QStringLiteral("      {\"label\": \"A\", \"text\": \"...\"},"),
                             QStringLiteral("      {\"label\": \"B\", \"text\": \"...\"},"),
                             QStringLiteral("      {\"label\": \"C\", \"text\": \"...\"},"),
                             QStringLiteral("      {\"label\": \"D\", \"text\": \"...\"}"),
                             QStringLiteral("    ],"),
                             QStringLiteral("    \"answer\": \"A\","),
                             QStringLiteral("    \"explanation\": \"临床鉴别与治疗指南解析...\""),
                             QStringLiteral("  }"),
                             QStringLiteral("]"),
                             QStringLiteral("思维导图内容：")}
               : QStringList{QStringLiteral("每道题必须有 4 个选项（A/B/C/D），正确答案包含 2 个或以上选项。"),
                             QStringLiteral("请严格返回符合格式的 JSON 数组："),
                             QStringLiteral("["),
                             QStringLiteral("  {"),
                             QStringLiteral("    \"question\": \"题干内容...\","),
                             QStringLiteral("    \"options\": ["),
                             QStringLiteral("      {\"label\": \"A\", \"text\": \"选项A内容\"},"),
                             QStringLiteral("      {\"label\": \"B\", \"text\": \"选项B内容\"},"),
                             QStringLiteral("      {\"label\": \"C\", \"text\": \"选项C内容\"},"),
                             QStringLiteral("      {\"label\": \"D\", \"text\": \"选项D内容\"}"),
                             QStringLiteral("    ],"),
                             QStringLiteral("    \"answer\": \"ABC\","),
                             QStringLiteral("    \"explanation\": \"详尽的医学解析与机制说明...\""),
                             QStringLiteral("  }"),
                             QStringLiteral("]"),
                             QStringLiteral("思维导图内容：")};
  for (const QString& line : lines) p += line + QLatin1Char('\n');
  return p + outline + QLatin1Char('\n');
}

QString mapQuestionSystemPrompt(MapQuestionKind kind) {
  return kind == MapQuestionKind::caseStudy ? QStringLiteral("你是一名资深临床医学主考官，请严格返回标准 JSON 数组。")
                                            : QStringLiteral("你是一名资深医学命题专家，请仅输出标准 JSON 数组，不带 markdown 代码块。");
}

std::vector<base::Json> readMapQuestionReply(const QString& reply) {
  static const QRegularExpression fence(QStringLiteral("```(json)?"));
  QString text = reply;
  // Takes out the opening and closing marks of a code fence, with or without the json tag, because
  // the parser needs the bare array. The trim after it drops the line breaks they leave.
  text.remove(fence);
  const std::optional<Json> list = base::parseJson(text.trimmed());
  if (!list || !list->is_array()) throw QuizRecordError("回复不是 JSON 数组");
  std::vector<Json> out;
  for (const Json& item : *list) {
    // One bad item refuses the whole reply instead of being skipped, so the caller gets every item
    // or an exception.
    if (!item.is_object()) throw QuizRecordError("回复中的题目不是对象");
    // Only options that are present are checked; an item without the key passes.
    if (const auto options = item.find("options"); options != item.end()) {
      if (!options->is_array()) throw QuizRecordError("题目的选项不是列表");
      for (const Json& o : *options)
        if (!optionIsReadable(o)) throw QuizRecordError("题目的选项缺少 label 或 text");
    }
    out.push_back(item);
  }
  return out;
}

MapQuestionSet mapQuestionSet(MapQuestionKind kind, const std::vector<base::Json>& items, const QString& title,
                              const QString& bookTitle, const QString& chapterTitle, const QString& customPrompt,
                              qint64 nowMs) {
  MapQuestionSet out;
  AiCollection& set = out.set;
  // Made before the loop, since each question points back to the set through this id.
  set.id = freshQuestionId();
  set.type = kSetQuiz;
  set.name = title + QStringLiteral(" (") + mapQuestionKindLabel(kind) + QLatin1Char(')');
  set.bookTitle = bookTitle;
  set.chapterTitle = chapterTitle.isEmpty() ? kDefaultChapter : chapterTitle;
  set.nodeTitle = title;
  set.customPrompt = customPrompt;
  // This matches the questions made, because the loop below adds one for each item or throws.
  set.count = static_cast<int>(items.size());
  set.createdAt = nowMs;
  for (const Json& item : items) {
    // The items can be any JSON the caller passes, not just what readMapQuestionReply has checked,
    // so the check is made again.
    if (!item.is_object()) throw QuizRecordError("回复中的题目不是对象");
    // An item without a stem is still stored, with an empty one.
    QuizQuestion q = questionFromNoteItem(item).value_or(QuizQuestion{});
    // When no question could be read, `q` is a default one, so the answer and the explanation are
    // taken straight from the item to keep them from being lost.
    if (q.questionText.isEmpty()) {
      q.correctAnswer = base::jsonString(item, "answer").trimmed();
      q.aiExplanation = base::jsonString(item, "explanation");
    }
    // Replaces any id the item brought along, so replies that number their questions alike cannot
    // clash.
    q.id = freshQuestionId();
    // Copied from the set, not from the arguments, so an empty chapter title has already become
    // kDefaultChapter.
    q.bookTitle = set.bookTitle;
    q.chapterTitle = set.chapterTitle;
    q.nodeTitle = title;
    // Added only after the test for an empty stem, which the prefix would defeat. A stem "X" is
    // stored as "【多选题】X", and an item without a stem keeps the prefix alone.
    if (kind == MapQuestionKind::multi) q.questionText = QStringLiteral("【多选题】") + q.questionText;
    q.collectionId = set.id;
    q.createdAt = nowMs;
    out.questions.push_back(std::move(q));
  }
  return out;
}

}  // namespace hz::quiz

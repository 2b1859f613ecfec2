#include "library/core/note_opening.h"

#include "base/describe_exception.h"
#include "notes/core/note_search_text.h"

#include <QUuid>

namespace hz::library {

namespace {

using notes::memberOrNull;
using notes::valueText;

QString firstText(const Json& obj, std::initializer_list<const char*> keys, const QString& fallback) {
  for (const char* key : keys) {
    const Json v = memberOrNull(obj, key);
    if (!v.is_null()) return valueText(v);
  }
  return fallback;
}

std::vector<std::pair<QString, QString>> readOptions(const Json& value) {
  std::vector<std::pair<QString, QString>> out;
  Json list = value;
  if (value.is_string()) {
    list = Json::parse(value.get<std::string>(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
      for (const QString& line : base::toQt(value.get<std::string>()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) out.emplace_back(QString(), line);
      return out;
    }
  }
  if (!list.is_array()) return out;
  for (const Json& o : list) {
    if (o.is_object()) out.emplace_back(valueText(memberOrNull(o, "label")), valueText(memberOrNull(o, "text")));
    else out.emplace_back(QString(), valueText(o));
  }
  return out;
}


}  // namespace

OpenPlan planOpening(const Json& record, const QString& category, std::optional<int> matchedQuestionIndex) {
  OpenPlan plan;
  if (category == QStringLiteral("题目") && record.contains("kivrel")) {
    const Json stored = notes::decodedPart(record["kivrel"]);
    plan.storedList = stored.is_array() ? stored : Json::array();
    if (plan.storedList.empty()) {
      plan.kind = OpenKind::quizSheet;
      return plan;
    }
    plan.kind = OpenKind::quizPlayer;
    for (std::size_t i = 0; i < plan.storedList.size(); ++i) {
      Json& q = plan.storedList[i];
      if (!q.is_object()) continue;
      if (memberOrNull(q, "id").is_null())
        q["id"] = base::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
      PlayerQuestion p;
      p.id = valueText(q["id"]);
      p.questionText = firstText(q, {"questionText", "question", "title"}, QStringLiteral("无题目"));
      p.options = readOptions(memberOrNull(q, "options"));
      p.correctAnswer = firstText(q, {"correctAnswer", "answer"}, QString());
      p.aiExplanation = firstText(q, {"aiExplanation", "explanation"}, QString());
      plan.questions.push_back(std::move(p));
      plan.storedIndex.push_back(static_cast<int>(i));
    }
    // The hit names a position in the stored list; the player counts only the questions.
    if (matchedQuestionIndex) {
      for (std::size_t p = 0; p < plan.storedIndex.size(); ++p)
        if (plan.storedIndex[p] == *matchedQuestionIndex) plan.startIndex = static_cast<int>(p);
    }
    return plan;
  }
  if (category == QStringLiteral("闪卡") && (record.contains("flashcards") || record.contains("tesk"))) {
    plan.kind = OpenKind::flashcardReview;
    return plan;
  }
  plan.kind = OpenKind::editor;
  if (record.contains("ravel")) {
    const Json& ravel = record["ravel"];
    plan.editorContent = ravel.is_string() ? base::toQt(ravel.get<std::string>()) : base::dumpJsonText(ravel);
  } else {
    plan.editorContent = base::dumpJsonText(record);
  }
  return plan;
}

bool applyAnswer(Json& storedList, const std::vector<int>& storedIndex, int position, bool correct) {
  if (position < 0 || position >= static_cast<int>(storedIndex.size())) return false;
  const int i = storedIndex[static_cast<std::size_t>(position)];
  if (!storedList.is_array() || i < 0 || i >= static_cast<int>(storedList.size())) return false;
  Json& q = storedList[static_cast<std::size_t>(i)];
  if (!q.is_object()) return false;
  q["isCorrect"] = correct;
  q["userAnswer"] = correct ? "correct" : "wrong";
  return true;
}

base::Task<bool> storeAnswers(notes::StorageService& store, QString book, QString chapter, QString node,
                              Json storedList) {
  const notes::NoteAddress a{book, chapter, node};
  const auto record = co_await store.loadContent(a.bookTitle, a.chapterTitle, a.nodeTitle);
  if (!record) co_return false;
  notes::NotePatch patch;
  patch.kivrel = base::toStd(base::dumpJsonText(storedList));
  co_await store.mergeSaveContent(a.bookTitle, a.chapterTitle, a.nodeTitle, std::move(patch));
  co_return true;
}

}  // namespace hz::library

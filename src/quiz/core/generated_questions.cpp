/*
 * Turns questions written by an AI into one question set with its bank rows, then stores both
 * through the operation registry. saveGeneratedQuestions drives the rest: generatedSetInfo checks
 * the arguments, generatedSet builds the JSON without storing anything, and two registry
 * operations do the writing and the cleanup. The creation time is the common source of the set's
 * id and the rows' ids.
 */
#include "quiz/core/generated_questions.h"

#include "base/log.h"
#include "engine/operation_registry.h"

namespace hz::quiz {

using base::Json;

GeneratedSetInfo generatedSetInfo(const Json& arguments) {
  if (!arguments.is_object() || !arguments.contains("questions") || !arguments.at("questions").is_array())
    throw engine::OperationError("the argument questions is not a list");
  // Nothing is converted here: a time given as text or as a floating-point number is refused like
  // a missing one.
  if (!arguments.contains("createdAt") || !arguments.at("createdAt").is_number_integer())
    throw engine::OperationError("the argument createdAt is not a moment");
  GeneratedSetInfo info;
  info.name = engine::textArgument(arguments, "name", true);
  info.customPrompt = engine::textArgument(arguments, "customPrompt", false);
  info.nodeTitle = engine::textArgument(arguments, "nodeTitle", false);
  info.bookTitle = engine::textArgument(arguments, "bookTitle", false);
  info.createdAt = arguments.at("createdAt").get<qint64>();
  return info;
}

GeneratedSet generatedSet(const Json& questions, const GeneratedSetInfo& info) {
  const qint64 ms = info.createdAt;
  const QString setId = QStringLiteral("wf_quiz_%1").arg(ms);
  GeneratedSet out;
  for (size_t i = 0; i < questions.size(); ++i) {
    const Json& q = questions[i];
    if (!q.is_object()) continue;
    const QString text = base::jsonValueText(q.value("question", Json())).trimmed();
    Json options = Json::array();
    if (auto it = q.find("options"); it != q.end() && it->is_array()) {
      for (const Json& o : *it) {
        if (o.is_object())
          options.push_back(Json{{"label", base::toStd(o.contains("label") ? base::jsonValueText(o["label"]) : QStringLiteral("A"))},
                                 {"text", base::toStd(o.contains("text") ? base::jsonValueText(o["text"]) : QString())}});
        else
          options.push_back(Json{{"label", "A"}, {"text", base::toStd(base::jsonValueText(o))}});
      }
    }
    // The text is already trimmed, so a question of nothing but spaces is dropped as well.
    if (text.isEmpty() || options.size() < 2) continue;
    Json row = Json::object();
    // `i` counts the questions handed in, not the rows kept: when the second of three is dropped,
    // the ids end in _0 and _2.
    row["id"] = base::toStd(QStringLiteral("ai_q_%1_%2").arg(ms).arg(i));
    row["bookTitle"] = base::toStd(info.bookTitle);
    row["chapterTitle"] = "自动化智能生成";
    row["nodeTitle"] = base::toStd(info.nodeTitle);
    row["questionText"] = base::toStd(text);
    // The options go into the row as JSON text, not as a nested array.
    row["options"] = base::toStd(base::dumpJsonText(options));
    row["correctAnswer"] = base::toStd(q.contains("answer") ? base::jsonValueText(q["answer"]) : QStringLiteral("A"));
    row["aiExplanation"] = base::toStd(q.contains("explanation") ? base::jsonValueText(q["explanation"]) : QString());
    row["collectionId"] = base::toStd(setId);
    row["createdAt"] = ms;
    out.rows.push_back(std::move(row));
    out.texts.push_back(base::toStd(text));
  }
  // Counted after the drops, so the name and the count agree with the rows: five questions with
  // two dropped give "... (3道)" and a count of 3.
  const int n = int(out.rows.size());
  out.set = Json{{"id", base::toStd(setId)},
                 {"type", "quiz"},
                 {"name", base::toStd(QStringLiteral("%1 (%2道)").arg(info.name).arg(n))},
                 {"bookTitle", base::toStd(info.bookTitle)},
                 {"chapterTitle", "自动化出题"},
                 {"nodeTitle", base::toStd(info.nodeTitle)},
                 {"customPrompt", base::toStd(info.customPrompt)},
                 {"count", n},
                 {"createdAt", ms}};
  return out;
}

base::Task<Json> saveGeneratedQuestions(engine::OperationRegistry& operations, Json arguments) {
  // Read first, so a bad argument throws before anything is stored.
  const GeneratedSetInfo info = generatedSetInfo(arguments);
  GeneratedSet made = generatedSet(arguments.at("questions"), info);
  if (made.rows.empty()) co_return Json{{"count", 0}};
  const Json setId = made.set.at("id");
  // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
  // cleanup runs after the block.
  std::exception_ptr failure;
  try {
    auto saving = operations.call(QStringLiteral("quiz.saveQuestionSet"), Json{{"set", made.set}, {"questions", made.rows}});
    co_await std::move(saving);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A set cut off in the middle is removed, so the bank never shows half a quiz.
    try {
      auto removing = operations.call(QStringLiteral("quiz.removeQuestionSet"), Json{{"id", setId}});
      co_await std::move(removing);
    } catch (...) {
      // A failed cleanup is only logged, so that the caller still gets the error of the save,
      // which is the one that explains what went wrong.
      base::logLine(QStringLiteral("QuizBank"), QStringLiteral("未能移除写了一半的题组 ") + base::toQt(setId.get<std::string>()));
    }
    std::rethrow_exception(failure);
  }
  // Taken before the rows are moved into the answer.
  const int n = int(made.rows.size());
  co_return Json{{"collectionId", setId}, {"count", n}, {"questions", std::move(made.texts)}, {"studyQuestions", std::move(made.rows)}};
}

}  // namespace hz::quiz

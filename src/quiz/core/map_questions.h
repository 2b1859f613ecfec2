#pragma once

// Questions written by the AI from a mind map: the three kinds, the prompts of the kinds the
// page asks the model for itself, the reading of a reply, and the set a run stores.
#include "base/json_fwd.h"
#include "quiz/core/quiz_records.h"

#include <QString>

#include <vector>

namespace hz::quiz {

enum class MapQuestionKind { single, multi, caseStudy };

// "multi" and "caseStudy"; anything else is single choice.
MapQuestionKind mapQuestionKind(const QString& type);
// "单选题", "多选题" or "病例分析题".
QString mapQuestionKindLabel(MapQuestionKind kind);

// The user prompt and the system prompt of a multiple-choice or clinical-case run on the
// map's Markdown outline; a blank requirement adds no requirement line.
QString mapQuestionPrompt(MapQuestionKind kind, int count, const QString& requirement, const QString& outline);
QString mapQuestionSystemPrompt(MapQuestionKind kind);

// A multiple-choice or clinical-case reply: code fences removed wherever they are, then a
// JSON array of question objects whose options are {label, text} texts (or plain texts).
// Throws QuizRecordError for anything else.
std::vector<base::Json> readMapQuestionReply(const QString& reply);

struct MapQuestionSet {
  AiCollection set;
  std::vector<QuizQuestion> questions;  // in reply order
};

// The set and questions a run stores for the reply `items`: set named "<title> (<kind>)",
// an empty book title and the default chapter when the map has none, each question with a
// fresh id and the set's time; multiple-choice stems start with "【多选题】". Throws
// QuizRecordError for an item that is not an object.
MapQuestionSet mapQuestionSet(MapQuestionKind kind, const std::vector<base::Json>& items, const QString& title,
                              const QString& bookTitle, const QString& chapterTitle, const QString& customPrompt,
                              qint64 nowMs);

}  // namespace hz::quiz

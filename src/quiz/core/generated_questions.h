#pragma once

// Questions an AI wrote ({question, options, answer, explanation}, as the generators return
// them) stored as one question set: the bank's rows are made here, so a caller hands over the
// questions and never writes a table row itself.
#include "base/json.h"
#include "base/task.h"

#include <QString>

namespace hz::engine { class OperationRegistry; }

namespace hz::quiz {

struct GeneratedSetInfo {
  QString name;  // the set's name before its count: "自动化出题：内科学 A1单选题"
  QString customPrompt, nodeTitle, bookTitle;
  qint64 createdAt = 0;  // milliseconds; also names the set ("wf_quiz_<ms>") and its questions
};

// Reads the arguments of "quiz.saveGeneratedQuestions": {questions, name, customPrompt,
// nodeTitle, bookTitle, createdAt}; OperationError for arguments it cannot take.
GeneratedSetInfo generatedSetInfo(const base::Json& arguments);

// The set and its rows, in the bank's map form; questions without a text or with fewer than two
// options are left out, and the rest keep their places in the ids. Empty rows: nothing usable.
struct GeneratedSet {
  base::Json set;
  base::Json rows = base::Json::array();
  base::Json texts = base::Json::array();  // the questions' texts, in order
};
GeneratedSet generatedSet(const base::Json& questions, const GeneratedSetInfo& info);

// Stores the set through "quiz.saveQuestionSet"; a set cut off in the middle is removed through
// "quiz.removeQuestionSet" and the failure passes on. Answers {collectionId, count, questions
// (texts), studyQuestions (rows)}, or {count: 0} when no question was usable (nothing stored).
base::Task<base::Json> saveGeneratedQuestions(engine::OperationRegistry& operations, base::Json arguments);

}  // namespace hz::quiz

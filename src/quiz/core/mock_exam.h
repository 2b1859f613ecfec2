#pragma once

// The mock licensing exam's paper: the systems it covers, its sizes and minutes, and how
// the AI's items become a question set of type "exam_paper" in the bank.
#include "base/json_fwd.h"
#include "quiz/core/quiz_records.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <vector>

namespace hz::quiz {

inline const QString kExamBookTitle = QStringLiteral("国家临床执业医师模拟考");

// The ten systems, in the order offered; the first is chosen at first.
const QStringList& examSystems();
// The paper sizes offered, smallest first.
inline constexpr int kExamSizes[] = {20, 50, 150};

// 20 minutes up to 20 questions, 50 up to 50, else 150.
int examMinutesFor(int questionCount);
// The system's text up to its first space.
QString examShortName(const QString& system);
// "执考全真模考 · <short name> (<n>题)".
QString examPaperName(const QString& system, int questionCount);

// A generated item as a question of the paper: labels and the answer upper-cased, "A" when
// the answer is missing, no options when they are missing. Throws QuizRecordError for an
// item that is not an object.
QuizQuestion examQuestionFromItem(const base::Json& item, const QString& id, const QString& system,
                                  const QString& collectionId, qint64 createdAt);

struct ExamPaper {
  AiCollection set;
  std::vector<QuizQuestion> questions;
};

// The set and its questions for the items received; `newId` gives a fresh id each call.
ExamPaper buildExamPaper(const std::vector<base::Json>& items, const QString& system, qint64 now,
                         const std::function<QString()>& newId);

}  // namespace hz::quiz

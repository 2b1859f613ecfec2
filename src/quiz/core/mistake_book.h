#pragma once

// Where the questions the user last answered wrongly came from (the mistake book's
// question-bank folders), and their subjects. Reads only; writes nothing.
#include "base/task.h"
#include "quiz/core/quiz_records.h"

#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace hz::seams { class StudySpacesSeam; }

namespace hz::quiz {

class QuizDatabase;
class QuizService;

// In this order everywhere: every result and the folders of the mistake book.
enum class QuizMistakeSource { mindMap, tovikQa, notebook, exam, automation };

inline constexpr QuizMistakeSource kAllMistakeSources[] = {QuizMistakeSource::mindMap, QuizMistakeSource::tovikQa,
                                                          QuizMistakeSource::notebook, QuizMistakeSource::exam,
                                                          QuizMistakeSource::automation};

inline const QString kAutomationSetPrefix = QStringLiteral("wf_quiz_");
inline const QString kAssistantQuizChapter = QStringLiteral("芮可问答");
inline const QString kNoSubject = QStringLiteral("未分科目");

// The folder title of a source in the mistake book.
QString mistakeSourceTitle(QuizMistakeSource source);

// Insertion-ordered lists keyed by source (all five, in order) or by subject.
using MistakesBySource = std::vector<std::pair<QuizMistakeSource, std::vector<QuizQuestion>>>;
using MistakesBySubject = std::vector<std::pair<QString, std::vector<QuizQuestion>>>;

class MistakeBookService {
 public:
  // The bank's wrong questions (newest wrong answer first) by source. `spaces` may be null
  // (no study spaces in this window); a failure to read them is logged and the questions of
  // study-space quizzes fall to another source. Database errors reach the caller.
  static base::Task<MistakesBySource> quizMistakesBySource(QuizDatabase& db, seams::StudySpacesSeam* spaces);
  // The same, read through the window's question bank.
  static base::Task<MistakesBySource> quizMistakesBySource(QuizService& quizzes, seams::StudySpacesSeam* spaces);
  // The first matching rule decides: automation set, assistant chapter, exam paper, study
  // space quiz, else mind map.
  static QuizMistakeSource classify(const QuizQuestion& question, const QSet<QString>& examCollectionIds,
                                    const QSet<QString>& notebookQuizIds);
  // By trimmed book title ("未分科目" when blank); subjects in order of first appearance.
  static MistakesBySubject groupBySubject(const std::vector<QuizQuestion>& questions);
};

}  // namespace hz::quiz

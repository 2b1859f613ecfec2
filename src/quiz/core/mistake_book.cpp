/*
 * Sorts the questions last answered wrongly into folders by where they came from and, separately,
 * by subject. Both quizMistakesBySource overloads read the wrong questions and the exam papers
 * first, then pass them to sortBySource, which gathers the quiz ids of the study spaces and asks
 * classify about each question. groupBySubject works on whatever list it is given and shares no
 * state with that path.
 */
#include "quiz/core/mistake_book.h"

#include "base/log.h"
#include "quiz/core/quiz_database.h"
#include "quiz/core/quiz_service.h"
#include "seams/core/study_space_seams.h"

#include <algorithm>
#include <iterator>

namespace hz::quiz {

QString mistakeSourceTitle(QuizMistakeSource source) {
  switch (source) {
    case QuizMistakeSource::mindMap: return QStringLiteral("导图出题");
    case QuizMistakeSource::tovikQa: return QStringLiteral("芮可问答小测");
    case QuizMistakeSource::notebook: return QStringLiteral("研读空间测验");
    case QuizMistakeSource::exam: return QStringLiteral("执医模考");
    case QuizMistakeSource::automation: return QStringLiteral("自动化出题");
  }
  return {};
}

QuizMistakeSource MistakeBookService::classify(const QuizQuestion& question, const QSet<QString>& examCollectionIds,
                                               const QSet<QString>& notebookQuizIds) {
  // The order settles overlaps: a question of an automation set whose chapter is the assistant's
  // counts as automation, because its set id is tested first.
  if (question.collectionId.startsWith(kAutomationSetPrefix)) return QuizMistakeSource::automation;
  if (question.chapterTitle == kAssistantQuizChapter) return QuizMistakeSource::tovikQa;
  if (examCollectionIds.contains(question.collectionId)) return QuizMistakeSource::exam;
  // A question outside any set has an empty collection id; the first test keeps it from matching a
  // study space artifact whose refId is an empty text.
  if (!question.collectionId.isEmpty() && notebookQuizIds.contains(question.collectionId)) return QuizMistakeSource::notebook;
  return QuizMistakeSource::mindMap;
}

MistakesBySubject MistakeBookService::groupBySubject(const std::vector<QuizQuestion>& questions) {
  MistakesBySubject out;
  for (const QuizQuestion& q : questions) {
    QString subject = q.bookTitle.trimmed();
    if (subject.isEmpty()) subject = kNoSubject;
    // A linear search over a vector keeps the order of first appearance. Titles "内科 ", "外科", "内科"
    // give two entries, 内科 with two questions and then 外科 with one.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == subject; });
    if (it == out.end()) {
      out.emplace_back(subject, std::vector<QuizQuestion>{});
      // emplace_back may move the vector's storage, which would leave the old iterator dangling,
      // so it is taken anew.
      it = std::prev(out.end());
    }
    it->second.push_back(q);
  }
  return out;
}

namespace {

// The lists are taken by value because the coroutine can suspend while the study spaces load.
// `spaces` is a bare pointer and must live until the task ends.
base::Task<MistakesBySource> sortBySource(std::vector<QuizQuestion> wrong, std::vector<AiCollection> exams,
                                          seams::StudySpacesSeam* spaces) {
  QSet<QString> examIds;
  for (const AiCollection& set : exams) examIds.insert(set.id);
  QSet<QString> notebookIds;
  if (spaces) {
    try {
      const std::vector<seams::StudySpace> list = co_await spaces->loadNotebooks();
      for (const seams::StudySpace& space : list)
        for (const seams::StudySpaceArtifact& a : space.artifacts)
          if (a.type == QStringLiteral("quiz") && a.refId) notebookIds.insert(*a.refId);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[MistakeBook] 读取学习空间失败，学习空间的错题暂归入导图出题: ") + QString::fromUtf8(e.what()));
    }
  }
  MistakesBySource out;
  // The next loop indexes `out` by the enum's value (exam is 3), so kAllMistakeSources must list
  // every enumerator in declaration order; a new source goes into both at the same place. Folders
  // without questions stay in the result as empty lists.
  for (QuizMistakeSource s : kAllMistakeSources) out.emplace_back(s, std::vector<QuizQuestion>{});
  for (const QuizQuestion& q : wrong)
    out[static_cast<size_t>(MistakeBookService::classify(q, examIds, notebookIds))].second.push_back(q);
  co_return out;
}

}  // namespace

base::Task<MistakesBySource> MistakeBookService::quizMistakesBySource(QuizDatabase& db, seams::StudySpacesSeam* spaces) {
  // Both reads are done before the first co_await, so `db` is not touched after a suspension.
  std::vector<QuizQuestion> wrong = db.getWrongQuestions();
  std::vector<AiCollection> exams = db.getCollections(kSetExamPaper);
  base::Task<MistakesBySource> sorted = sortBySource(std::move(wrong), std::move(exams), spaces);
  co_return co_await std::move(sorted);
}

base::Task<MistakesBySource> MistakeBookService::quizMistakesBySource(QuizService& quizzes, seams::StudySpacesSeam* spaces) {
  std::vector<QuizQuestion> wrong = quizzes.getWrongQuestions();
  std::vector<AiCollection> exams = quizzes.getCollections(kSetExamPaper);
  base::Task<MistakesBySource> sorted = sortBySource(std::move(wrong), std::move(exams), spaces);
  co_return co_await std::move(sorted);
}

}  // namespace hz::quiz

/*
 * Turns the AI's exam items into a question set for the bank. buildExamPaper makes the set first
 * and then runs each item through examQuestionFromItem, which copies the set's id, system and time
 * into the question. One item of the wrong shape throws and ends the whole paper, so a returned
 * paper has no gaps.
 */
#include "quiz/core/mock_exam.h"

#include "base/json.h"

namespace hz::quiz {

namespace {

// A missing key gives a null QString, so optional texts such as the explanation simply end up
// empty.
QString examItemText(const base::Json& item, const char* key) {
  const auto it = item.find(key);
  return it == item.end() ? QString() : base::jsonValueText(*it);
}

}  // namespace

const QStringList& examSystems() {
  static const QStringList systems = {
      QStringLiteral("临床综合全科 (执考标准配比)"), QStringLiteral("循环/心血管系统"),
      QStringLiteral("呼吸系统"),                   QStringLiteral("消化系统"),
      QStringLiteral("泌尿与男性生殖系统"),         QStringLiteral("女性生殖系统 (妇产科)"),
      QStringLiteral("儿科学系统"),                 QStringLiteral("神经精神系统"),
      QStringLiteral("运动系统与外科综合"),         QStringLiteral("血液与内分泌代谢系统"),
  };
  return systems;
}

// The steps are upper bounds, not the nearest size: 21 questions already get 50 minutes, and 51
// get 150.
int examMinutesFor(int questionCount) {
  if (questionCount <= 20) return 20;
  if (questionCount <= 50) return 50;
  return 150;
}

// "临床综合全科 (执考标准配比)" becomes "临床综合全科"; "呼吸系统" has no space and stays whole.
QString examShortName(const QString& system) {
  const int space = system.indexOf(QLatin1Char(' '));
  return space < 0 ? system : system.left(space);
}

QString examPaperName(const QString& system, int questionCount) {
  return QStringLiteral("执考全真模考 · %1 (%2题)").arg(examShortName(system)).arg(questionCount);
}

QuizQuestion examQuestionFromItem(const base::Json& item, const QString& id, const QString& system,
                                  const QString& collectionId, qint64 createdAt) {
  if (!item.is_object()) throw QuizRecordError("试题不是对象");
  QuizQuestion q;
  q.id = id;
  q.bookTitle = kExamBookTitle;
  q.chapterTitle = system;
  q.nodeTitle = system;
  q.questionText = examItemText(item, "question");
  // Missing or null options leave the list empty, while any other value that is not a list of
  // objects throws.
  if (const auto options = item.find("options"); options != item.end() && !options->is_null()) {
    if (!options->is_array()) throw QuizRecordError("试题的选项不是列表");
    for (const base::Json& o : *options) {
      if (!o.is_object()) throw QuizRecordError("试题的选项不是对象");
      q.options.push_back({examItemText(o, "label").toUpper(), examItemText(o, "text")});
    }
  }
  // A null answer is no answer: an empty one could never be answered right.
  const auto answer = item.find("answer");
  // Labels and answer are both upper-cased, so a label "b" and an answer "B" still compare equal.
  q.correctAnswer = answer != item.end() && !answer->is_null() ? examItemText(item, "answer").toUpper() : QStringLiteral("A");
  q.aiExplanation = examItemText(item, "explanation");
  q.collectionId = collectionId;
  q.createdAt = createdAt;
  return q;
}

ExamPaper buildExamPaper(const std::vector<base::Json>& items, const QString& system, qint64 now,
                         const std::function<QString()>& newId) {
  ExamPaper paper;
  // The set's id must exist before the questions are built, since each of them stores it as its
  // collectionId.
  paper.set.id = newId();
  paper.set.type = kSetExamPaper;
  paper.set.name = examPaperName(system, static_cast<int>(items.size()));
  paper.set.bookTitle = kExamBookTitle;
  paper.set.chapterTitle = system;
  paper.set.nodeTitle = system;
  paper.set.customPrompt = QStringLiteral("国家执考机考标准");
  // Each item yields exactly one question or throws, so this count equals questions.size() in the
  // result.
  paper.set.count = static_cast<int>(items.size());
  paper.set.createdAt = now;
  for (const base::Json& item : items) paper.questions.push_back(examQuestionFromItem(item, newId(), system, paper.set.id, now));
  return paper;
}

}  // namespace hz::quiz

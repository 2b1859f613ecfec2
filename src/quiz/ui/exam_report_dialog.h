#pragma once

// The report shown when a mock exam is submitted: the result on the 600-point scale of the
// clinical licensing exam, the pass line, the counts, the time used and the ways on.
#include "quiz/core/quiz_records.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace hz::kit { class GlassDialogRoute; }

namespace hz::quiz {

struct ExamReportInputs {
  int total = 0;
  int correct = 0;
  int wrong = 0;
  int unanswered = 0;
  int durationSeconds = 0;
  QString title;
  std::vector<QuizQuestion> wrongQuestions;
  std::function<void()> onReviewAll;
  // Empty: the report offers no "only the wrong questions".
  std::function<void()> onReviewWrong;
  // "完成并退出": run after the report has closed; leaves the paper.
  std::function<void()> onDone;
};

// correct / total, 0 for an empty paper.
double examAccuracy(int correct, int total);
// The accuracy on the 600-point scale, halves rounded away from zero.
int examScore(int correct, int total);
// "mm:ss" with the minutes uncapped (7200 s is "120:00").
QString formatExamDuration(int seconds);

class ExamReportDialog : public QWidget {
  Q_OBJECT
 public:
  // `close` closes the route that shows the report; each button calls it once, then its action.
  ExamReportDialog(ExamReportInputs inputs, std::function<void()> close, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void choose(const std::function<void()>& action);

  ExamReportInputs in_;
  std::function<void()> close_;
  bool chosen_ = false;
};

// Opens the report in a glass dialog over `context`; a tap outside closes it with no action.
kit::GlassDialogRoute* showExamReport(QWidget* context, ExamReportInputs inputs);

}  // namespace hz::quiz

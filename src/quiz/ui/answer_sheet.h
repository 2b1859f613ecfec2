#pragma once

// The answer sheet of the question player: one numbered cell per question, coloured by its
// state, with the flags of a running exam; a tap jumps to the question.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace hz::kit { class GlassSheetRoute; }

namespace hz::quiz {

enum class SheetCell { open, correct, wrong, answered };

struct AnswerSheetModel {
  std::vector<SheetCell> cells;  // list order
  std::vector<bool> flagged;     // same length
  int currentIndex = 0;
  bool examActive = false;
  bool examSubmitted = false;
  int answered = 0;
  int flags = 0;
  std::function<void(int index)> onJump;
  std::function<void()> onSubmit;      // "立即交卷", while the exam runs
  std::function<void()> onShowReport;  // "查看成绩", after the submission
};

class AnswerSheet : public QWidget {
  Q_OBJECT
 public:
  // `close` closes the sheet's route; every button calls it before its action.
  AnswerSheet(AnswerSheetModel model, std::function<void()> close, QWidget* parent = nullptr);

 private:
  void closeThen(const std::function<void()>& action);

  AnswerSheetModel model_;
  std::function<void()> close_;
  bool done_ = false;
};

kit::GlassSheetRoute* showAnswerSheet(QWidget* context, AnswerSheetModel model);

}  // namespace hz::quiz

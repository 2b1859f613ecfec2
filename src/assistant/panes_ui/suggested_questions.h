#pragma once

// Suggested-question chips: the questions a source carries, each a tappable chip that asks it.
#include "assistant/notebooks/notebook.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace hz::assistant {

// One question on a light tint of the primary colour with a primary border.
class SuggestedQuestionChip : public QPushButton {
  Q_OBJECT
 public:
  explicit SuggestedQuestionChip(const QString& question, QWidget* parent = nullptr);
  QString question() const { return question_; }
  // The tint behind the text: the primary colour at 8 % (18 % in the dark theme).
  static QColor tintFor(const QColor& primary, bool dark);

 private:
  void restyle();
  QString question_;
};

class SuggestedQuestions : public QWidget {
  Q_OBJECT
 public:
  explicit SuggestedQuestions(QWidget* parent = nullptr);

  // One chip per question, at most `limit` (all when negative).
  void setQuestions(const QStringList& questions, int limit = -1);
  QStringList questions() const { return questions_; }
  std::vector<SuggestedQuestionChip*> chips() const;

  // The welcome view's questions: the first `limit` suggested questions of the selected
  // sources, in source order.
  static QStringList gather(const std::vector<NotebookSourceItem>& selected, int limit = 4);

 Q_SIGNALS:
  // A chip was tapped; the page asks it (TovikPage::askQuestion).
  void questionTapped(const QString& question);

 private:
  QVBoxLayout* column_;
  QStringList questions_;
};

}  // namespace hz::assistant

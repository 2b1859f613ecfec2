#pragma once

// The "AI 智能出题" dialog: the kind of question, how many, and an optional requirement. It
// makes nothing itself; its opener runs the generation with what it answers.
#include "base/task.h"

#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QSlider;

namespace hz::kit { class AppGlassTextField; }

namespace hz::quiz {

struct QuizGenerationRequest {
  QString type = QStringLiteral("single");  // "single", "multi" or "caseStudy"
  int count = 5;                            // 1 to 20
  QString prompt;                           // trimmed; empty when nothing was typed
  friend bool operator==(const QuizGenerationRequest&, const QuizGenerationRequest&) = default;
};

// The dialog's content: three kind segments (exactly one chosen), the count line and slider,
// and the requirement field. Every opening starts at single choice, 5 and an empty field.
class QuizGenerateDialog : public QWidget {
  Q_OBJECT
 public:
  explicit QuizGenerateDialog(QWidget* parent = nullptr);

  QuizGenerationRequest request() const;
  QAbstractButton* kindSegment(const QString& type) const;
  QSlider* countSlider() const { return slider_; }
  QLabel* countLine() const { return countLine_; }
  kit::AppGlassTextField* promptField() const { return prompt_; }

 private:
  void setKind(const QString& type);

  QString type_ = QStringLiteral("single");
  QAbstractButton* segments_[3] = {};
  QSlider* slider_ = nullptr;
  QLabel* countLine_ = nullptr;
  kit::AppGlassTextField* prompt_ = nullptr;
};

// Shows the dialog over `context`; nothing when it was cancelled or dismissed.
base::Task<std::optional<QuizGenerationRequest>> showQuizGenerateDialog(QWidget* context);

}  // namespace hz::quiz

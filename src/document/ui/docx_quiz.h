#pragma once

// Questions written by the AI from a Word note, of the kind the user chose, stored in the
// question bank as one set.
#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "quiz/core/quiz_records.h"
#include "quiz/ui/quiz_generate_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace hz::document {

struct DocumentQuizDeps {
  // The "AI 智能出题" dialog; nothing when it was cancelled.
  std::function<base::Task<std::optional<quiz::QuizGenerationRequest>>(QWidget* context)> ask;
  // Single-choice questions for a title and its content.
  std::function<base::Task<std::vector<base::Json>>(QString title, QString content, int count, QString prompt)> single;
  // One model call (the multiple-choice and clinical-case kinds).
  std::function<base::Task<QString>(QString prompt, QString systemPrompt)> callAi;
  // Stores the set and its questions; throws on failure.
  std::function<base::Task<>(std::vector<quiz::QuizQuestion> questions, quiz::AiCollection set)> store;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  std::function<qint64()> nowMs;
};

// One run: the dialog, the AI with the chosen kind and count, repeated stems dropped, the
// set stored under the Word notes. Progress and outcome are toasts; the page stays usable.
base::Task<> runDocumentQuiz(QPointer<QWidget> page, QString title, QString content, DocumentQuizDeps deps);

}  // namespace hz::document

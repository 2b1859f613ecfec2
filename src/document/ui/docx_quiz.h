#pragma once

// Questions written by the AI from a Word note, of the kind the user chose, stored in the
// question bank as one set.
#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "notes/core/note_record.h"
#include "quiz/core/quiz_records.h"
#include "quiz/ui/quiz_generate_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace hz::notes { class StorageService; }

namespace hz::document {

class DocxEditorPage;

// The note a run's questions are kept in: `ready` false when the note could not be stored;
// no address for a document that is no note (a file of this device).
struct QuizNote {
  bool ready = true;
  std::optional<notes::NoteAddress> at;
};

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
  // The note the questions are kept in, stored first when it never was; none: not kept.
  std::function<base::Task<QuizNote>()> note;
  // Merges single-choice reply items into the note's question list; an error text on failure.
  std::function<base::Task<std::optional<QString>>(notes::NoteAddress at, base::Json items)> keep;
};

// The note of `page` for its questions, and the keeping in it through `store`: a Word note's
// questions reach 习题复习 as a map's do.
void keepQuestionsOf(DocxEditorPage& page, notes::StorageService* store, DocumentQuizDeps& deps);

// One run: the dialog, the note stored first (when kept), the AI with the chosen kind and
// count, repeated stems dropped, the set stored under the Word notes and, for single choice,
// its questions kept in the note. Progress and outcome are toasts; the page stays usable.
base::Task<> runDocumentQuiz(QPointer<QWidget> page, QString title, QString content, DocumentQuizDeps deps);

}  // namespace hz::document

#pragma once

// The mind-map editor's study tools as the quiz pages provide them: AI questions made from
// the map (asked for, stored in the bank and, for single choice, in the note's list, then
// offered for practice), the map's question sets, and cards made from the map.
#include "base/async_scope.h"
#include "base/json.h"
#include "kit/core/toast_kind.h"
#include "quiz/ui/quiz_generate_dialog.h"
#include "quiz/ui/quiz_pages.h"
#include "seams/ui/map_study_seams.h"

#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

namespace hz::ai { class MedicalAiParserService; }
namespace hz::notes { class StorageService; }

namespace hz::engine { class OperationRegistry; }

namespace hz::quiz {

class QuizService;

class MapStudyTools : public seams::MapStudySeam {
 public:
  struct Deps {
    QuizService* bank = nullptr;
    // The window's operations: a made set is stored through "quiz.saveQuestionSet", as an
    // automation stores one; null: straight into `bank`.
    engine::OperationRegistry* operations = nullptr;
    // Null: the AI is not available here.
    ai::MedicalAiParserService* ai = nullptr;
    // The note store that keeps a map note's question list; null: no list is kept.
    notes::StorageService* notes = nullptr;
    // The window's quiz pages (the player, the question-set history); null or an empty entry
    // says that page is not available.
    QuizPages* pages = nullptr;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // Asks how questions are to be made; the "AI 智能出题" dialog when empty.
    std::function<base::Task<std::optional<QuizGenerationRequest>>(QWidget* context)> ask;
    // The card generation over `context`; cards are not available when empty.
    std::function<base::Task<>(QWidget* context, seams::MapStudyTarget map, QString mapJson, base::Json localCards)>
        generateFlashcards;
    std::function<qint64()> nowMs;  // the system clock when empty
  };
  explicit MapStudyTools(Deps deps);

  base::Task<> generateQuestions(QWidget* context, seams::MapStudyTarget map, QString outline,
                                 seams::QuestionRunEvents events) override;
  void showQuizHistory(QWidget* context, seams::MapStudyTarget map, std::function<void()> onGenerateNew) override;
  base::Task<> generateFlashcards(QWidget* context, seams::MapStudyTarget map, QString mapJson,
                                  base::Json localCards) override;

 private:
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal) const;
  // Opens a stored set in the player over `context`.
  void practise(QWidget* context, QuizPlayerArgs args) const;
  // The run after the request: the AI call, the writes, the toasts and the editor's events
  // (those two only while `alive` lives). Finishes `done` however it ends.
  base::Task<> runQuestions(QPointer<QWidget> alive, seams::MapStudyTarget map, QString outline,
                            QuizGenerationRequest request, seams::QuestionRunEvents events,
                            std::shared_ptr<QPromise<void>> done);
  // Merges single-choice reply items into the note's question list; an error text when that
  // failed, nothing when it was stored or the map is no note.
  base::Task<std::optional<QString>> keepInNote(seams::MapStudyTarget map, base::Json items);

  Deps deps_;
  // Runs live here, so that they finish after the editor that started them has closed.
  base::AsyncScope scope_;
};

}  // namespace hz::quiz

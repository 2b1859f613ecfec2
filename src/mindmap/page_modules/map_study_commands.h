#pragma once

// The study tools over the whole map: AI questions with the capsule of their run over the
// canvas, review cards, and the map's question sets.
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"
#include "seams/ui/map_study_seams.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace hz::mindmap {

class MapFramePart;
class QuizRunCapsule;

class MapStudyCommands : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // May be missing: its commands then say they are not available.
    seams::MapStudySeam* study = nullptr;
    // The map's book and chapter; its title is the page's as it stands.
    seams::MapStudyTarget target;
    // Zen mode hides the capsule.
    const MapFramePart& frame;
    // Stores a map whose note is not stored yet (true once it is stored, or when it was
    // already); none: nothing to store.
    std::function<base::Task<bool>()> storeFirst = {};
  };
  explicit MapStudyCommands(Context context);

  void addCommands(engine::CommandScope& scope) override;
  void startQuestionGeneration();
  void startFlashcardGeneration();
  void showQuizHistory();
  seams::MapStudyTarget studyTarget() const;
  // The capsule of the latest question run over the canvas (made on first use).
  QuizRunCapsule* quizCapsule();
  // Zen mode or the page's access changed: the capsule shows only where it may.
  void updateCapsule();

 private:
  base::Task<> runQuestionGeneration();

  const MapPageContext& page_;
  seams::MapStudySeam* study_;
  seams::MapStudyTarget target_;
  const MapFramePart& frame_;
  std::function<base::Task<bool>()> storeFirst_;
  QPointer<QuizRunCapsule> quizCapsule_;
};

}  // namespace hz::mindmap

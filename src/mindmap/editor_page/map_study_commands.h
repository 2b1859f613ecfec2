#pragma once

// The study tools over the whole map: AI questions with the capsule of their run over the
// canvas, review cards, and the map's question sets.
#include "mindmap/editor_page/map_page_context.h"
#include "seams/ui/map_study_seams.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace hz::mindmap {

class QuizRunCapsule;

class MapStudyCommands : public QObject {
 public:
  // `study` may be missing: its commands then say they are not available. `zenMode` is the
  // page's own field; `title` the page's title. `storeFirst` stores a map whose note is not
  // stored yet (true once it is stored, or when it was already); none: nothing to store.
  MapStudyCommands(const MapPageContext& page, seams::MapStudySeam* study, seams::MapStudyTarget target,
                   const bool& zenMode, std::function<QString()> title,
                   std::function<base::Task<bool>()> storeFirst = {});

  void buildCommands();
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
  const bool& zenMode_;
  std::function<QString()> title_;
  std::function<base::Task<bool>()> storeFirst_;
  QPointer<QuizRunCapsule> quizCapsule_;
};

}  // namespace hz::mindmap

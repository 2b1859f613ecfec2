#pragma once

// What the mind-map editor hands the study areas above it: questions and cards made from
// the open map, and the map's question sets. Provided by the quiz pages of a window.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>

#include <functional>

class QWidget;

namespace hz::seams {

// The map the tools work on, as its editor was opened.
struct MapStudyTarget {
  QString title;         // the editor's title
  QString bookTitle;     // empty: the map belongs to no note folder
  QString chapterTitle;  // empty: the default chapter
};

// What a question run tells its editor as it goes (the capsule over the map). Called only
// while the editor lives.
struct QuestionRunEvents {
  // A run of `kind` ("单选题", "多选题" or "病例分析题") began.
  std::function<void(const QString& kind)> started;
  // The run stored `count` questions; `practise` opens them in the player.
  std::function<void(const QString& kind, int count, std::function<void()> practise)> finished;
  // The run ended without a set.
  std::function<void()> failed;
};

class MapStudySeam {
 public:
  virtual ~MapStudySeam() = default;
  // Asks how questions are to be made (kind, count, requirement), has the AI write them from
  // `outline` (the map's Markdown outline) and stores them, telling `events` how the run goes.
  // Toasts go to `context`'s window while it lives; the stored data is written either way.
  // Ends when the run ends.
  virtual base::Task<> generateQuestions(QWidget* context, MapStudyTarget map, QString outline,
                                         QuestionRunEvents events) = 0;
  // The question sets already made from this map; `onGenerateNew` starts a new run.
  virtual void showQuizHistory(QWidget* context, MapStudyTarget map, std::function<void()> onGenerateNew) = 0;
  // Asks for the way cards are made: by the AI from `mapJson` (the main tree as JSON text)
  // or by the map's own rules (`localCards`, card maps already made from the tree). The
  // cards are shown for review and stored once the user confirms there.
  virtual base::Task<> generateFlashcards(QWidget* context, MapStudyTarget map, QString mapJson,
                                          base::Json localCards) = 0;
};

}  // namespace hz::seams

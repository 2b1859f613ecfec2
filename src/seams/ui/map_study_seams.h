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

class MapStudySeam {
 public:
  virtual ~MapStudySeam() = default;
  // Asks how questions are to be made (kind, count, requirement), has the AI write them from
  // `outline` (the map's Markdown outline), stores them and opens them for practice. Toasts
  // go to `context`'s window while it lives; the stored data is written either way. Ends
  // when the run ends.
  virtual base::Task<> generateQuestions(QWidget* context, MapStudyTarget map, QString outline) = 0;
  // The question sets already made from this map; `onGenerateNew` starts a new run.
  virtual void showQuizHistory(QWidget* context, MapStudyTarget map, std::function<void()> onGenerateNew) = 0;
  // Asks for the way cards are made: by the AI from `mapJson` (the main tree as JSON text)
  // or by the map's own rules (`localCards`, card maps already made from the tree). The
  // cards are shown for review and stored once the user confirms there.
  virtual base::Task<> generateFlashcards(QWidget* context, MapStudyTarget map, QString mapJson,
                                          base::Json localCards) = 0;
};

}  // namespace hz::seams

#pragma once

// The review of generated cards before they join the review plan. Provided by the flashcards
// area.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>

class QWidget;

namespace hz::seams {

// Shows generated cards for review before they join the review plan.
class FlashcardPreviewSeam {
 public:
  virtual ~FlashcardPreviewSeam() = default;
  // `cards`: an array of review items (keys "id", "question", "answer", "path_context", …).
  // Pushes the preview page over `context` and ends when it closes.
  virtual base::Task<> showFlashcardPreview(QWidget* context, base::Json cards, QString bookTitle,
                                            QString nodeTitle) = 0;
};

}  // namespace hz::seams

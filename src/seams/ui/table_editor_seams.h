#pragma once

// The comparison-table editor and the flashcard preview it leads to, across areas.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QColor>
#include <QString>

#include <optional>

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

struct TableInputParams {
  QColor headerColor;
  QString bookTitle;
  QString nodeTitle;
  // A table saved before (table JSON): the page opens it instead of the empty default.
  std::optional<QString> initialTable;
};

// Opens the table editor page on the navigator around `context`. Answers the saved table
// JSON, or nothing when the user left without saving; the caller keeps what it answers.
class TableEditorSeam {
 public:
  virtual ~TableEditorSeam() = default;
  virtual base::Task<std::optional<QString>> openTableInput(QWidget* context, TableInputParams params) = 0;
};

}  // namespace hz::seams

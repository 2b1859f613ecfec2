#pragma once

// The comparison-table editor page. Provided by the rich-text area.
#include "base/task.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace hz::seams {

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

#pragma once

// What the table editor reaches of the assistant's retrieval service, without widgets.
#include "base/json_fwd.h"

#include <QString>
#include <QStringList>

namespace hz::seams {

// Indexing a comparison table for the assistant's retrieval.
class TableVectorSeam {
 public:
  virtual ~TableVectorSeam() = default;
  // `rows`: one array per row of cell objects {"value", "color"} in column order. Starts the
  // request and returns: the editor closes at once and never waits. The provider runs it in
  // a scope of its own, skips it when nobody is signed in or the privacy setting forbids the
  // upload, and logs a failure.
  virtual void saveTableVectors(QString bookTitle, QStringList headers, QString nodeTitle, base::Json rows) = 0;
};

}  // namespace hz::seams

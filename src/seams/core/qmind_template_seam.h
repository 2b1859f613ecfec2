#pragma once

// The text of a new, empty mind-map file. Provided by the mind-map area.
#include <QString>

namespace hz::seams {

// The text of a new, empty mind-map file.
class QmindTemplateSeam {
 public:
  virtual ~QmindTemplateSeam() = default;
  virtual QString createInitialQmindString(const QString& title) = 0;
};

}  // namespace hz::seams

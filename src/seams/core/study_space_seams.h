#pragma once

// What the question bank reaches of the assistant's study spaces: the quizzes their studios
// show, by which a question set is known as a study-space quiz. While no area provides it,
// the account has no study spaces as far as the bank can tell.
#include "base/task.h"

#include <QString>

#include <optional>
#include <vector>

namespace hz::seams {

struct StudySpaceArtifact {
  QString type;                  // "quiz" for a generated quiz
  std::optional<QString> refId;  // for a quiz: the id of its question set
};

struct StudySpace {
  std::vector<StudySpaceArtifact> artifacts;
};

class StudySpacesSeam {
 public:
  virtual ~StudySpacesSeam() = default;
  // The account's study spaces (the cloud copy when the local list is empty); empty when
  // there is none. Throws when they cannot be read.
  virtual base::Task<std::vector<StudySpace>> loadNotebooks() = 0;
};

}  // namespace hz::seams

#pragma once

#include "neurolab/core/practice_bank.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::neurolab {

// The learner's scores (0 to 100) and id sets (insertion-ordered, no repeats).
struct NeuroMasteryProfile {
  int motorPathwayScore = 60;
  int sensoryPathwayScore = 55;
  int cranialNervesScore = 50;
  int brainstemScore = 45;
  int spinalCordScore = 55;
  int clinicalCaseScore = 50;
  QStringList completedQuizIds;
  QStringList mistakeQuizIds;
  QStringList favoriteStructureIds;
  bool operator==(const NeuroMasteryProfile&) const = default;
};

struct ProfileRead {
  std::optional<NeuroMasteryProfile> profile;  // none when the text could not be read
  QString error;
};
// Reads the stored profile; missing members take their defaults, anything of the wrong kind
// (a score such as 60.0 included) makes the whole text unreadable.
ProfileRead readProfile(const QString& text);
QString writeProfile(const NeuroMasteryProfile& p);

// The profile after one localisation case, after one clinical case, after a favourite toggle.
NeuroMasteryProfile afterQuizAttempt(const NeuroMasteryProfile& p, bool isCorrect, const QString& quizId);
NeuroMasteryProfile afterClinicalCase(const NeuroMasteryProfile& p);
NeuroMasteryProfile afterFavoriteToggle(const NeuroMasteryProfile& p, const QString& structureId);

// The stored practice answers with one outcome set. A stored text that cannot be read is
// started afresh, so one damaged value does not stop every later answer being kept.
QString recordPracticeAnswer(const std::optional<QString>& stored, const QString& questionId, bool isCorrect);
// The questions whose last stored answer was wrong, in bank order; empty when unreadable.
std::vector<NeuroLabPracticeQuestion> wrongPracticeQuestions(const std::vector<NeuroLabPracticeQuestion>& bank,
                                                             const std::optional<QString>& stored);

}  // namespace hz::neurolab

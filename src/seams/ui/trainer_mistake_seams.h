#pragma once

// What the mistake book reaches of the trainer modules (picture banks, sound and blood-gas
// trainers, the neurology lab): their wrong questions by group and their practice pages.
// While no area provides it, every trainer folder is empty and says that its module is not
// there yet.
#include "base/task.h"

#include <QString>

#include <vector>

class QWidget;

namespace hz::seams {

enum class TrainerModule { NeuroLab, Atlas, Pathology, Ecg, BloodGas, HeartSound, LungSound };

// One group of a module's wrong questions: a body system, a category or a group name.
struct TrainerMistakeGroup {
  QString title;
  std::vector<QString> questionIds;  // in the module's order
};

class TrainerMistakesSeam {
 public:
  virtual ~TrainerMistakesSeam() = default;
  // Whether the module is built into this window.
  virtual bool hasModule(TrainerModule module) = 0;
  // The module's wrong questions by group, in the module's order, groups without a question
  // left out; empty when the module's data is missing.
  virtual base::Task<std::vector<TrainerMistakeGroup>> wrongGroups(TrainerModule module) = 0;
  // Pushes the module's practice page over `from` on these questions, in self-test mode at
  // the first one; returns the page, or nullptr when it could not be opened.
  virtual QWidget* openPractice(TrainerModule module, QWidget* from, QString title, std::vector<QString> questionIds) = 0;
};

}  // namespace hz::seams

#pragma once

#include "neurolab/core/clinical.h"
#include "neurolab/core/localizer.h"
#include "neurolab/core/practice_bank.h"
#include "neurolab/core/profile.h"

#include <QObject>
#include <QString>

namespace hz::platform {
class PreferenceStore;
}

namespace hz::neurolab {

inline const QString kPluginId = QStringLiteral("official.plugin.neurolab");
inline const QString kProfileKey = QStringLiteral("qelt_neurolab_profile_v1");
inline const QString kPracticeAnswersKey = QStringLiteral("qelt_neurolab_practice_answers_v1");

// The learner state of one window's NeuroLab: the mastery profile and the practice answers in
// the preference store, and the practice bank read from the content pack's folder. Every
// change of the profile notifies `changed` before it is written.
class NeuroLabService : public QObject {
  Q_OBJECT
 public:
  // `pluginDir`: the content pack's folder (created when it is looked at).
  NeuroLabService(platform::PreferenceStore& prefs, QString pluginDir, QObject* parent = nullptr);

  const NeuroMasteryProfile& profile() const { return profile_; }
  bool isInitialized() const { return initialized_; }
  // Loads the stored profile once; notifies when done.
  void ensureInitialized();

  // The content pack counts as present when its data marker is longer than 20 bytes.
  bool hasDataMarker() const;
  QString pluginDir() const;
  // After the extension centre unpacked the pack: true when its data marker is there, and
  // then the practice bank is loaded anew and listeners hear of it.
  bool pluginInstalled(int installRevision);

  // Makes the bank reflect the pack's practice file: reloads when the install counter moved
  // or the bank is empty. A file that cannot be read keeps the bank as it was.
  void loadQuiz(int installRevision = 0);
  const NeuroLabQuizBank& bank() const { return bank_; }

  // The localizer and clinical cases: the built-in ones, then those of the pack's data file
  // (read again after the install counter moved; a file that cannot be read adds none).
  std::vector<NeuroLocalizerQuestion> localizerCaseList(int installRevision = 0);
  std::vector<ClinicalCase> clinicalCaseList(int installRevision = 0);

  void recordPracticeAnswer(const QString& questionId, bool isCorrect);
  std::vector<NeuroLabPracticeQuestion> wrongPracticeQuestions(int installRevision = 0);

  void recordQuizAttempt(bool isCorrect, const QString& quizId);
  void recordClinicalCaseDone();
  void toggleFavoriteStructure(const QString& structureId);

 Q_SIGNALS:
  void changed();

 private:
  void replaceProfile(NeuroMasteryProfile next);
  platform::PreferenceStore& prefs_;
  QString pluginDir_;
  NeuroMasteryProfile profile_;
  bool initialized_ = false;
  int loadedRevision_ = -1;
  NeuroLabQuizBank bank_;
  void loadPackCases(int installRevision);
  int casesRevision_ = -1;
  std::vector<NeuroLocalizerQuestion> packLocalizer_;
  std::vector<ClinicalCase> packClinical_;
};

}  // namespace hz::neurolab

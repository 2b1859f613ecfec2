/*
 * Keeps the learner's profile and practice answers in the preference store, and reads the quiz
 * bank and extra cases from the plugin folder. Callers pass an install revision, which decides
 * whether a file is read again or the loaded content is reused. Profile changes start from the
 * copy in memory and are written back whole, so ensureInitialized() has to run first for the
 * stored profile to count.
 */
#include "neurolab/core/neurolab_service.h"

#include "base/json.h"
#include "neurolab/core/case_generator.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace hz::neurolab {

namespace {
const QString kTag = QStringLiteral("NeuroLabService");
}

NeuroLabService::NeuroLabService(platform::PreferenceStore& prefs, QString pluginDir, QObject* parent)
    : QObject(parent), prefs_(prefs), pluginDir_(std::move(pluginDir)) {}

void NeuroLabService::ensureInitialized() {
  if (initialized_) return;
  if (const std::optional<QString> stored = prefs_.getString(kProfileKey)) {
    const ProfileRead read = readProfile(*stored);
    // An unreadable profile is logged and the one in memory stays. The flag below is set either
    // way, so the stored text is read once per service.
    if (read.profile)
      profile_ = *read.profile;
    else
      base::logLine(kTag, QStringLiteral("load profile error: ") + read.error);
  }
  initialized_ = true;
  Q_EMIT changed();
}

QString NeuroLabService::pluginDir() const {
  // Creates the folder on each request, so even the checks and loads that only look for a file
  // leave it in place.
  QDir().mkpath(pluginDir_);
  return pluginDir_;
}

bool NeuroLabService::hasDataMarker() const {
  const QFileInfo marker(QDir(pluginDir()).filePath(QStringLiteral("neurolab_data.json")));
  // A file of 20 bytes or fewer does not count as installed data; 21 is the smallest size that
  // does.
  return marker.isFile() && marker.size() > 20;
}

bool NeuroLabService::pluginInstalled(int installRevision) {
  if (!hasDataMarker()) return false;
  // Resetting both revisions forces a fresh read even if the caller passes the same number as
  // before. The quiz is loaded at once, the cases when a list is next requested.
  loadedRevision_ = -1;
  casesRevision_ = -1;
  loadQuiz(installRevision);
  Q_EMIT changed();
  return true;
}

void NeuroLabService::loadQuiz(int installRevision) {
  // An empty bank is never taken as up to date, so a quiz file that appears later is found under
  // the same revision.
  if (installRevision == loadedRevision_ && !bank_.allQuestions().empty()) return;
  QFile file(QDir(pluginDir()).filePath(QStringLiteral("neurolab_quiz.json")));
  if (!file.exists()) {
    bank_.clear();
    loadedRevision_ = installRevision;
    return;
  }
  try {
    if (!file.open(QIODevice::ReadOnly)) throw PracticeBankError("the practice file cannot be opened");
    const std::optional<base::Json> json = base::parseJson(file.readAll());
    if (!json) throw PracticeBankError("the practice file is not JSON");
    bank_.loadFromJson(*json);
    // Reached only after a successful load. A failure leaves the old revision, so the next call
    // with the new one tries again.
    loadedRevision_ = installRevision;
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("读取练一练题库失败: ") + QString::fromUtf8(e.what()));
  }
}

void NeuroLabService::loadPackCases(int installRevision) {
  if (installRevision == casesRevision_) return;
  // Set before reading, unlike the quiz: a failed read is not repeated until the revision changes
  // or pluginInstalled() resets it. Meanwhile the lists stay empty and only built-in cases are
  // shown.
  casesRevision_ = installRevision;
  packLocalizer_.clear();
  packClinical_.clear();
  QFile file(QDir(pluginDir()).filePath(QStringLiteral("neurolab_data.json")));
  if (!file.exists()) return;
  try {
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the data file cannot be opened");
    const std::optional<base::Json> json = base::parseJson(file.readAll());
    if (!json) throw std::runtime_error("the data file is not JSON");
    PackCases cases = packCasesFromJson(*json);
    packLocalizer_ = std::move(cases.localizer);
    packClinical_ = std::move(cases.clinical);
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("读取病例失败: ") + QString::fromUtf8(e.what()));
  }
}

namespace {

// The built-in items first; a pack's item with the id of one already listed is left out.
template <typename Case>
std::vector<Case> joined(const std::vector<Case>& builtIn, const std::vector<Case>& pack) {
  // Built-in cases win a clash: a pack case with the id loc_q_001 is dropped and the built-in one
  // keeps its place.
  std::vector<Case> out = builtIn;
  QSet<QString> ids;
  for (const Case& c : out) ids.insert(c.id);
  for (const Case& c : pack)
    if (!ids.contains(c.id)) out.push_back(c);
  return out;
}

}  // namespace

std::vector<NeuroLocalizerQuestion> NeuroLabService::localizerCaseList(int installRevision) {
  loadPackCases(installRevision);
  return joined(localizerCases(), packLocalizer_);
}

std::vector<ClinicalCase> NeuroLabService::clinicalCaseList(int installRevision) {
  loadPackCases(installRevision);
  return joined(clinicalCases(), packClinical_);
}

void NeuroLabService::recordPracticeAnswer(const QString& questionId, bool isCorrect) {
  // The qualified name is needed because this method hides the free function of the same name,
  // which turns the stored text into the updated text.
  if (!prefs_.setString(kPracticeAnswersKey, neurolab::recordPracticeAnswer(prefs_.getString(kPracticeAnswersKey), questionId, isCorrect)))
    base::logLine(kTag, QStringLiteral("记录练一练作答失败: the store refused the write"));
}

std::vector<NeuroLabPracticeQuestion> NeuroLabService::wrongPracticeQuestions(int installRevision) {
  // The bank is brought up to date first, since the stored answers are matched against its
  // questions.
  loadQuiz(installRevision);
  return neurolab::wrongPracticeQuestions(bank_.allQuestions(), prefs_.getString(kPracticeAnswersKey));
}

void NeuroLabService::replaceProfile(NeuroMasteryProfile next) {
  profile_ = std::move(next);
  // Listeners are told before the save, so a refused write is only logged and the new profile
  // stays in use in memory.
  Q_EMIT changed();
  if (!prefs_.setString(kProfileKey, writeProfile(profile_))) base::logLine(kTag, QStringLiteral("save profile error: the store refused the write"));
}

void NeuroLabService::recordQuizAttempt(bool isCorrect, const QString& quizId) { replaceProfile(afterQuizAttempt(profile_, isCorrect, quizId)); }

void NeuroLabService::recordClinicalCaseDone() { replaceProfile(afterClinicalCase(profile_)); }

void NeuroLabService::toggleFavoriteStructure(const QString& structureId) {
  replaceProfile(afterFavoriteToggle(profile_, structureId));
}

}  // namespace hz::neurolab

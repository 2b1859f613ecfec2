#pragma once

// The blood-gas case bank from its content pack, with the learner's answers, favourites and
// positions, and the install of the pack when the learner asks for it.
#include "base/task.h"
#include "trainers/core/abg_records.h"
#include "trainers/core/trainer_ports.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::trainers {

inline const QString kAbgPackId = QStringLiteral("official.plugin.abg_training");
inline const QString kAbgDataFile = QStringLiteral("abg_quiz_data.json");

class AbgTrainingService {
 public:
  struct Options {
    PackView packs;
    // Installs an official content pack by id; throws with the user's message on failure.
    std::function<base::Task<>(QString packId)> installPack;
  };
  AbgTrainingService(platform::PreferenceStore& prefs, Options options);

  // The bank, parsed again when the install counter moved or on `forceRefresh`. Never
  // fails: empty when the pack is missing or unreadable.
  std::vector<AbgQuestion> loadQuestions(bool forceRefresh = false);
  std::vector<AbgQuestion> getWrongQuestions();
  void invalidateCache() { cases_.reset(); }

  // Writes throw when the preference store refuses them; memory has changed already.
  void recordAnswer(const QString& id, bool correct);
  std::optional<bool> getAnswerResult(const QString& id) const;
  bool toggleFavorite(const QString& id);
  bool isFavorite(const QString& id) const;

  // The position of one list shown (the whole bank under "全部" keeps the bank's own key).
  void saveProgress(const QString& listKey, int index, const QString& mode);
  int positionOf(const QString& listKey) const;
  int lastIndex() const { return lastIndex_; }
  // The key of the whole bank's list; other lists are keyed by their category and case ids.
  static QString bankListKey() { return QStringLiteral("bank:all"); }
  static QString listKeyOf(const QString& category, const QStringList& caseIds, bool wholeBank);

  // Uses the same size rule as loadQuestions, so a file one loads is one it reports.
  bool hasLocalData() const;
  // Installs the pack; true when usable data is there afterwards. Never throws.
  base::Task<bool> pullFromCloud();
  QString lastInstallError() const { return lastInstallError_; }

  QString dataFilePath() const;

 private:
  void initUserPreferences();

  platform::PreferenceStore& prefs_;
  Options options_;
  std::optional<std::vector<AbgQuestion>> cases_;
  int loadedRevision_ = -1;
  std::optional<QStringList> favorites_;
  std::optional<std::vector<std::pair<QString, bool>>> answers_;
  int lastIndex_ = 0;
  QHash<QString, int> positions_;
  QString lastInstallError_;
};

}  // namespace hz::trainers

#pragma once

// One auscultation bank (heart or lung sounds): the catalog from its content pack, the
// learner's favourites, answers and positions, and the local audio cache. One class serves
// both banks; SoundBankSpec holds what differs.
#include "base/task.h"
#include "trainers/core/auscultation_records.h"
#include "trainers/core/trainer_ports.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::trainers {

struct SoundBankSpec {
  QString tag;          // "[HeartSoundService]"
  QString packId;       // "official.plugin.heart_sound"
  QString dataFile;     // "heart_sound_quiz_data.json"
  QString prefix;       // "heart_sound": preference keys and the media collection
  QString audioFolder;  // "heart_sound_audios"
  QString missingLine;
  QString errorLine;
  QString downloadStartLine;
  QString downloadStoredLine;
  QString downloadFailedLine;
  bool heart = true;
  static const SoundBankSpec& heartSounds();
  static const SoundBankSpec& lungSounds();
};

// A data file is used from this size up, a cached audio file above this size.
inline constexpr qint64 kMinPackDataBytes = 100;
inline constexpr qint64 kMinAudioBytes = 513;

// The stored name of an item's audio (its file name, or "<id>.wav"), made safe to join to the
// cache folder: none for an absolute name, a ".." part or a backslash.
std::optional<QString> safeAudioName(const AuscultationQuestion& item);
// An `audioUrl` the player may stream: https, or http on a loopback host when allowed.
bool isAcceptedAudioUrl(const QString& url, bool allowLoopbackHttp);

class SoundBankService {
 public:
  struct Options {
    PackView packs;
    MediaPorts media;
    QString appSupportDir;  // the audio cache folders live here
    std::function<qint64()> nowMillis;
    // An item's own `audioUrl` over plain http is fetched only from loopback, and only then.
    bool allowLoopbackHttp = false;
  };
  SoundBankService(const SoundBankSpec& spec, platform::PreferenceStore& prefs, Options options);

  const SoundBankSpec& spec() const { return spec_; }

  // The catalog, parsed again only when the install counter moved since the last parse.
  // Never fails: empty when the pack is missing or its data unreadable. A missing pack
  // also forgets the catalog it had, so its items leave the wrong-answer list.
  std::vector<AuscultationSystem> loadCatalog();
  bool isLoaded() const { return catalog_.has_value(); }

  std::vector<AuscultationQuestion> getWrongQuestions() const;
  std::vector<AuscultationQuestion> getFavoriteQuestions() const;
  std::vector<AuscultationQuestion> getQuestionsByIds(const QStringList& ids) const;

  // Writes throw when the preference store refuses them; memory has changed already.
  void recordAnswer(const QString& id, bool correct);
  bool toggleFavorite(const QString& id);
  bool isFavorite(const QString& id) const;
  std::optional<bool> answerOf(const QString& id) const;

  // Keeps the position of this list (one per list shown) and makes it the bank's last
  // progress, which the catalog's resume banner shows.
  void saveProgress(int currentIndex, const QString& mode, const std::vector<AuscultationQuestion>& questions,
                    const QString& title);
  const std::optional<AuscultationProgress>& lastProgress() const { return lastProgress_; }
  // Where a player opening this list resumes: its own saved position, else 0.
  int resumeIndexFor(const std::vector<AuscultationQuestion>& questions) const;
  // The last progress as a list of the catalog's items and the index of the item that was
  // shown (found by id, so vanished items do not shift it).
  struct Resume {
    QString title;
    std::vector<AuscultationQuestion> questions;
    int index = 0;
    QString mode;
  };
  std::optional<Resume> resume() const;

  // The item's audio: from the cache, else from the installed pack, else downloaded into the
  // cache first; none when it cannot be had.
  base::Task<std::optional<QString>> getOrFetchAudio(AuscultationQuestion item, ByteProgress progress);
  QString audioFolder() const;

 private:
  void initUserPreferences();
  void writeString(const QString& key, const QString& value);
  QString dataFilePath() const;

  const SoundBankSpec& spec_;
  platform::PreferenceStore& prefs_;
  Options options_;
  std::optional<std::vector<AuscultationSystem>> catalog_;
  int loadedRevision_ = -1;
  std::optional<QHash<QString, AuscultationQuestion>> index_;
  std::optional<QStringList> favorites_;
  std::optional<std::vector<std::pair<QString, bool>>> answers_;
  std::optional<AuscultationProgress> lastProgress_;
  QHash<QString, int> listPositions_;
  QHash<QString, qint64> listStamps_;
};

// The key of a list of items for its saved position.
QString listKeyOf(const QStringList& ids);

}  // namespace hz::trainers

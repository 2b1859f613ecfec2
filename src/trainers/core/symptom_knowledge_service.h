#pragma once

// The symptom knowledge base: the shipped entries with the learner's layer (edited and own
// entries, deletions, favourite and mastered marks) kept in the preference store and
// mirrored into one cloud record, and the export of entries as a mind-map note. Changes go
// to memory at once; the store and the cloud are written a moment later, once for a burst
// of changes, and only the keys that changed.
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "trainers/core/symptom_item.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::trainers {

inline const QString kSymptomMapBook = QStringLiteral("症状鉴别");
inline const QString kSymptomMapChapter = QStringLiteral("临床症状大合集");

// The entries that ship with the application.
QString shippedSymptomDataFile();

class SymptomKnowledgeService : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString dataFile;  // the shipped entries
    // The account the layer belongs to; its keys and cloud record are that account's own.
    std::function<QString()> accountScope;
    std::function<base::Task<bool>(base::Json record)> saveCloud;
    std::function<base::Task<std::optional<base::Json>>()> loadCloud;
    std::function<base::Task<bool>(QString title)> mapNoteExists;
    // Stores the map text as a note of `title`; throws on failure.
    std::function<base::Task<>(QString title, QString mapText)> saveMapNote;
    std::function<qint64()> nowMillis;
    int saveDelayMs = 400;
    int uploadDelayMs = 1500;
  };
  SymptomKnowledgeService(platform::PreferenceStore& prefs, Options options, QObject* parent = nullptr);
  ~SymptomKnowledgeService() override;

  // The merged bank; a full load reads the data file and the stored layer again and starts a
  // merge of the cloud record in the background.
  std::vector<SymptomItem> loadSymptoms(bool forceRefresh = false);
  const std::vector<SymptomItem>& items() const { return items_; }

  bool isFavorite(const QString& id) const { return favorites_.contains(id); }
  bool isMastered(const QString& id) const { return mastered_.contains(id); }
  bool toggleFavorite(const QString& id);
  bool toggleMastered(const QString& id);
  void saveSymptomItem(const SymptomItem& item);
  void deleteSymptomItem(const QString& id);
  void resetSymptomItemToDefault(const QString& id);

  // Merges the cloud record: adds what is missing locally, never changes a local entry.
  base::Task<> syncFromCloud();
  // Writes what is pending to the store now and starts the pending upload.
  void flushPending();
  bool hasPendingWrites() const { return !dirtyKeys_.isEmpty(); }
  bool hasPendingUpload() const { return uploadTimer_.isActive(); }
  base::Json cloudRecord() const;

  // Writes the entries as a mind-map note of `title` (a free "title (n)" when a note of that
  // title exists, so an edited earlier export is never overwritten). The title used, or none.
  base::Task<std::optional<QString>> exportToPersonalMindMap(std::vector<SymptomItem> items, QString title);
  // The map document's text for these entries: root, category groups, entries, diseases.
  static QString buildMindMapText(const std::vector<SymptomItem>& items, const QString& title);

  const QList<QString>& overrideIds() const { return overrideOrder_; }
  const QStringList& deletedIds() const { return deleted_; }

 Q_SIGNALS:
  // The bank changed in the background (a merge added something).
  void itemsChanged();

 private:
  QString key(const char* base) const;
  void loadPreferences();
  void markDirty(const char* key);
  void writeDirty();
  void scheduleUpload();
  base::Task<> syncToCloud();
  void putOverride(const SymptomItem& item);
  std::vector<SymptomItem> buildBank(const std::vector<SymptomItem>& shipped) const;

  platform::PreferenceStore& prefs_;
  Options options_;
  std::vector<SymptomItem> items_;
  std::vector<SymptomItem> shipped_;
  QStringList favorites_;
  QStringList mastered_;
  QList<QString> overrideOrder_;
  QHash<QString, SymptomItem> overrides_;
  QStringList deleted_;
  QSet<QString> resetThisSession_;
  QSet<QString> dirtyKeys_;
  QString loadedScope_;
  QTimer saveTimer_;
  QTimer uploadTimer_;
  base::AsyncScope scope_;
};

}  // namespace hz::trainers

#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_database.h"
#include "notes/core/note_record.h"
#include "notes/core/task_turns.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hz::accounts { class AccountScopedDb; }
namespace hz::platform { class PreferenceStore; }
namespace hz::seams {
class FlashcardStoreSeam;
class QuizStoreSeam;
class MindMapHistorySeam;
}  // namespace hz::seams

namespace hz::notes {

class NoteAliasService;

// A save refused because another note's titles give the same key.
class NoteKeyConflictError : public std::runtime_error {
 public:
  explicit NoteKeyConflictError(const QString& message);
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The local store of the failed write ("本地笔记保存失败").
class NoteWriteError : public std::runtime_error {
 public:
  NoteWriteError() : std::runtime_error("本地笔记保存失败") {}
};

// Everything a whole-note save writes (parts default to null, flags to false).
struct NoteContent {
  Json vok;
  Json tesk;
  Json kivrel;
  Json ravel;
  Json flashcards;
  Json quiz;
  bool hasRavel = false;
  Json favorites = Json::object();
  bool isDeleted = false;
  bool isPinned = false;
  std::optional<Json> orderIndex;  // not given: the stored one stays
  bool triggerVectorization = false;
  std::optional<QString> updatedAt;
};

// The parts a merge-save changes; everything not given keeps its stored value.
struct NotePatch {
  std::optional<Json> vok;
  std::optional<Json> tesk;
  std::optional<Json> kivrel;
  std::optional<Json> ravel;
  std::optional<Json> flashcards;
  std::optional<Json> quiz;
  std::optional<bool> hasRavel;
  std::optional<Json> favorites;
  std::optional<bool> isPinned;
  std::optional<Json> orderIndex;
  bool triggerVectorization = false;
};

enum class RenameContentResult { success, conflict, notFound, failed };

// One note of a listing: the titles it is stored under, its key and its record.
struct ListingEntry {
  NoteAddress address;
  QString key;
  Json content;
};

// One note of the cheap listing: titles and the metadata columns, no record.
using MetaEntry = NoteMeta;

// A book of the flashcard and quiz listings.
struct FolderEntry {
  QString name;
  bool isPinned = false;
};

// A note of the flashcard and quiz listings.
struct NodeEntry {
  QString name;
  QString chapterTitle;
  bool isPinned = false;
  QString updatedAt;
};

// The local note store of one engine: every note of the signed-in account (or the guest)
// as one record in the account's note database, written in transactions; the immediate
// upload of every change with its base etag; listings, maintenance, and the small side
// records (sub-maps, bookmarks, exam schedules).
class StorageService : public QObject {
  Q_OBJECT
 public:
  struct Neighbours {
    std::function<seams::FlashcardStoreSeam*()> flashcards;
    std::function<seams::QuizStoreSeam*()> quizzes;
    std::function<seams::MindMapHistorySeam*()> history;
  };

  // `lane`: where reading, merging and committing large records run, off the window's thread.
  StorageService(base::Lane& lane, platform::PreferenceStore& prefs, accounts::AccountScopedDb& scope,
                 NoteAliasService& aliases, CloudStorageService& cloud, Neighbours neighbours,
                 QObject* parent = nullptr);
  ~StorageService() override;

  NoteDatabase& database() { return db_; }
  QString currentScope() const;
  QString generateKey(const QString& book, const QString& chapter, const QString& node) const;
  QString scopedKeyPrefix(const std::optional<QString>& book = std::nullopt) const;
  std::optional<NoteAddress> parseKey(const QString& key) const;

  // ---- Records (storage_service.cpp) ----
  // Rebuilds the whole record from `content`; keeps only orderIndex and the cloud keys.
  base::Task<> saveContent(QString book, QString chapter, QString node, NoteContent content);
  // Changes only what `patch` gives; every other part, flag and key of the record stays.
  base::Task<> mergeSaveContent(QString book, QString chapter, QString node, NotePatch patch);
  // Stores `record` as it is, marked synced; no upload, no events. `fromCloud`: the record
  // is a copy of the cloud's, so its commit does not wait for the disk (a crash of the
  // process keeps it; after a power loss the next pull brings it again).
  base::Task<> saveRawContent(QString book, QString chapter, QString node, Json record, bool fromCloud = false);
  base::Task<std::optional<Json>> loadContent(QString book, QString chapter, QString node, bool includeDeleted = false);
  // What loadContent finds, with the titles it is stored under: a write back to the note goes
  // there, never to the address asked for (the twin chapter or another chapter of the book
  // would get a second copy).
  struct LocatedNote {
    NoteAddress address;
    Json record;
  };
  base::Task<std::optional<LocatedNote>> locateContent(QString book, QString chapter, QString node,
                                                       bool includeDeleted = false);
  base::Task<std::optional<Json>> loadRawContent(QString book, QString chapter, QString node);
  std::optional<Json> readLocal(const QString& key);

  int markOpenInEditor(const QString& key);
  void unmarkOpenInEditor(const QString& key);
  bool isOpenInEditor(const QString& key) const { return openInEditor_.contains(key); }
  void notifyRemoteUpdate(const QString& key) { Q_EMIT remoteUpdates(key); }

  // ---- Uploads (storage_upload.cpp) ----
  // Uploads the note's record after every earlier upload of the same key.
  base::Task<CloudSyncResult> pushToCloud(QString book, QString chapter, QString node,
                                          std::optional<QString> localKeyOverride = std::nullopt,
                                          bool triggerVectorization = false);
  base::Task<> triggerVectorization(QString book, QString chapter, QString node);
  // Waits until every upload asked for so far, and every one that their results start, has
  // ended, but at most `limitMs`. True when none is left. Quitting waits here, so that the
  // etag the cloud answered is stored before the process ends.
  base::Task<bool> finishUploads(int limitMs);
  int uploadsUnderWay() const { return uploadsUnderWay_; }

  // ---- Listings (storage_listings.cpp) ----
  base::Task<std::vector<ListingEntry>> getAllLocalContent();
  base::Task<std::vector<MetaEntry>> getAllLocalContentMeta();
  base::Task<std::vector<Json>> loadAllValidNotes();
  base::Task<std::vector<FolderEntry>> loadSubjectsWithFlashcards();
  base::Task<std::vector<FolderEntry>> loadSubjectsWithQuizzes();
  base::Task<std::vector<NodeEntry>> loadNodesWithFlashcards(QString book);
  base::Task<std::vector<NodeEntry>> loadNodesWithQuizzes(QString book);
  base::Task<std::optional<Json>> findNoteSmart(QString book, QString chapter, QString node);
  int countPending();

  // ---- Maintenance (storage_maintenance.cpp) ----
  base::Task<bool> deleteContent(QString book, QString chapter, QString node);
  // Deletes a map's note (errors reach the caller), then drops it from the backend's assistant
  // index, whose failures are only logged.
  base::Task<> deleteMindMap(QString book, QString chapter, QString node);
  // False (nothing written) when the note has no record.
  base::Task<bool> toggleFavorite(QString book, QString chapter, bool favorite, QString node);
  base::Task<RenameContentResult> renameContent(QString book, QString chapter, QString newNode, QString oldNode);
  base::Task<> renameFolderLocally(QString oldBook, QString newBook);
  base::Task<> deleteFolderLocally(QString book);
  base::Task<> cleanOrphanExampleMindMaps();
  base::Task<> migrateLegacyIfNeeded();
  base::Task<> cleanupLegacyChapters();

  // ---- Side records (storage_side_records.cpp) ----
  base::Task<> saveSubMap(QString subMapId, QString documentText);
  base::Task<std::optional<QString>> loadSubMap(QString subMapId);
  base::Task<> deleteSubMap(QString subMapId);
  QString bookmarksKey() const;
  base::Task<Json> getBookmarks();
  base::Task<> toggleBookmark(QString id, bool add, QString title, QString type);
  base::Task<bool> isBookmarked(QString id);
  base::Task<Json> syncBookmarksWithCloud() { return getBookmarks(); }
  QString examSchedulesKey() const;
  base::Task<Json> loadExamSchedules();
  base::Task<> saveExamSchedule(Json schedule);
  base::Task<> deleteExamSchedule(QString id);
  // The clock of the schedules' change stamps (ms since the epoch); the wall clock when unset.
  void setScheduleClock(std::function<qint64()> nowMs);

  // What the account keeps outside its note database (for the purge).
  QStringList accountPreferenceKeys(const QString& scope) const;
  // Closes the note database and forgets per-account state (sign-out, purge).
  void closeForAccountSwitch();

 Q_SIGNALS:
  // A note was stored, deleted or renamed here, or a pulled one was written (the lists that
  // show notes read them again).
  void notesChanged();
  // A note key whose sync state changed (an upload stored its result).
  void syncStatusUpdates(const QString& key);
  // A note key that changed in the cloud while open in an editor here.
  void remoteUpdates(const QString& key);
  // A user-facing notice (a conflict copy was made).
  void syncNotices(const QString& text);
  // A note was given a new title here (its new record is stored; the old one goes next).
  void noteRenamed(const hz::notes::NoteAddress& from, const hz::notes::NoteAddress& to);
  // A live note was deleted here (its tombstone is stored).
  void noteDeleted(const hz::notes::NoteAddress& at);
  // No upload is asked for or under way any more.
  void uploadsSettled();

 private:
  // Counts one upload from the moment it is asked for until it has ended.
  class UploadMark {
   public:
    explicit UploadMark(StorageService* store);
    UploadMark(UploadMark&& o) noexcept : store_(std::exchange(o.store_, nullptr)) {}
    UploadMark(const UploadMark&) = delete;
    UploadMark& operator=(const UploadMark&) = delete;
    UploadMark& operator=(UploadMark&&) = delete;
    ~UploadMark();

   private:
    QPointer<StorageService> store_;
  };

  // Reads, builds and writes a record in one transaction; answers the stored record that
  // was replaced (or none). `build` gets that stored record.
  struct WriteOutcome {
    std::optional<Json> previous;
    Json written;
  };
  WriteOutcome writeRecord(const QString& key, const NoteAddress& address,
                           const std::function<Json(const std::optional<Json>& stored)>& build, bool durable = true);
  void checkAddress(const QString& key, const NoteAddress& address, const std::optional<StoredNote>& stored) const;
  void put(const QString& key, const NoteAddress& address, const Json& record, bool durable = true);
  base::Task<> afterSave(QString scope, QString book, QString chapter, QString node, bool isDeleted,
                         std::optional<Json> previous, bool triggerVectorization);
  void triggerImmediateSync(QString book, QString chapter, QString node, bool triggerVectorization);

  base::Task<CloudSyncResult> pushOnce(QString book, QString chapter, QString node, int retries, QString key,
                                       bool triggerVectorization);
  base::Task<bool> resolveConflict(QString book, QString chapter, QString node, std::optional<Json> cloud,
                                   std::optional<QString> cloudEtag, QString key, Json local);
  base::Task<std::vector<FolderEntry>> loadSubjectsWithCondition(bool quizzes);
  base::Task<std::vector<NodeEntry>> loadNodesWithCondition(QString book, bool quizzes);
  base::Task<> migrateRenameCaches(QString book, QString chapter, QString newNode, QString oldNode);
  std::optional<QString> adoptPreference(const QString& scopedKey, const QStringList& olderKeys);
  base::Task<> pushExamSchedules(Json list);
  void storeExamSchedules(const Json& list);

  platform::PreferenceStore& prefs_;
  accounts::AccountScopedDb& scope_;
  NoteAliasService& aliases_;
  CloudStorageService& cloud_;
  Neighbours neighbours_;
  base::Lane& lane_;
  NoteDatabase db_;
  QHash<QString, int> openInEditor_;
  KeyedTurns pushChains_;
  KeyedTurns saveTurns_;
  std::function<qint64()> scheduleClock_;
  int uploadsUnderWay_ = 0;
  base::AsyncScope work_;  // last: uploads end before what they use
};

}  // namespace hz::notes

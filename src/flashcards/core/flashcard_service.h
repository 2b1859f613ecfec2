#pragma once

// The flashcard store of one window: the account's card database, the daily limit, rating
// with its write-back into the note, card documents with their mirror notes, the shipped
// medical-English deck, and the debounced cloud snapshot.
#include "base/async_scope.h"
#include "base/lanes.h"
#include "base/task.h"
#include "flashcards/core/card_database.h"
#include "review/core/recall_item.h"
#include "review/core/snapshot_sync.h"
#include "seams/core/card_review_plan_seam.h"
#include "seams/core/flashcard_store_seam.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace hz::platform { class PreferenceStore; }
namespace hz::net { class BackendClient; }
namespace hz::notes { class StorageService; }

namespace hz::flashcards {

inline const QString kMirrorBook = QStringLiteral("闪卡笔记");
inline const QString kUntitledDoc = QStringLiteral("未命名闪卡笔记");
inline const QString kMedicalEnglishTitle = QStringLiteral("医学专业英语核心词汇（721组）");
inline const QString kMedicalEnglishBook = QStringLiteral("医学专业英语");

class FlashcardService : public QObject, public seams::FlashcardStoreSeam, public seams::CardReviewPlanSeam {
  Q_OBJECT
 public:
  struct Options {
    CardDatabase::Clock clock;                       // default: the system clock
    std::chrono::milliseconds pushDelay{3000};       // the debounce of the snapshot push
    std::function<QByteArray()> loadDeckFile;        // default: the shipped deck
    base::Lane* commits = nullptr;                   // where ratings commit and snapshots are read; this thread without
  };
  // `client` and `notes` may be null (no cloud snapshot, no note write-back).
  FlashcardService(platform::PreferenceStore& prefs, accounts::AccountScopedDb& scope, net::BackendClient* client,
                   notes::StorageService* notes, Options options);
  FlashcardService(platform::PreferenceStore& prefs, accounts::AccountScopedDb& scope, net::BackendClient* client,
                   notes::StorageService* notes);
  ~FlashcardService() override;

  // Pages read and write through the service (writes schedule the snapshot push after each
  // one); the SQL stays in the database.
  CardDatabase& db() { return db_; }

  // ---- Reads ----
  base::Timestamp now() const { return db_.now(); }
  int getInReviewCardsCount() { return db_.getInReviewCardsCount(); }
  int getReviewedTodayCount() { return db_.getReviewedTodayCount(); }
  InReviewStats getInReviewStats(const QString& bookTitle, const QString& nodeTitle, const QString& docId) {
    return db_.getInReviewStats(bookTitle, nodeTitle, docId);
  }
  // Every row of a note's cards (column names as keys), in table order.
  base::Json noteCardRows(const QString& bookTitle, const QString& nodeTitle);
  std::vector<RecallItem> getCardsByDocId(const QString& docId) { return db_.getCardsByDocId(docId); }
  std::vector<RecallItem> getDueCards(base::Timestamp at, const QString& bookTitle, const QString& nodeTitle,
                                      bool onlyInReview) {
    return db_.getDueCards(at, bookTitle, nodeTitle, onlyInReview);
  }
  std::vector<RecallItem> getUpcomingCards(std::optional<int> limit) { return db_.getUpcomingCards(limit); }
  std::vector<FlashcardDoc> getAllDocs(const QString& category = {}) { return db_.getAllDocs(category); }
  std::optional<FlashcardDoc> getDocById(const QString& id) { return db_.getDocById(id); }
  QStringList getAllCategories() { return db_.getAllCategories(); }
  std::map<QString, int> getDocInReviewCounts() { return db_.getDocInReviewCounts(); }

  // ---- Writes ----
  void insertCards(const std::vector<RecallItem>& cards, bool addToReview = false);
  void updateCardState(const RecallItem& card);
  base::Task<> deleteMapCards(QString bookTitle, QString nodeTitle) override;
  base::Task<> renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) override;
  std::optional<int> setInReview(bool state, const QString& docId, const QString& bookTitle = {},
                                 const QString& nodeTitle = {});
  // The review drill-down's plan switch: a card document of the note's title first, else the
  // note's own cards.
  int totalCardCount() override { return db_.getTotalCardsCount(); }
  int todayQueueCount() override { return getTodayQueueCount(); }
  std::map<QString, int> nodeInReviewCounts(const QString& subject) override;
  base::Task<int> setNoteInReview(QString subject, QString chapter, QString title, bool add) override;
  void saveDoc(const FlashcardDoc& doc);
  void syncDocCards(const QString& docId, const std::vector<RecallItem>& cards);
  void recalibrateDocCardsIfNeeded();
  // Stores the cards of a note's card list (JSON text) under the note's titles, keeping the
  // review state of cards already stored. Logs and stores nothing when the list or one of its
  // cards cannot be read; true when cards were stored.
  bool storeNoteCardList(const QString& cardsJson, const QString& bookTitle, const QString& nodeTitle);

  // ---- Daily limit and today's queue ----
  int getDailyLimit() const;                // 20 when never set; below 1: no limit
  void setDailyLimit(int limit);            // negative stored as 0
  std::optional<int> getRemainingDailyQuota();
  std::vector<RecallItem> getTodayQueue();
  int getTodayQueueCount();

  // ---- Rating ----
  // Applies the SM-2 step for `grade`, stores the new state and, for a card of a note,
  // writes the note's card list back (not awaited). Returns the rated card.
  RecallItem rateCard(const RecallItem& card, review::ReviewGrade grade);
  // The same with the new state committed on the commits lane through a connection of its
  // own, so the window's thread does not wait for the disk; done once the state is stored.
  base::Task<RecallItem> commitRating(RecallItem card, review::ReviewGrade grade);
  // Writes the note's cards into its `flashcards` part. The note is found by its stored
  // titles; nothing happens when the account has no such note.
  base::Task<bool> writeBackToNote(QString bookTitle, QString nodeTitle);
  // The chapter of the account's live note with these stored titles (the first in key
  // order), or nothing. Titles are compared whole: "_" inside them is no separator.
  std::optional<QString> noteChapter(const QString& bookTitle, const QString& nodeTitle);
  notes::StorageService* notes() const { return notes_; }

  // ---- Documents with their mirror notes ----
  // Saves the document (blank title and category take their defaults) and its cards, then
  // its mirror note; a document saved under another title or category moves its note.
  base::Task<FlashcardDoc> saveDocument(FlashcardDoc doc, std::vector<RecallItem> cards, bool vectorize = false);
  // Deletes the document with its cards and marks its mirror note deleted.
  base::Task<> deleteDocument(QString docId);

  // ---- The medical-English deck ----
  // Seeds or refreshes the deck for the current account. Never throws.
  void ensureMedicalEnglish();

  // ---- Cloud snapshot ----
  // Schedules one sync after the debounce (nothing while signed out).
  void pushToCloud();
  bool pushPending() const { return sync_.pending(); }
  // One download-merge-upload pass, after the one running; true when it completed.
  base::Task<bool> syncWithCloud() override;
  int syncRevision() const { return sync_.revision(); }
  // The snapshot's object path for a user id; nothing for an id that could leave its folder.
  static std::optional<QString> cloudPathFor(const QString& userId);

  void closeForAccountSwitch();

 Q_SIGNALS:
  void syncRevisionChanged(int revision);
  void syncEnded();

 private:
  base::Task<> markMirrorDeleted(QString category, QString title, QString keepForDocId);
  void writeBackAfterRating(const RecallItem& card);

  platform::PreferenceStore& prefs_;
  accounts::AccountScopedDb& scope_;
  notes::StorageService* notes_;
  Options options_;
  CardDatabase db_;
  review::SnapshotSync sync_;
  base::AsyncScope tasks_;
};

}  // namespace hz::flashcards

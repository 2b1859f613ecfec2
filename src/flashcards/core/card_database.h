#pragma once

// The per-account card database: every flashcard with its review state and change stamp,
// the card documents, and the tombstones of deleted cards and documents. Every time is
// written as local ISO-8601 text of one form, so SQL compares texts as instants.
#include "base/json_fwd.h"
#include "base/time.h"
#include "flashcards/core/card_sql.h"
#include "flashcards/core/flashcard_doc.h"
#include "review/core/recall_item.h"
#include "review/core/study_db_file.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <vector>

struct sqlite3;

namespace hz::review { class SnapshotMergeJob; }

namespace hz::accounts { class AccountScopedDb; }

namespace hz::flashcards {

using review::RecallItem;

inline const QString kMedicalEnglishDocId = QStringLiteral("doc_medical_terms_en_zh");

// The canonical stored form of a time text ("2025-03-01T09:15:02.123", microseconds
// appended when not zero), or nothing when the text is not a time.
std::optional<QString> normalisedTime(const QString& text);

// A result row as an object keyed by column names (text, integer, real or null).
base::Json rowObject(SqlStatement& st, const std::vector<std::string>* names = nullptr);

struct InReviewStats {
  int inReview = 0;
  int total = 0;
  friend bool operator==(const InReviewStats&, const InReviewStats&) = default;
};

class CardDatabase {
 public:
  static constexpr int kSchemaVersion = 6;
  using Clock = std::function<base::Timestamp()>;

  // `fileName` is the per-account base name: "<scope>_flashcards.db".
  explicit CardDatabase(accounts::AccountScopedDb& scope, Clock clock = {},
                        QString fileName = QStringLiteral("flashcards.db"));
  ~CardDatabase();

  // The file of the current scope, opened (made or upgraded) when not open yet.
  QString openFile();
  // The open connection of the current scope (reopened after an account change).
  sqlite3* handle();
  void close();
  // Connections opened so far (see StudyDbHandle::opens).
  qint64 opens() const { return file_.opens(); }
  QString pathFor(const QString& scope) const;
  base::Timestamp now() const;
  QString nowText() const;

  // ---- Cards ----
  // False when the list was empty (nothing written).
  bool insertCards(const std::vector<RecallItem>& cards, bool addToReview = false);
  void updateCardState(const RecallItem& card);
  // The same through a connection of its own to `path` (an existing file), opened and closed
  // here: for a worker, while the store's connection stays on its thread.
  static void updateCardStateAt(const QString& path, const RecallItem& card, const QString& now);
  void deleteMapCards(const QString& bookTitle, const QString& nodeTitle);
  void renameNodeTitle(const QString& bookTitle, const QString& newNodeTitle, const QString& oldNodeTitle);
  std::vector<RecallItem> getCardsByIds(const std::vector<QString>& ids);
  int getTotalCardsCount();
  // The card ids among `ids` that have a "card" tombstone.
  QSet<QString> deletedCardIds(const std::vector<QString>& ids);
  // Every row of a note's cards (column names as keys), in table order.
  base::Json noteCardRows(const QString& bookTitle, const QString& nodeTitle);

  // ---- Documents ----
  void saveDoc(const FlashcardDoc& doc);
  std::vector<FlashcardDoc> getAllDocs(const QString& category = {});
  std::optional<FlashcardDoc> getDocById(const QString& id);
  void deleteDoc(const QString& id);
  QStringList getAllCategories();
  void syncDocCards(const QString& docId, const std::vector<RecallItem>& cards);
  std::vector<RecallItem> getCardsByDocId(const QString& docId);
  // Sets the stored card count without touching the change stamp.
  void setDocCardCount(const QString& docId, int count);
  // Re-parses two-way documents whose card count no longer matches. Never throws.
  void recalibrateDocCardsIfNeeded();

  // ---- Review plan and queue ----
  // The number of the addressed cards in the wanted state afterwards; nothing when neither a
  // document nor both titles were given (nothing written then).
  std::optional<int> setInReview(bool state, const QString& docId, const QString& bookTitle,
                                 const QString& nodeTitle);
  std::vector<RecallItem> getDueCards(base::Timestamp at, const QString& bookTitle = {},
                                      const QString& nodeTitle = {}, bool onlyInReview = true);
  int getDueCardsCount();
  int getReviewedTodayCount();
  QSet<QString> reviewedTodayIds();
  // Today's global queue: first the due cards already rated today, then the others up to
  // `quota` (none: no cap), each group soonest first.
  std::vector<RecallItem> getTodayQueue(std::optional<int> quota);
  int getTodayQueueCount(std::optional<int> quota);
  std::vector<RecallItem> getUpcomingCards(std::optional<int> limit);
  int getInReviewCardsCount();
  InReviewStats getInReviewStats(const QString& bookTitle, const QString& nodeTitle, const QString& docId);
  std::map<QString, int> getDocInReviewCounts();
  std::map<QString, int> getNodeInReviewCounts(const QString& subject);
  // Local midnight of today as stored text.
  QString todayStartText() const;

  // ---- Snapshot ----
  // The snapshot object's UTF-8 JSON text, and the same decoded.
  QByteArray exportBytes();
  base::Json exportAll();
  // Merges a snapshot row by row (stamps and tombstones); true when a local row changed.
  bool mergeSnapshot(const base::Json& snapshot);
  // The same from the snapshot's text, read without building its tree: nothing when the
  // text holds a JSON value that is not an object; throws when it is not UTF-8 JSON.
  std::optional<bool> mergeSnapshotBytes(const QByteArray& utf8);
  // The same in two steps (read on any thread, apply here), on the file open now.
  std::unique_ptr<review::SnapshotMergeJob> beginSnapshotMerge();

  // Row <-> card.
  static RecallItem cardFromRow(SqlStatement& st, int first = 0);
  static const char* cardColumns();

 private:
  void createSchema();
  void upgrade(int from);
  void createIndexes();
  void insertCardRow(const RecallItem& card, const SqlValue& stamp, const SqlValue& lastReviewed = {});
  void recordDeletion(const QString& id, const QString& kind, const QString& at);
  std::pair<QString, std::vector<SqlValue>> nodeCondition(const QString& bookTitle, const QString& nodeTitle);
  int countOf(const QString& sql, const std::vector<SqlValue>& args);
  std::vector<RecallItem> cardsWhere(const QString& condition, const std::vector<SqlValue>& args);

  Clock clock_;
  sqlite3* db_;  // the open connection, kept by `file_`
  review::StudyDbHandle file_;
  qsizetype lastExportSize_ = 0;
};

}  // namespace hz::flashcards

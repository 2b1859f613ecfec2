#pragma once

// The per-account question bank: question sets, questions and answer records, each row with
// its change time, and the tombstones of deleted rows, so that two devices' banks merge row by
// row. Times are integers of milliseconds since the epoch.
#include "base/json_fwd.h"
#include "quiz/core/quiz_records.h"
#include "review/core/study_db_file.h"
#include "review/core/study_sql.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace hz::review { class SnapshotMergeJob; }

namespace hz::accounts { class AccountScopedDb; }

namespace hz::quiz {

using review::SqlStatement;
using review::SqlValue;
using QuizDbError = review::StudyDbError;

inline constexpr int kQuizSchemaVersion = 3;

// Answers given and how many of them were right.
struct AnswerStats {
  int answered = 0;
  int correct = 0;
  friend bool operator==(const AnswerStats&, const AnswerStats&) = default;
};

// A question with the time of its wrong answer (ms since the epoch).
struct WrongQuestion {
  QuizQuestion question;
  qint64 wrongAt = 0;
};

class QuizDatabase {
 public:
  using Clock = std::function<qint64()>;  // ms since the epoch

  // The file of an account is "<scope>_<fileName>".
  explicit QuizDatabase(accounts::AccountScopedDb& scope, Clock clock = {},
                        QString fileName = QStringLiteral("quiz_database.db"));

  // The open connection of the current scope (opened, made or upgraded on demand).
  sqlite3* handle();
  // The file of the current scope, opened when not open yet.
  QString openFile();
  // Answer records stored through a connection of its own to `path` (an existing file),
  // opened and closed here: for a worker, while the store's connection stays on its thread.
  static void insertUserRecordsAt(const QString& path, const std::vector<QuizRecord>& records);
  void close();
  QString pathFor(const QString& scope) const;
  qint64 now() const;

  // ---- Sets ----
  void insertCollection(const AiCollection& set);
  void updateCollectionCount(const QString& id, int count);
  void updateCollectionName(const QString& id, const QString& name);
  std::optional<AiCollection> getCollection(const QString& id);
  std::vector<AiCollection> getCollections(const QString& type);  // newest first
  // The sets of a map: by node title, by a name containing it, or by book and chapter when
  // both are given. Newest first.
  std::vector<AiCollection> getCollectionsForMap(const QString& bookTitle, const QString& chapterTitle,
                                                 const QString& nodeTitle);
  // The set and its questions; their answer records stay.
  void deleteCollection(const QString& id);

  // ---- Questions ----
  void insertQuestion(const QuizQuestion& question);
  // A set with its questions, in one transaction.
  void insertQuestions(const std::vector<QuizQuestion>& questions, const std::optional<AiCollection>& set = {});
  std::optional<QuizQuestion> getQuestion(const QString& id);
  std::vector<QuizQuestion> getQuestionsForCollection(const QString& setId);  // oldest first
  void deleteQuestion(const QString& id);
  // False when `ids` was empty (nothing written).
  bool deleteQuestions(const std::vector<QString>& ids);
  // Whether the question was deleted here or by a merged deletion and not stored again since.
  bool isQuestionDeleted(const QString& id);
  // Questions whose stem or option texts contain `text`, ignoring ASCII case.
  std::vector<QuizQuestion> searchQuestions(const QString& text);
  std::vector<QuizQuestion> getWrongQuestions();  // latest wrong answer first
  std::vector<WrongQuestion> getWrongQuestionsWithTime();
  std::vector<QuizQuestion> getFavoritedQuestions();  // latest mark first
  int countWrongQuestions();
  int countFavoritedQuestions();
  void deleteBookTitle(const QString& bookTitle);
  void renameBookTitle(const QString& oldTitle, const QString& newTitle);
  // Moves a map's sets and questions to its new title; a set named "<old title> (<kind>)"
  // is renamed with it.
  void renameNodeTitle(const QString& bookTitle, const QString& newTitle, const QString& oldTitle);

  // ---- Answer records ----
  void insertUserRecord(const QuizRecord& record);
  // A submission's records, in one transaction.
  void insertUserRecords(const std::vector<QuizRecord>& records);
  // The question's latest record.
  std::optional<QuizRecord> getUserRecord(const QString& questionId);
  // Removes the question's records other than `keptId` (older copies from another computer).
  void dropOtherRecords(const QString& questionId, const QString& keptId);
  void deleteUserRecord(const QString& questionId);
  // Sets the questions' records back to unanswered, keeping their stars. False when `ids`
  // was empty (nothing written).
  bool resetUserRecordsForQuestions(const std::vector<QString>& questionIds);

  // ---- Statistics (`since`: ms since the epoch) ----
  AnswerStats getAnswerStats(qint64 since);
  // Wrong answers per node (else chapter, else book), keys in the order of their first row.
  std::vector<std::pair<QString, int>> getWrongCountByPoint(qint64 since);
  std::optional<qint64> getLatestAnswerTime();

  // ---- Snapshot ----
  // The snapshot object's UTF-8 JSON text.
  QByteArray exportBytes();
  // Merges another device's snapshot: per row the later change wins, a tombstone removes an
  // older row; all in one transaction. True when a local row changed; nothing when the text
  // is JSON but not an object. Throws on text that is not JSON and on a row the bank cannot
  // hold (then nothing of the snapshot is applied).
  std::optional<bool> mergeSnapshotBytes(const QByteArray& utf8);
  // The same in two steps (read on any thread, apply here), on the file open now.
  std::unique_ptr<review::SnapshotMergeJob> beginSnapshotMerge();

 private:
  void createSchema();
  void upgrade();
  void createIndexesAndSearch();
  void insertCollectionRow(const AiCollection& c, qint64 stamp);
  void insertQuestionRow(const QuizQuestion& q, qint64 stamp);
  void insertRecordRow(const QuizRecord& r);
  void forget(const char* kind, const QString& id);
  void tombstone(const char* kind, const QString& id, qint64 at);
  std::vector<QString> idsWhere(const char* table, const QString& condition, const std::vector<SqlValue>& args);
  std::vector<QuizQuestion> questionsWhere(const QString& sql, const std::vector<SqlValue>& args);
  int countOf(const char* sql);

  Clock clock_;
  sqlite3* db_;  // the open connection, kept by `file_`
  review::StudyDbHandle file_;
  qsizetype lastExportSize_ = 0;
};

}  // namespace hz::quiz

#pragma once

// The question bank of one window: the account's quiz database, answering and starring
// questions, the wrong-answer events, and the debounced cloud snapshot. Pages read and write
// through the service (writes ask for a snapshot pass after each one); the SQL stays in the
// database.
#include "base/lanes.h"
#include "base/task.h"
#include "quiz/core/quiz_database.h"
#include "review/core/snapshot_sync.h"
#include "seams/core/quiz_book_seam.h"
#include "seams/core/quiz_store_seam.h"

#include <QObject>

#include <chrono>

namespace hz::net { class BackendClient; }

namespace hz::quiz {

class QuizService : public QObject, public seams::QuizStoreSeam, public seams::QuizBookSeam {
  Q_OBJECT
 public:
  struct Options {
    QuizDatabase::Clock clock;                   // default: the system clock
    std::chrono::milliseconds pushDelay{3000};   // the quiet time before a snapshot pass
    base::Lane* commits = nullptr;               // where answers commit and snapshots are read; this thread without
  };
  // `client` may be null: no cloud snapshot.
  QuizService(accounts::AccountScopedDb& scope, net::BackendClient* client, Options options);
  QuizService(accounts::AccountScopedDb& scope, net::BackendClient* client);
  ~QuizService() override;

  QuizDatabase& db() { return db_; }

  // ---- Reads ----
  std::vector<AiCollection> getCollections(const QString& type) { return db_.getCollections(type); }
  std::vector<AiCollection> getCollectionsForMap(const QString& bookTitle, const QString& chapterTitle,
                                                 const QString& nodeTitle) {
    return db_.getCollectionsForMap(bookTitle, chapterTitle, nodeTitle);
  }
  std::vector<QuizQuestion> getQuestionsForCollection(const QString& setId) {
    return db_.getQuestionsForCollection(setId);
  }
  bool isQuestionDeleted(const QString& id) { return db_.isQuestionDeleted(id); }
  std::vector<QuizQuestion> searchQuestions(const QString& text) { return db_.searchQuestions(text); }
  std::vector<QuizQuestion> getWrongQuestions() { return db_.getWrongQuestions(); }
  std::vector<QuizQuestion> getFavoritedQuestions() { return db_.getFavoritedQuestions(); }
  int countWrongQuestions() { return db_.countWrongQuestions(); }
  int countFavoritedQuestions() { return db_.countFavoritedQuestions(); }
  std::optional<QuizRecord> getUserRecord(const QString& questionId) { return db_.getUserRecord(questionId); }

  // ---- Writes ----
  void insertCollection(const AiCollection& set);
  void updateCollectionCount(const QString& id, int count);
  void updateCollectionName(const QString& id, const QString& name);
  void deleteCollection(const QString& id);
  void insertQuestion(const QuizQuestion& question);
  void insertQuestions(const std::vector<QuizQuestion>& questions, const std::optional<AiCollection>& set = {});
  void deleteQuestion(const QString& id);
  void deleteQuestions(const std::vector<QString>& ids);
  void insertUserRecord(const QuizRecord& record);
  void insertUserRecords(const std::vector<QuizRecord>& records);
  // An answer's record committed on the commits lane through a connection of its own, so the
  // window's thread does not wait for the disk; done once it is stored.
  base::Task<> commitUserRecord(QuizRecord record);
  void deleteUserRecord(const QString& questionId);
  void resetUserRecordsForQuestions(const std::vector<QString>& questionIds);

  // Stores the answer `selected` to `question` in the question's one record (its star kept)
  // and returns the record.
  QuizRecord answerQuestion(const QuizQuestion& question, const QString& selected);
  // Stars or unstars a question; an unanswered question keeps a record for its star.
  QuizRecord setFavorite(const QString& questionId, bool favorite);

  // ---- Seams of the note store and the library ----
  base::Task<> renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) override;
  base::Task<> renameBookTitle(QString oldTitle, QString newTitle) override;
  base::Task<> deleteBookTitle(QString bookTitle) override;

  // ---- Cloud snapshot ----
  void pushToCloud() { sync_.schedule(); }
  bool pushPending() const { return sync_.pending(); }
  // One download-merge-upload pass, after the one running; true when it completed.
  base::Task<bool> syncWithCloud() override { return sync_.run(); }
  int syncRevision() const { return sync_.revision(); }
  static std::optional<QString> cloudPathFor(const QString& userId);

  void closeForAccountSwitch();

 Q_SIGNALS:
  // A stored answer that is wrong (the automations listen).
  void wrongAnswer(const hz::quiz::QuizRecord& record);
  void syncRevisionChanged(int revision);

 private:
  QString newId() const;

  Options options_;
  QuizDatabase db_;
  review::SnapshotSync sync_;
};

}  // namespace hz::quiz

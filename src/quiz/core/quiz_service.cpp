/*
 * Carries out the bank's writes and keeps the cloud snapshot following them. A write goes to the
 * database first and then schedules a snapshot pass, which reads the bank back through the
 * callbacks given to sync_ in the constructor. Records stored through insertUserRecords or
 * commitUserRecord also raise wrongAnswer when they are wrong.
 */
#include "quiz/core/quiz_service.h"

#include "accounts/core/account_scope.h"
#include "review/core/snapshot_reader.h"

#include <QUuid>

namespace hz::quiz {

namespace {

const QString kQuizSnapshotObject = QStringLiteral("quiz/quiz_backup.json");

}  // namespace

// Members are initialised in declaration order: options_ takes over the argument first, so db_ and
// sync_ must read options_ and not the moved-from parameter. The callbacks hold this and a
// reference to scope, so scope has to outlive the service.
QuizService::QuizService(accounts::AccountScopedDb& scope, net::BackendClient* client, Options options)
    : options_(std::move(options)), db_(scope, options_.clock),
      sync_(client, kQuizSnapshotObject, QStringLiteral("[QuizDb]"),
            {[this] { return db_.beginSnapshotMerge(); }, [this] { return db_.exportBytes(); },
             [&scope] { return scope.currentScope(); }, options_.commits},
            options_.pushDelay) {
  connect(&sync_, &review::SnapshotSync::revisionChanged, this, &QuizService::syncRevisionChanged);
}

QuizService::QuizService(accounts::AccountScopedDb& scope, net::BackendClient* client)
    : QuizService(scope, client, Options{}) {}

QuizService::~QuizService() = default;

QString QuizService::newId() const { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::optional<QString> QuizService::cloudPathFor(const QString& userId) {
  return review::SnapshotSync::pathFor(userId, kQuizSnapshotObject);
}

void QuizService::insertCollection(const AiCollection& set) {
  db_.insertCollection(set);
  pushToCloud();
}

void QuizService::updateCollectionCount(const QString& id, int count) {
  db_.updateCollectionCount(id, count);
  pushToCloud();
}

void QuizService::updateCollectionName(const QString& id, const QString& name) {
  db_.updateCollectionName(id, name);
  pushToCloud();
}

void QuizService::deleteCollection(const QString& id) {
  db_.deleteCollection(id);
  pushToCloud();
}

void QuizService::insertQuestion(const QuizQuestion& question) {
  db_.insertQuestion(question);
  pushToCloud();
}

void QuizService::insertQuestions(const std::vector<QuizQuestion>& questions, const std::optional<AiCollection>& set) {
  db_.insertQuestions(questions, set);
  pushToCloud();
}

void QuizService::deleteQuestion(const QString& id) {
  db_.deleteQuestion(id);
  pushToCloud();
}

void QuizService::deleteQuestions(const std::vector<QString>& ids) {
  // A pass is scheduled only when the database call returns true.
  if (db_.deleteQuestions(ids)) pushToCloud();
}

// Goes through the list version so that a single record raises wrongAnswer by the same rule.
void QuizService::insertUserRecord(const QuizRecord& record) { insertUserRecords({record}); }

void QuizService::insertUserRecords(const std::vector<QuizRecord>& records) {
  if (records.empty()) return;
  db_.insertUserRecords(records);
  pushToCloud();
  // Signals come after the write, so a directly connected slot that reads the bank finds the
  // records stored.
  for (const auto& r : records)
    if (r.isWrong()) Q_EMIT wrongAnswer(r);
}

// The record is taken by value because the coroutine may suspend, and a reference could dangle by
// then. Without a lane the write happens on the calling thread, and insertUserRecord does the
// scheduling and signalling.
base::Task<> QuizService::commitUserRecord(QuizRecord record) {
  if (!options_.commits) {
    insertUserRecord(record);
    co_return;
  }
  const QString path = db_.openFile();
  // The lambda copies the path and the record and calls a static function, so the lane does not
  // touch db_.
  QFuture<void> writing = options_.commits->run([path, record] { QuizDatabase::insertUserRecordsAt(path, {record}); });
  co_await base::waitFor(std::move(writing));
  pushToCloud();
  if (record.isWrong()) Q_EMIT wrongAnswer(record);
}

void QuizService::deleteUserRecord(const QString& questionId) {
  db_.deleteUserRecord(questionId);
  pushToCloud();
}

void QuizService::resetUserRecordsForQuestions(const std::vector<QString>& questionIds) {
  if (db_.resetUserRecordsForQuestions(questionIds)) pushToCloud();
}

QuizRecord QuizService::answerQuestion(const QuizQuestion& question, const QString& selected) {
  // Read before the other records are dropped, since the id and the star are carried over from it.
  const auto before = db_.getUserRecord(question.id);
  QuizRecord r;
  r.id = before ? before->id : newId();
  r.questionId = question.id;
  r.selectedAnswer = selected;
  r.isCorrect = isAnswerCorrect(selected, question.correctAnswer);
  r.isFavorited = before && before->isFavorited;
  r.status = QuizRecord::kAnswered;
  // The snapshot merge lets the later updatedAt win, so the answer must carry the current time to
  // prevail over older copies.
  r.updatedAt = db_.now();
  // The answer replaces every record of the question, not only the newest.
  db_.dropOtherRecords(question.id, r.id);
  insertUserRecord(r);
  return r;
}

QuizRecord QuizService::setFavorite(const QString& questionId, bool favorite) {
  // The fallback record is unanswered, so a star alone does not make isWrong true.
  QuizRecord r = db_.getUserRecord(questionId).value_or(QuizRecord{newId(), questionId, std::nullopt, false, false,
                                                                   QuizRecord::kUnanswered, 0});
  r.isFavorited = favorite;
  r.updatedAt = db_.now();
  // Written straight to the database: insertUserRecord would raise wrongAnswer again each time a
  // wrongly answered question is starred or unstarred.
  db_.insertUserRecord(r);
  pushToCloud();
  return r;
}

base::Task<> QuizService::renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) {
  db_.renameNodeTitle(bookTitle, newNodeTitle, oldNodeTitle);
  pushToCloud();
  // Nothing is awaited here; co_return makes the body a coroutine, as the Task result of the seam
  // requires.
  co_return;
}

base::Task<> QuizService::renameBookTitle(QString oldTitle, QString newTitle) {
  db_.renameBookTitle(oldTitle, newTitle);
  pushToCloud();
  co_return;
}

base::Task<> QuizService::deleteBookTitle(QString bookTitle) {
  db_.deleteBookTitle(bookTitle);
  pushToCloud();
  co_return;
}

void QuizService::closeForAccountSwitch() {
  // Cancelled before the database closes, because the sync callbacks read from db_.
  sync_.cancel();
  db_.close();
}

}  // namespace hz::quiz

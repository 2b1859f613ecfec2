#pragma once

// The one question player: a list of questions answered one per page, scored at once and
// recorded in the question bank; favourites, deletion and renaming of the set; and, with the
// exam mode, a timed paper with flags, an answer sheet, a submission and its report.
#include "base/async_scope.h"
#include "base/task.h"
#include "engine/command_registry.h"
#include "kit/core/toast_kind.h"
#include "practice/core/practice_run.h"
#include "practice/ui/player_shell.h"
#include "quiz/ui/quiz_pages.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hz::notes { class StorageService; }

namespace hz::quiz {

class QuizService;

class QuizPlayerPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    QuizService* quizzes = nullptr;
    // The note store, for taking a deleted question out of its note's list; null: skipped.
    notes::StorageService* notes = nullptr;
    // The window's commands (required).
    engine::CommandRegistry* commands = nullptr;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The AI aids below an explanation; empty: none shown.
    std::function<QuizAiHelp*(QWidget* page)> makeAiHelp;
    // Milliseconds since the epoch for record stamps; default: the system clock.
    std::function<qint64()> now;
    // Calls `tick` once a second until the returned function is called; default: a timer.
    std::function<std::function<void()>(QObject* owner, std::function<void()> tick)> everySecond;
    // Closes the page; default: pops it from its navigator.
    std::function<void(QWidget* page)> close;
  };

  // Command ids of the page's actions.
  static inline const QString kPrevious = QStringLiteral("quiz_player_previous");
  static inline const QString kNext = QStringLiteral("quiz_player_next");
  static inline const QString kFavorite = QStringLiteral("quiz_player_favorite");
  static inline const QString kDelete = QStringLiteral("quiz_player_delete");
  static inline const QString kRename = QStringLiteral("quiz_player_rename");
  static inline const QString kConfirmAnswer = QStringLiteral("quiz_player_confirm_answer");
  static inline const QString kAnswerSheet = QStringLiteral("quiz_player_answer_sheet");
  static inline const QString kFlag = QStringLiteral("quiz_player_flag");
  static inline const QString kSubmit = QStringLiteral("quiz_player_submit");
  static inline const QString kShowReport = QStringLiteral("quiz_player_show_report");
  static inline const QString kBack = QStringLiteral("quiz_player_back");

  QuizPlayerPage(QuizPlayerArgs args, Deps deps, QWidget* parent = nullptr);
  ~QuizPlayerPage() override;

  const std::vector<QuizQuestion>& questions() const { return questions_; }
  int currentIndex() const { return run_.index(); }
  QString currentTitle() const { return title_; }
  bool recordsLoaded() const { return recordsLoaded_; }
  bool isSaving() const { return run_.isGrading(); }
  bool examActive() const { return args_.examMode && !examSubmitted_; }
  bool examSubmitted() const { return examSubmitted_; }
  int remainingSeconds() const { return run_.remainingSeconds(); }
  int elapsedSeconds() const { return run_.elapsedSeconds(); }
  engine::CommandScope& commands() { return shell_->commands(); }
  // The run under the page: where the learner is, picks, flags, the exam clock.
  const practice::PracticeRun& run() const { return run_; }

  // A tap on an option row.
  void chooseOption(const QString& label);
  void goTo(int index);
  void goToNext() { goTo(run_.index() + 1); }
  void goToPrevious() { goTo(run_.index() - 1); }
  void toggleFavorite();
  base::Task<> deleteCurrentQuestion();
  base::Task<> editTitle();
  void toggleFlag();
  void showAnswerSheet();
  base::Task<> submitExam(bool autoSubmit = false);
  void showReportFromRecords();
  // The back arrow: during a running exam it asks first.
  base::Task<> requestBack();

  // The clock text of an exam: "mm:ss" below an hour, else "hh:mm:ss".
  static QString formatTimer(int seconds);

 Q_SIGNALS:
  void recordsReady();
  void answerSettled();
  void reportShown(QWidget* report);
  void deleteSettled();
  void titleSettled();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void loadRecords();
  void applyTitle(const QString& name);
  bool removeFromBank(const QString& questionId);
  void updateSetCount(const QString& setId, int count);
  bool storeSubmission(const std::vector<QuizRecord>& records);
  base::Task<> saveAnswer(QString label);
  QuizRecord answerRecord(const QString& questionId, const QString& answer, bool correct, int status, qint64 stamp) const;
  void examTick();
  void stopTimer();
  void syncRunItems();
  void buildCommands();
  void render();
  QWidget* buildQuestion();
  QWidget* buildExplanationCard(const QuizQuestion& q);
  QWidget* buildStatusBar();
  QWidget* buildBottomBar();
  void openReport(int correct, int wrong, int unanswered, std::vector<QuizQuestion> wrongQuestions);
  void switchToWrongQuestions(std::vector<QuizQuestion> wrong);
  base::Task<> cleanNoteOf(QuizQuestion question);
  void closePage();
  void toast(const QString& text, kit::ToastKind kind);
  qint64 now() const { return run_.now(); }

  const QuizQuestion* currentQuestion() const;
  const QuizRecord* recordOf(const QString& questionId) const;
  bool isAnswered(const QString& questionId) const;
  bool isMulti(const QuizQuestion& q) const;
  int correctCount() const;
  int wrongCount() const;
  int answeredCount() const;

  class AnswerRecords;

  QuizPlayerArgs args_;
  Deps deps_;
  std::vector<QuizQuestion> questions_;
  QString title_;
  QHash<QString, QuizRecord> records_;
  QHash<QString, QuizRecord> storedRecords_;
  bool recordsLoaded_ = false;
  // The record an answer being saved writes.
  QuizRecord pendingRecord_;
  // The run: the questions by id, where the learner is, the picks (the ticked options of a
  // multiple-choice question not yet confirmed; during an exam, its answers), the flags
  // and the exam's clock.
  practice::PracticeRun run_;
  std::unique_ptr<AnswerRecords> answerRecords_;
  bool examSubmitted_ = false;
  bool submitting_ = false;

  QPointer<QuizAiHelp> aiHelp_;
  std::unique_ptr<practice::PlayerShell> shell_;
  QToolButton* back_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QToolButton* editTitle_ = nullptr;
  QToolButton* flagButton_ = nullptr;
  QToolButton* sheetButton_ = nullptr;
  QToolButton* favoriteButton_ = nullptr;
  QToolButton* deleteButton_ = nullptr;
  QPushButton* submitButton_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QPointer<QWidget> body_;
  base::AsyncScope scope_;
};

}  // namespace hz::quiz

#pragma once

// The one card review screen: a queue of cards (a note's due cards, a card document, an
// explicit list, or today's queue of the review plan), one card at a time with its answer
// hidden, rated with four grades that schedule it by SM-2.
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "engine/command_registry.h"
#include "engine/operation_registry.h"
#include "flashcards/ui/flashcard_faces.h"
#include "kit/core/toast_kind.h"
#include "practice/core/practice_run.h"
#include "practice/ui/player_shell.h"
#include "review/core/recall_item.h"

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

namespace hz::ai { class AiService; }

namespace hz::flashcards {

class FlashcardService;

// What a review is opened with. An explicit card list wins; else a non-empty document id;
// else a book or node title (one note); else today's queue.
struct ReviewRequest {
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
  std::optional<QString> nodeTitle;
  std::optional<QString> docId;
  std::optional<ReviewDirection> direction;
  std::optional<std::vector<RecallItem>> cards;
  bool reviewAhead = false;  // today's queue: the cards not yet due instead
  // Awaited after each stored rating of an explicit list; a throw counts as a failed save.
  std::function<base::Task<>(QString cardId)> onSaved;
  std::function<void(bool busy)> onBusyChanged;

  // The page parameters {bookTitle, chapterTitle, nodeTitle, docId, direction: "forward" |
  // "reverse", cards: [card maps], reviewAhead}; every key optional.
  static ReviewRequest fromJson(const base::Json& args);
};

enum class ReviewMode { explicitList, document, global, note };

class ReviewPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    FlashcardService* cards = nullptr;
    ai::AiService* ai = nullptr;
    // The window's commands (required).
    engine::CommandRegistry* commands = nullptr;
    // The window's operations: the day's queue is "flashcards.dueCards", as an automation asks
    // for it; null: the page reads the store itself.
    engine::OperationRegistry* operations = nullptr;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The content-issue report for the module and the item.
    std::function<void(const QString& module, const QString& item)> report;
    // The direction dialog; by default the glass dialog.
    std::function<base::Task<std::optional<ReviewDirection>>(QWidget* context, QString title)> askDirection;
  };

  // Command ids of the page's actions.
  static inline const QString kReveal = QStringLiteral("flashcard_review_reveal");
  static inline const QString kForgot = QStringLiteral("flashcard_review_forgot");
  static inline const QString kHard = QStringLiteral("flashcard_review_hard");
  static inline const QString kGood = QStringLiteral("flashcard_review_good");
  static inline const QString kEasy = QStringLiteral("flashcard_review_easy");
  static inline const QString kMnemonic = QStringLiteral("flashcard_review_mnemonic");
  static inline const QString kDirection = QStringLiteral("flashcard_review_direction");
  static inline const QString kTogglePlan = QStringLiteral("flashcard_review_toggle_plan");
  static inline const QString kReport = QStringLiteral("flashcard_review_report");

  ReviewPage(ReviewRequest request, Deps deps, QWidget* parent = nullptr);
  ~ReviewPage() override;

  ReviewMode mode() const { return mode_; }
  bool isLoading() const { return loading_; }
  const std::vector<RecallItem>& queue() const { return cards_; }
  int currentIndex() const { return run_.index(); }
  const RecallItem* currentCard() const;
  bool isRevealed() const { return run_.isRevealed(); }
  ReviewDirection direction() const { return direction_; }
  QString titleText() const;
  engine::CommandScope& commands() { return shell_->commands(); }
  // The run under the page: the queue by card id, where the review is, the reveal.
  const practice::PracticeRun& run() const { return run_; }
  // The note's card list as last written back (the result given on close), or nothing.
  std::optional<QString> lastFlashcardsJson() const { return lastFlashcardsJson_; }

  void flipCard();
  base::Task<> rateCard(review::ReviewGrade grade);
  void toggleMnemonic();
  base::Task<> fetchMnemonic(RecallItem card, bool isRetry);
  void toggleInReview();
  base::Task<> chooseDirection(QString title);

 Q_SIGNALS:
  void loaded();
  void rated();
  void mnemonicSettled();
  // The page asks its opener to close it, with its result.
  void closeRequested(std::optional<QString> result);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  base::Task<> load();
  void refreshInReviewStats();
  void buildCommands();
  void render();
  QWidget* buildReviewing();
  QWidget* buildEmptyState();
  QWidget* buildRatingRow();
  void sizeCardBox();
  bool canToggleInReview() const;
  bool hasBidirectionalCards() const;
  void toast(const QString& text, kit::ToastKind kind);
  void syncRunItems();

  class RatingRecords;

  ReviewRequest request_;
  Deps deps_;
  ReviewMode mode_;
  std::vector<RecallItem> cards_;
  bool loading_ = true;
  bool renderedDark_ = false;  // the theme the body was built in
  // The run: the queue by card id, where the review is (past the last card: done), the
  // reveal, and each rating kept through the card store.
  practice::PracticeRun run_;
  std::unique_ptr<RatingRecords> ratings_;
  // What a rating being kept works on, and the card it schedules.
  RecallItem ratedCard_;
  review::ReviewGrade ratedGrade_ = review::ReviewGrade::good;
  RecallItem rescheduled_;
  bool hasAnyCards_ = false;
  std::optional<QString> lastFlashcardsJson_;
  ReviewDirection direction_ = ReviewDirection::forward;
  int dailyLimit_ = 20;
  int inReviewCount_ = 0;
  int totalCount_ = 0;
  bool togglingInReview_ = false;
  QHash<QString, QString> mnemonics_;
  QSet<QString> mnemonicLoading_;
  QSet<QString> mnemonicExpanded_;

  std::unique_ptr<practice::PlayerShell> shell_;
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* directionChip_ = nullptr;
  QPushButton* planButton_ = nullptr;
  QToolButton* reportButton_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<FlashcardBox> box_;
  base::AsyncScope scope_;
};

}  // namespace hz::flashcards

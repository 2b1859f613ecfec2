#pragma once

// The review of a subject's association cards: one card at a time, four grades, each new
// schedule written back into the card's note. Progress saves of one note run one after the
// other, so two grades of the same note never overwrite each other.
#include "base/json.h"
#include "base/task.h"
#include "engine/engine_fwd.h"
#include "review/plan/vok_review_run.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace hz::base { class AsyncScope; }
namespace hz::notes { class KeyedTurns; }
namespace hz::practice { class PlayerShell; class PracticeRecords; }
namespace hz::richtext { class ColoredMarkdownBody; }

namespace hz::review {

class VokReviewPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    // The subject's review entries of the "vok" part.
    std::function<base::Task<std::vector<ReviewNodeData>>(QString subject)> entries;
    // A note's "vok" text: nothing when the note does not exist, an empty text when it has none.
    std::function<base::Task<std::optional<QString>>(QString subject, QString chapter, QString node)> loadVok;
    // Stores a note's "vok" text, every other part as it is.
    std::function<base::Task<>(QString subject, QString chapter, QString node, QString vokText)> saveVok;
    std::function<qint64()> nowMs;
    VokReviewRun::Shuffle shuffle;  // unseeded random when empty
    // Asks before a card is deleted; true to delete.
    std::function<base::Task<bool>(QWidget* context)> confirmDelete;
    std::function<void(QWidget* context, const QString& text)> snack;
    std::function<void()> close;
    engine::CommandRegistry* commands = nullptr;  // the window's (required)
  };

  static QString commandShowAnswer() { return QStringLiteral("vok_review.show_answer"); }
  static QString commandGrade(int grade) { return QStringLiteral("vok_review.grade_%1").arg(grade); }
  static QString commandDelete() { return QStringLiteral("vok_review.delete"); }

  VokReviewPage(QString subject, Deps deps, QWidget* parent = nullptr);
  ~VokReviewPage() override;

  bool isLoading() const { return loading_; }
  const VokReviewRun& run() const { return run_; }
  QString title() const;
  engine::CommandScope& commands();
  // Progress saves and deletes under way.
  int savesRunning() const { return savesRunning_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  base::Task<> load();
  void gradeCard(int grade);
  base::Task<> saveProgress(base::Json card);
  base::Task<> deleteCard();
  // Runs `change` on a note's "vok" text in that note's turn.
  // True when the changed text was stored.
  base::Task<bool> changeNote(QString chapter, QString node, std::function<std::optional<QString>(const QString&)> change);
  bool currentIsUndeletable() const;
  void redraw();
  void buildCommands();

  QString subject_;
  Deps deps_;
  bool loading_ = true;
  VokReviewRun run_;
  QLabel* title_ = nullptr;
  QToolButton* delete_ = nullptr;
  QStackedWidget* screens_ = nullptr;
  QLabel* front_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* answer_ = nullptr;
  richtext::ColoredMarkdownBody* back_ = nullptr;
  QWidget* answerArea_ = nullptr;
  QPushButton* showAnswer_ = nullptr;
  QWidget* grades_ = nullptr;
  // A grade is kept by writing the card back into its note.
  std::unique_ptr<practice::PracticeRecords> records_;
  std::unique_ptr<practice::PlayerShell> shell_;
  // One change of a note's cards at a time, in the order they were made.
  std::unique_ptr<notes::KeyedTurns> turns_;
  int savesRunning_ = 0;
  std::unique_ptr<base::AsyncScope> scope_;
};

}  // namespace hz::review
